// SPDX-License-Identifier: MIT
#include "app/events_run.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "app/csv_row.h"
#include "app/day.h"
#include "app/planets.h"
#include "app/result_line.h"

namespace tarvo {
namespace {

namespace ph = astro::phenomena;
using ph::EventKind;

// Ten years of the span at a time (some 60 ms of the precise theory): their
// events are written before the next are searched, and a stop is asked for
// between them.
constexpr double piece_days = 3653;

// An instant rounded to the second: the Julian Day of its civil day's noon,
// and the second of that day from 0h UT. The lines show its hour and minute,
// as they show the risings and settings.
struct Rounded {
  std::int64_t day_number;
  std::int32_t second;
};

Rounded rounded(double julian_day) {
  const std::int64_t seconds = std::llround((julian_day + 0.5) * 86400.0);
  std::int64_t day = seconds / 86400;
  std::int64_t second = seconds % 86400;
  if (second < 0) {
    second += 86400;
    --day;
  }
  return {day, static_cast<std::int32_t>(second)};
}

// What an event's line calls it, and which value it shows.
enum class Value { elongation, distance, magnitude, none };

struct Wording {
  std::string_view words;
  Value value;
  std::string_view label = "";  // before the value; a greatest elongation's is its words
};

Wording wording(EventKind kind) {
  switch (kind) {
    case EventKind::conjunction:
      return {"conjunctie", Value::elongation, ", elongatie"};
    case EventKind::inferior_conjunction:
      return {"conjunctie inferioara", Value::elongation, ", elongatie"};
    case EventKind::superior_conjunction:
      return {"conjunctie superioara", Value::elongation, ", elongatie"};
    case EventKind::opposition:
      return {"opozitie", Value::elongation, ", elongatie"};
    case EventKind::greatest_elongation_east:
      return {"elongatie maxima estica", Value::elongation};
    case EventKind::greatest_elongation_west:
      return {"elongatie maxima vestica", Value::elongation};
    case EventKind::station_retrograde:
      return {"stationar, apoi retrograd", Value::magnitude, ", magnitudine"};
    case EventKind::station_direct:
      return {"stationar, apoi direct", Value::magnitude, ", magnitudine"};
    case EventKind::closest_approach:
      return {"cel mai aproape de Pamint", Value::distance, ", distanta"};
    case EventKind::new_moon:
      return {"luna noua", Value::elongation, ", elongatie"};
    case EventKind::first_quarter:
      return {"primul patrar", Value::elongation, ", elongatie"};
    case EventKind::full_moon:
      return {"luna plina", Value::elongation, ", elongatie"};
    case EventKind::last_quarter:
      return {"ultimul patrar", Value::elongation, ", elongatie"};
    case EventKind::perigee:
      return {"perigeu", Value::distance, ", distanta"};
    case EventKind::apogee:
      return {"apogeu", Value::distance, ", distanta"};
    case EventKind::march_equinox:
      return {"echinoctiul de martie", Value::none};
    case EventKind::june_solstice:
      return {"solstitiul de iunie", Value::none};
    case EventKind::september_equinox:
      return {"echinoctiul de septembrie", Value::none};
    case EventKind::december_solstice:
      return {"solstitiul de decembrie", Value::none};
  }
  return {"", Value::none};
}

double value_of(const ph::Event& event, Value value) {
  switch (value) {
    case Value::elongation:
      return event.elongation;
    case Value::distance:
      return event.distance;
    case Value::magnitude:
      return event.magnitude;
    case Value::none:
      break;
  }
  return 0;
}

void write_line(platform::Screen& screen, platform::ResultsFile& results, const std::string& shown,
                const std::string& filed) {
  const platform::LineRoom room = platform::reserve_line(screen, results, max_result_line);
  const std::size_t screen_size = std::min(shown.size(), max_result_line);
  const std::size_t file_size = std::min(filed.size(), max_result_line);
  std::memcpy(room.screen, shown.data(), screen_size);
  std::memcpy(room.file, filed.data(), file_size);
  platform::commit_line(screen, results, screen_size, file_size);
}

}  // namespace

EventSpan event_span(const ScriptedRun& request) {
  const DaySpan calendar{};  // no offsets
  const double first = julian_day_of(calendar, request.start, request.start_second);
  if (request.until) {
    return {first, julian_day_of(calendar, *request.until, request.until_second) + 1.0 / 86400};
  }
  return {first, first + static_cast<double>(request.lines.value_or(1))};
}

std::string event_line(astro::PlanetIndex planet, const ph::Event& event) {
  const Rounded at = rounded(event.julian_day);
  const CivilDate date = civil_date_of(static_cast<double>(at.day_number));
  const std::string_view name = planet_name_of(planet);
  const Wording said = wording(event.kind);
  char text[160];
  int size = std::snprintf(text, sizeof text, "%7.*s %2d.%2d.%4d %02d:%02d TU: %.*s",
                           static_cast<int>(name.size()), name.data(), date.day, date.month,
                           date.year, at.second / 3600, at.second / 60 % 60,
                           static_cast<int>(said.words.size()), said.words.data());
  const double value = value_of(event, said.value);
  const auto room = static_cast<std::size_t>(static_cast<int>(sizeof text) - size);
  const auto label_size = static_cast<int>(said.label.size());
  switch (said.value) {
    case Value::elongation:
    case Value::magnitude:
      size += std::snprintf(text + size, room, "%.*s %.1f", label_size, said.label.data(), value);
      break;
    case Value::distance:
      size +=
          std::snprintf(text + size, room, "%.*s %.4f UA", label_size, said.label.data(), value);
      break;
    case Value::none:
      break;
  }
  return std::string(text, static_cast<std::size_t>(std::min<int>(size, sizeof text - 1)));
}

std::string event_row(const ph::Event& event) {
  const Rounded at = rounded(event.julian_day);
  const CivilDate date = civil_date_of(static_cast<double>(at.day_number));
  char text[128];
  int size =
      std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ,", date.year, date.month,
                    date.day, at.second / 3600, at.second / 60 % 60, at.second % 60);
  std::string row(text, static_cast<std::size_t>(size));
  row += ph::event_name(event.kind);
  row += ',';
  const Wording said = wording(event.kind);
  if (said.value != Value::none) {
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, value_of(event, said.value));
    row.append(number, written.ptr);
  }
  row += '\n';
  return row;
}

EventsEnd write_events(platform::Screen& screen, platform::ResultsFile& results,
                       platform::Console& console, const ScriptedRun& request,
                       const Theory& theory) {
  EventSpan span = event_span(request);
  const bool cut = span.last > theory.last_instant();
  if (cut) span.last = theory.last_instant();
  span.first = std::max(span.first, theory.first_instant());

  ph::SearchSetup setup{theory.equator()};
  setup.theory_first = theory.first_instant();
  setup.theory_last = theory.last_instant();
  // The body, the Sun and the obliquity from the theory's one chain.
  const std::unique_ptr<EventPlaces> places = theory.event_places(request.planet);
  const ph::PlaceFunction planet = [&places](double t) { return places->body(t); };
  const ph::PlaceFunction sun = [&places](double t) { return places->sun(t); };
  if (places->has_obliquity()) {
    setup.obliquity = [&places](double t) { return places->obliquity(t); };
  }

  // The Sun's equinoxes and solstices, the Moon's phases and distances, a
  // planet's phenomena.
  const auto events_of = [&](double from, double to) {
    if (request.planet == sun_body) return ph::sun_events(sun, setup, from, to);
    if (request.planet == moon_body) return ph::moon_events(planet, sun, setup, from, to);
    return ph::planet_events(request.planet, planet, sun, setup, from, to);
  };

  if (request.csv) platform::write_screen(screen, results, event_csv_header);
  for (double from = span.first; from <= span.last;) {
    const double to = std::min(from + piece_days, span.last);
    const bool last_piece = to >= span.last;
    for (const ph::Event& event : events_of(from, to)) {
      // An instant on the boundary belongs to the later piece.
      if (!last_piece && event.julian_day >= to) continue;
      const std::string line = event_line(request.planet, event);
      write_line(screen, results, request.csv ? event_row(event) : line + "\n", line + "\r\n");
    }
    if (last_piece) break;
    if (console.stop_signal() != 0) return EventsEnd::stopped;
    from = to;
  }
  return cut ? EventsEnd::theory_ended : EventsEnd::all_written;
}

}  // namespace tarvo

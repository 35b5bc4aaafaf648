// SPDX-License-Identifier: MIT
// A scripted run of --events: the events of a planet over the span asked for,
// in time order, one line each on the screen and in the results file, or one
// CSV row each on the screen.
#pragma once

#include <string>

#include "app/options.h"
#include "app/theory.h"
#include "astro/elements.h"
#include "astro/phenomena.h"
#include "platform/console.h"
#include "platform/output.h"

namespace tarvo {

// The instants the run searches, days of UT: from -d's instant (0h without a
// time) over -n days, or to the end of -u's last second (the end of its day
// without a time).
struct EventSpan {
  double first;
  double last;
};
EventSpan event_span(const ScriptedRun& request);

// The CSV table's header: the instant, the event's name, its value.
inline constexpr std::string_view event_csv_header = "time,event,value\n";

// The event's line, without its line end: the planet, the civil date and the
// time of UT (its hour and minute once rounded to the second, as the lines
// of risings and settings show them), the event in words and its value:
// "  Marte 16. 1.2025 02:38 TU: opozitie, elongatie 180.0".
std::string event_line(astro::PlanetIndex planet, const astro::phenomena::Event& event);

// The event's CSV row, its line end included: its instant to the second
// (YYYY-MM-DDTHH:MM:SSZ, UT, the civil date), its name as scripts read it
// (astro::phenomena::event_name) and its value as the shortest text that
// reads back to the same double: the elongation in degrees of a conjunction,
// an opposition or a greatest elongation, the distance in AU of a closest
// approach, the magnitude at a station.
std::string event_row(const astro::phenomena::Event& event);

enum class EventsEnd { all_written, stopped, theory_ended };

// Searches the span of `request` for the events of its planet by `theory` and
// writes them: the screen gets the lines (or with --csv the header and the
// rows), the results file the lines. The span is searched a year at a time,
// its events written after each, and a stop signal is asked for between the
// years; a span that runs past the theory's last instant is cut there
// (theory_ended). Throws IoFailure as the writes do.
EventsEnd write_events(platform::Screen& screen, platform::ResultsFile& results,
                       platform::Console& console, const ScriptedRun& request,
                       const Theory& theory);

}  // namespace tarvo

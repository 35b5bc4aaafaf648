// SPDX-License-Identifier: MIT
#include "app/row_format.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/csv_row.h"

namespace tarvo {
namespace {

// " HH:MM" or " HH:MM:SS" of `second` (0..86399) at `out`; returns its end.
char* write_time(char* out, std::int32_t second, TimeShown time) {
  auto two = [&out](int value) {
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
  };
  *out++ = ' ';
  two(second / 3600);
  *out++ = ':';
  two(second / 60 % 60);
  if (time == TimeShown::seconds) {
    *out++ = ':';
    two(second % 60);
  }
  return out;
}

// Puts the time right behind the date: before the first `mark` of the line
// (the screen line's ':', the file line's " :"; a planet's name holds neither).
std::size_t insert_time(char* line, std::size_t size, const char* mark, std::int32_t second,
                        TimeShown time) {
  char text[max_time_text];
  const auto length = static_cast<std::size_t>(write_time(text, second, time) - text);
  const std::size_t found = std::string_view(line, size).find(mark);
  if (found == std::string_view::npos) return size;
  char* at = line + found;
  std::memmove(at + length, at, size - static_cast<std::size_t>(at - line));
  std::memcpy(at, text, length);
  return size + length;
}

// An angle as the lines show one: its sign, whole units and whole minutes,
// both cut toward zero as the right ascension and declination are. A value
// that is no number shows as "nan".
std::string units_and_minutes(double value, int width) {
  if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), ' ') + "nan";
  const double size = std::fabs(value);
  const double whole = std::trunc(size);
  const int minutes = static_cast<int>((size - whole) * 60);
  char number[32];
  std::snprintf(number, sizeof number, "%s%.0f", value < 0 ? "-" : "", whole);
  char text[48];
  std::snprintf(text, sizeof text, "%*s %2d", width, number, minutes);
  return text;
}

// Appends `text` before the line end (LF, or CR LF) that closes `line`.
std::size_t append_before_end(char* line, std::size_t size, std::string_view text) {
  const std::size_t end = size >= 2 && line[size - 2] == '\r' ? size - 2 : size - 1;
  std::memmove(line + end + text.size(), line + end, size - end);
  std::memcpy(line + end, text.data(), text.size());
  return size + text.size();
}

// What the site sees, after the geocentric values: on the screen the altitude
// with refraction (where the body shows) and the azimuth; in the file also the
// topocentric place, the hour angle and the airless altitude.
void append_site(const astro::TopocentricPlace& seen, char* screen, ResultLineSizes& sizes,
                 char* file) {
  const std::string altitude = units_and_minutes(seen.refracted_altitude, 3);
  const std::string azimuth = units_and_minutes(seen.azimuth, 3);
  sizes.screen = append_before_end(screen, sizes.screen, " alt: " + altitude + " az: " + azimuth);
  const std::string more = "   asc.top : " + units_and_minutes(seen.right_ascension, 2) +
                           "   dec.top : " + units_and_minutes(seen.declination, 3) +
                           "   u.orar : " + units_and_minutes(seen.hour_angle, 3) +
                           "   alt.fara.refr : " + units_and_minutes(seen.altitude, 3) +
                           "   alt : " + altitude + "   az : " + azimuth;
  sizes.file = append_before_end(file, sizes.file, more);
}

char* write_csv_number(char* out, double value) {
  *out++ = ',';
  return std::to_chars(out, out + 24, value).ptr;
}

std::string_view event_name(astro::HorizonEventKind kind) {
  switch (kind) {
    case astro::HorizonEventKind::rise:
      return "rise";
    case astro::HorizonEventKind::transit:
      return "transit";
    case astro::HorizonEventKind::set:
      return "set";
    case astro::HorizonEventKind::civil_dawn:
      return "civil_dawn";
    case astro::HorizonEventKind::nautical_dawn:
      return "nautical_dawn";
    case astro::HorizonEventKind::astronomical_dawn:
      return "astronomical_dawn";
    case astro::HorizonEventKind::civil_dusk:
      return "civil_dusk";
    case astro::HorizonEventKind::nautical_dusk:
      return "nautical_dusk";
    case astro::HorizonEventKind::astronomical_dusk:
      return "astronomical_dusk";
  }
  return "";
}

std::string_view event_words(astro::HorizonEventKind kind) {
  switch (kind) {
    case astro::HorizonEventKind::rise:
      return "rasare";
    case astro::HorizonEventKind::transit:
      return "culm.";
    case astro::HorizonEventKind::set:
      return "apus";
    case astro::HorizonEventKind::civil_dawn:
    case astro::HorizonEventKind::civil_dusk:
      return "civ.";
    case astro::HorizonEventKind::nautical_dawn:
    case astro::HorizonEventKind::nautical_dusk:
      return "naut.";
    case astro::HorizonEventKind::astronomical_dawn:
    case astro::HorizonEventKind::astronomical_dusk:
      return "astr.";
  }
  return "";
}

// An instant (days, UT) rounded to the second: its day number and second.
struct RoundedInstant {
  std::int64_t day_number;  // the Julian Day of the day's noon
  std::int32_t second;      // of the day, from 0h UT
};

RoundedInstant rounded(double julian_day) {
  const auto seconds = static_cast<std::int64_t>(std::llround((julian_day + 0.5) * 86400.0));
  std::int64_t day = seconds / 86400;
  std::int64_t second = seconds % 86400;
  if (second < 0) {
    second += 86400;
    --day;
  }
  return {day, static_cast<std::int32_t>(second)};
}

// The event's time on a line: HH:MM of UT; or with local time, HH:MM of the
// zone of TZ, its abbreviation, and the days it lies from the line's UT day
// ("+1" for the next day's morning).
std::string event_time(double julian_day, double day_start, bool local_time) {
  const RoundedInstant at = rounded(julian_day);
  char text[64];
  if (!local_time) {
    std::snprintf(text, sizeof text, "%02d:%02d", at.second / 3600, at.second / 60 % 60);
    return text;
  }
  // Seconds since 1970-01-01 0h UT (Julian Day 2440587.5).
  const auto unix_seconds = static_cast<time_t>((at.day_number - 2440588) * 86400 + at.second);
  tm local{};
  if (::localtime_r(&unix_seconds, &local) == nullptr) return "??:??";
  const std::int64_t local_day =
      (static_cast<std::int64_t>(unix_seconds) + local.tm_gmtoff) / 86400 -
      ((static_cast<std::int64_t>(unix_seconds) + local.tm_gmtoff) % 86400 < 0 ? 1 : 0);
  const std::int64_t line_day = rounded(day_start).day_number - 2440588;
  std::snprintf(text, sizeof text, "%02d:%02d %s", local.tm_hour, local.tm_min,
                local.tm_zone != nullptr ? local.tm_zone : "");
  std::string shown = text;
  if (local_day != line_day) {
    shown += local_day > line_day ? "(+" : "(-";
    shown += std::to_string(local_day > line_day ? local_day - line_day : line_day - local_day);
    shown += ")";
  }
  return shown;
}

// The day's events on one line: each with its time and, with three or fewer,
// the azimuth of a rising or a setting and the altitude of a transit, in whole
// degrees; or that the body stays up or down all day.
//
// The Sun's twilights follow, the dawns and then the dusks, each in time
// order: "  zori: astr. 03:40 naut. 04:15 civ. 04:50  amurg: civ. 18:25 ...".
std::string events_text(const Day& day, bool local_time) {
  const astro::HorizonDay& horizon = day.horizon;
  std::string text;
  const auto is_dawn = [](astro::HorizonEventKind kind) {
    return kind == astro::HorizonEventKind::civil_dawn ||
           kind == astro::HorizonEventKind::nautical_dawn ||
           kind == astro::HorizonEventKind::astronomical_dawn;
  };
  const auto is_dusk = [](astro::HorizonEventKind kind) {
    return kind == astro::HorizonEventKind::civil_dusk ||
           kind == astro::HorizonEventKind::nautical_dusk ||
           kind == astro::HorizonEventKind::astronomical_dusk;
  };
  int own = 0;  // the risings, transits and settings
  for (int i = 0; i < horizon.count; ++i) {
    const astro::HorizonEventKind kind = horizon.events[static_cast<std::size_t>(i)].kind;
    if (!is_dawn(kind) && !is_dusk(kind)) ++own;
  }
  const bool roomy = own <= 3;
  bool first = true;
  for (int i = 0; i < horizon.count; ++i) {
    const astro::HorizonEvent& event = horizon.events[static_cast<std::size_t>(i)];
    if (is_dawn(event.kind) || is_dusk(event.kind)) continue;
    text += first ? " " : "  ";
    first = false;
    text += event_words(event.kind);
    text += ' ';
    text += event_time(event.julian_day, day.julian_day, local_time);
    if (roomy) {
      char value[32];
      if (event.kind == astro::HorizonEventKind::transit) {
        std::snprintf(value, sizeof value, " alt %3.0f", std::trunc(event.altitude));
      } else {
        std::snprintf(value, sizeof value, " az %3.0f", std::trunc(event.azimuth));
      }
      text += value;
    }
  }
  const char* gap = own > 0 ? "  " : " ";
  if (horizon.up_all_day) text.append(gap).append("deasupra orizontului toata ziua");
  if (horizon.down_all_day) text.append(gap).append("sub orizont toata ziua");
  // A day with a rising or a setting elsewhere, none in this one.
  if (own == 0 && !horizon.up_all_day && !horizon.down_all_day) {
    text += " fara rasarit, culminatie sau apus";
  }
  for (const bool dawns : {true, false}) {
    bool named = false;
    for (int i = 0; i < horizon.count; ++i) {
      const astro::HorizonEvent& event = horizon.events[static_cast<std::size_t>(i)];
      if (!(dawns ? is_dawn(event.kind) : is_dusk(event.kind))) continue;
      if (!named) text += dawns ? "  zori:" : "  amurg:";
      named = true;
      text += ' ';
      text += event_words(event.kind);
      text += ' ';
      text += event_time(event.julian_day, day.julian_day, local_time);
    }
  }
  return text;
}

// The date as the result lines show it: "  Marte  1. 3.2025".
std::string date_heading(std::string_view planet_name, const LoopDate& date) {
  char text[600];
  const int name_size = static_cast<int>(std::min<std::size_t>(planet_name.size(), 256));
  std::snprintf(text, sizeof text, "%7.*s %2d.%2d.%4d", name_size, planet_name.data(), date.day,
                date.month, date.year);
  return text;
}

// Each event of the day as a CSV row: its UT instant to the second, its name,
// the azimuth and the airless altitude.
std::size_t format_event_rows(const Day& day, char* out) {
  char* start = out;
  for (int i = 0; i < day.horizon.count; ++i) {
    const astro::HorizonEvent& event = day.horizon.events[static_cast<std::size_t>(i)];
    const RoundedInstant at = rounded(event.julian_day);
    const CivilDate date = civil_date_of(static_cast<double>(at.day_number));
    out += std::snprintf(out, 40, "%04d-%02d-%02dT%02d:%02d:%02dZ,", date.year, date.month,
                         date.day, at.second / 3600, at.second / 60 % 60, at.second % 60);
    const std::string_view name = event_name(event.kind);
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    out = write_csv_number(out, event.azimuth);
    out = write_csv_number(out, event.altitude);
    *out++ = '\n';
  }
  return static_cast<std::size_t>(out - start);
}

std::size_t write_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

}  // namespace

std::size_t screen_room_per_row(const LineFormat& format) {
  std::size_t room = 0;
  if (format.places && format.kind == LineKind::csv_rows && format.columns != nullptr) {
    room += column_row_room(*format.columns);
  } else if (format.places) {
    room += format.kind == LineKind::csv_rows ? 176 : everyday_screen_line + max_time_text;
    if (format.site) room += format.kind == LineKind::csv_rows ? 6 * 25 : 32;
  }
  if (format.events) room += format.kind == LineKind::csv_rows ? 3 * 72 : 96;
  return room;
}

std::size_t file_room_per_row(const LineFormat& format) {
  std::size_t room = 0;
  if (format.places) room += everyday_file_line + max_time_text + (format.site ? 128 : 0);
  if (format.events) room += 96;
  return room;
}

std::string csv_header_of(const LineFormat& format) {
  if (!format.places) return "time,event,azimuth_deg,altitude_deg\n";
  if (format.columns != nullptr) return column_header(*format.columns);
  std::string header(csv_header);
  if (format.site) {
    header.pop_back();
    header +=
        ",topocentric_right_ascension_h,topocentric_declination_deg,hour_angle_h,altitude_deg,"
        "refracted_altitude_deg,azimuth_deg\n";
  }
  return header;
}

ResultLineSizes format_row(const Day& day, std::string_view planet_name, const LineFormat& format,
                           char* screen, char* file) {
  ResultLineSizes sizes{0, 0};
  if (format.places) {
    sizes = format_result_lines(day.place, planet_name, day.date.day, day.date.month, day.date.year,
                                screen, file);
    if (format.time != TimeShown::none) {
      sizes.screen = insert_time(screen, sizes.screen, ":", day.second, format.time);
      sizes.file = insert_time(file, sizes.file, " :", day.second, format.time);
    }
    if (format.site) append_site(day.topocentric, screen, sizes, file);
    if (format.kind == LineKind::csv_rows && format.columns != nullptr) {
      sizes.screen =
          format_column_row(day, *format.columns, format.time != TimeShown::none, screen);
    } else if (format.kind == LineKind::csv_rows) {
      sizes.screen = format_csv_row(day, screen, format.time != TimeShown::none);
      if (format.site) {
        char* out = screen + sizes.screen - 1;  // over the line end
        const astro::TopocentricPlace& seen = day.topocentric;
        for (double value : {seen.right_ascension, seen.declination, seen.hour_angle, seen.altitude,
                             seen.refracted_altitude, seen.azimuth}) {
          out = write_csv_number(out, value);
        }
        *out++ = '\n';
        sizes.screen = static_cast<std::size_t>(out - screen);
      }
    }
  }
  if (format.events) {
    const std::string events = events_text(day, format.local_time);
    // Under the day's result line the events stand on a line of their own;
    // on their own they follow the date.
    const std::string line =
        (format.places ? std::string("    TU:") : date_heading(planet_name, day.date) + ":") +
        events;
    if (format.kind == LineKind::csv_rows) {
      sizes.screen += format_event_rows(day, screen + sizes.screen);
    } else {
      sizes.screen += write_text(screen + sizes.screen, line + "\n");
    }
    sizes.file += write_text(file + sizes.file, line + "\r\n");
  }
  return sizes;
}

}  // namespace tarvo

// SPDX-License-Identifier: MIT
// How a run's rows are written: the result lines or CSV rows of its instants,
// with the time of day when they are not all at 0h, with what is seen from a
// site when there is one, and the lines or rows of each day's risings,
// transits and settings.
#pragma once

#include <cstddef>
#include <string>

#include "app/columns.h"
#include "app/day.h"
#include "app/result_line.h"

namespace tarvo {

// What a day's screen line is: the result line, or its CSV row. The file line
// is the result line's either way.
// A day whose instant a CSV row before it has shown gets no row (CsvRowFilter).
enum class LineKind { result_lines, csv_rows };

// Whether the lines show the time of day (UT), and to the minute or the second.
// A CSV row of a run with a time shows it to the second.
enum class TimeShown { none, minutes, seconds };

struct LineFormat {
  LineKind kind = LineKind::result_lines;
  TimeShown time = TimeShown::none;
  bool places = true;       // the instant's place (the result line, a CSV row)
  bool site = false;        // with places: what the site sees, after the geocentric values
  bool events = false;      // the day's risings, transits and settings (a line, or CSV rows)
  bool local_time = false;  // the events' times in the zone of TZ, on the lines
  // With places and CSV rows: the columns --columns chose (app/columns.h),
  // held by the run; nullptr for the table's own.
  const ColumnChoice* columns = nullptr;

  LineFormat() = default;
  // A run at 0h of its days.
  LineFormat(LineKind line_kind) : kind(line_kind) {}  // NOLINT: a kind is a whole format
  LineFormat(LineKind line_kind, TimeShown time_shown) : kind(line_kind), time(time_shown) {}
};

// The most bytes the time adds to a line: " 23:59:59".
inline constexpr std::size_t max_time_text = 9;

// The longest result lines of a real day (a name of seven letters, a
// five-digit year, every value at the widest its everyday form takes): 84 and
// 101 bytes. A block's room is its rows' real length and no more, since every
// byte of it is memory a run holds: with fourteen workers the blocks are most
// of it.
inline constexpr std::size_t everyday_screen_line = 88;
inline constexpr std::size_t everyday_file_line = 104;

// Room a block keeps per row on the screen and in the file: enough for the
// rows of the planets' real values; a row that needs more makes the block grow.
std::size_t screen_room_per_row(const LineFormat& format);
std::size_t file_room_per_row(const LineFormat& format);

// The CSV table's header for rows of `format`.
std::string csv_header_of(const LineFormat& format);

// Writes the day's screen line (or rows) and file line at `screen` and `file`,
// each of which must hold max_result_line bytes.
ResultLineSizes format_row(const Day& day, std::string_view planet_name, const LineFormat& format,
                           char* screen, char* file);

}  // namespace tarvo

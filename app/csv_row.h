// SPDX-License-Identifier: MIT
// A day as a row of a CSV table, for programs rather than people: every value
// at full precision, the date in ISO order and in the civil calendar.
//
// The civil calendar is the one the Julian Day is counted in: the Julian
// calendar up to 4 October 1582, the Gregorian from 15 October 1582 on (the
// mixed calendar of astronomical almanacs), years counted astronomically
// (year 0 precedes year 1). It agrees with the loop's calendar on every date
// but 5 to 14 October 1582 and 29 February of the century years the Gregorian
// calendar does not leap (1700, 1800, 1900, 2100...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "app/day.h"

namespace tarvo {

inline constexpr std::string_view csv_header =
    "date,julian_day,right_ascension_h,declination_deg,phase_angle_deg,magnitude,distance_au\n";

// The longest row: a 12-character date (-32768-01-01), its time (T23:59:59),
// six doubles of at most 24 characters each, the commas and the line end.
inline constexpr std::size_t max_csv_row = 12 + 9 + 6 * 24 + 7;

struct CivilDate {
  std::int32_t year = 0;  // astronomical count
  int month = 1;          // 1 to 12
  int day = 1;            // 1 to the month's length in the calendar of its year
};

// The civil date of the day in which `julian_day` falls, the day taken from
// 0h to 0h (a Julian Day ending in .5 is its 0h). `julian_day` must be finite
// and within 10^9 days of 0; the program's dates lie within 1.4 * 10^7.
CivilDate civil_date_of(double julian_day);

// Writes the row of `day` (the civil date of its Julian Day, the Julian Day
// and the apparent place) at `out`, which must hold max_csv_row bytes: the
// date as YYYY-MM-DD with at least four digits of year and a minus sign before
// a negative one, each number as the shortest text that reads back to the same
// double, and a line end. With `timed`, the date is followed by the day's
// time of UT, THH:MM:SS. Returns the row's size.
std::size_t format_csv_row(const Day& day, char* out, bool timed = false);

// The row's date (and with `timed` its time) alone, as format_csv_row writes
// it, at `out`, which must hold 21 bytes; returns its end.
char* write_csv_date(char* out, const Day& day, bool timed);

// Which days of a run get a row: each row is a later instant than the row
// before it, so that the Julian Days rise strictly and no instant appears
// twice. The days left out are days of the loop's calendar the civil calendar
// lacks: a 29 February of 1700, 1800, 1900, 2100... has the Julian Day of the
// 1 March after it, whose row it is already (dated 1 March), and 6 to
// 15 October 1582 go back over the Julian Days of 26 September to 15 October,
// shown by the rows before them. The screen and the results file keep the
// lines of every day.
class CsvRowFilter {
 public:
  // Whether the day of `julian_day` gets a row; a day that gets one is the
  // row before for the next call.
  bool keeps(double julian_day) {
    if (!(last_julian_day_ < julian_day)) return false;
    last_julian_day_ = julian_day;
    return true;
  }

 private:
  double last_julian_day_ = -std::numeric_limits<double>::infinity();
};

}  // namespace tarvo

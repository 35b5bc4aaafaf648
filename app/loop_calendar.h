// SPDX-License-Identifier: MIT
// The calendar the day loop walks: every fourth year a leap year, century years
// included, and the month lengths of that rule. The astronomy has its own
// calendar (the Julian Day, with the Gregorian reform); this one only names the
// days the loop steps through, so a date such as 29 February 1900 or
// 10 October 1582 is a day here.
#pragma once

#include <cstdint>

namespace tarvo {

// 1 when `year` is a leap year of the loop's calendar, 0 otherwise.
constexpr int leap_year_of(std::int16_t year) {
  return year % 4 == 0 ? 1 : 0;
}

// The length of `month` (1 to 12) in a year with `leap_year` 0 or 1; 31 for a
// month outside 1 to 12, which the dialogue never lets through.
constexpr std::int16_t month_length(std::int16_t month, int leap_year) {
  switch (month) {
    case 2:
      return static_cast<std::int16_t>(28 + leap_year);
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

struct LoopDate {
  std::int16_t year = 0;
  std::int16_t month = 1;  // 1 to 12
  std::int16_t day = 1;    // 1 to month_length
};

// Whether `date` is a day of the calendar: month 1 to 12, day 1 to its length.
// A typed date need not be: the day loop walks on from day 0 or 31 April.
constexpr bool is_real_date(const LoopDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= month_length(date.month, leap_year_of(date.year));
}

// Whether `date` comes after `other`, field by field: a typed day beyond its
// month's end counts as later than the month's last day.
constexpr bool loop_date_after(const LoopDate& date, const LoopDate& other) {
  if (date.year != other.year) return date.year > other.year;
  if (date.month != other.month) return date.month > other.month;
  return date.day > other.day;
}

// The first and last dates the 16-bit fields hold.
inline constexpr LoopDate first_loop_date{-32768, 1, 1};
inline constexpr LoopDate last_loop_date{32767, 12, 31};

// The next date: the next day of the month, or the 1st of the next month after
// its last day (or after a day beyond it, such as a typed 31 April), or
// 1 January after 31 December. Returns false, leaving the date, on
// last_loop_date: the 16-bit fields hold no later date.
bool step_date(LoopDate& date);

// Days counted from 1 January of year 0 in the loop's calendar (negative
// before it), so that stepping n days is adding n. `date` must be a real date
// of the calendar (month 1 to 12, day 1 to its length).
std::int64_t loop_day_number(const LoopDate& date);

// The date of a day number; the inverse of loop_day_number for the numbers of
// first_loop_date to last_loop_date.
LoopDate loop_date_of(std::int64_t day_number);

}  // namespace tarvo

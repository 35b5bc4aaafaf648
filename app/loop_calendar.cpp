// SPDX-License-Identifier: MIT
#include "app/loop_calendar.h"

#include <limits>

namespace tarvo {
namespace {

// Four years of the loop's calendar, a leap year first: the calendar repeats
// after every such cycle.
constexpr std::int64_t cycle_days = 4 * 365 + 1;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t quotient = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

}  // namespace

bool step_date(LoopDate& date) {
  // The counts are compared before they are stepped, so no 16-bit field ever
  // wraps into a false date.
  if (date.day < month_length(date.month, leap_year_of(date.year))) {
    ++date.day;
  } else if (date.month < 12) {
    ++date.month;
    date.day = 1;
  } else if (date.year < std::numeric_limits<std::int16_t>::max()) {
    ++date.year;
    date.month = 1;
    date.day = 1;
  } else {
    return false;
  }
  return true;
}

std::int64_t loop_day_number(const LoopDate& date) {
  std::int64_t cycle = floor_div(date.year, 4);
  std::int64_t year_in_cycle = date.year - 4 * cycle;  // 0 is the leap year
  std::int64_t days = cycle * cycle_days;
  if (year_in_cycle > 0) days += 366 + (year_in_cycle - 1) * 365;
  int leap_year = year_in_cycle == 0 ? 1 : 0;
  for (std::int16_t month = 1; month < date.month; ++month) days += month_length(month, leap_year);
  return days + date.day - 1;
}

LoopDate loop_date_of(std::int64_t day_number) {
  std::int64_t cycle = floor_div(day_number, cycle_days);
  std::int64_t rest = day_number - cycle * cycle_days;  // 0 to cycle_days - 1
  std::int64_t year_in_cycle = 0;
  if (rest >= 366) {
    year_in_cycle = 1 + (rest - 366) / 365;
    rest = (rest - 366) % 365;
  }
  LoopDate date;
  date.year = static_cast<std::int16_t>(4 * cycle + year_in_cycle);
  int leap_year = year_in_cycle == 0 ? 1 : 0;
  std::int16_t month = 1;
  while (rest >= month_length(month, leap_year)) {
    rest -= month_length(month, leap_year);
    ++month;
  }
  date.month = month;
  date.day = static_cast<std::int16_t>(rest + 1);
  return date;
}

}  // namespace tarvo

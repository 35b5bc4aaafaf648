// SPDX-License-Identifier: MIT
#include "app/csv_row.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tarvo {
namespace {

// Day numbers: the Julian Day of the day's noon, a whole number.
constexpr std::int64_t first_gregorian_day = 2299161;              // 1582-10-15
constexpr std::int64_t julian_march_first_of_year_0 = 1721118;     // Julian calendar
constexpr std::int64_t gregorian_march_first_of_year_0 = 1721120;  // Gregorian calendar

constexpr std::int64_t days_per_julian_cycle = 4 * 365 + 1;        // 4 years
constexpr std::int64_t days_per_gregorian_cycle = 400 * 365 + 97;  // 400 years

std::int64_t floor_divide(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}

// The date `day_of_year` days after 1 March of `march_year`: counted from
// March, the leap day ends the year and every five months from March hold 153
// days (31 30 31 30 31), so the month follows by one division.
CivilDate date_from_march(std::int64_t march_year, std::int64_t day_of_year) {
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;  // 0 is March
  CivilDate date;
  date.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  date.month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  date.year = static_cast<std::int32_t>(march_year + (date.month <= 2 ? 1 : 0));
  return date;
}

// Cycles of four years from 1 March of year 0, each ending on a 29 February.
CivilDate julian_calendar_date(std::int64_t day_number) {
  const std::int64_t days = day_number - julian_march_first_of_year_0;
  const std::int64_t cycle = floor_divide(days, days_per_julian_cycle);
  const std::int64_t day_of_cycle = days - cycle * days_per_julian_cycle;  // 0 to 1460
  // The cycle's last day, its 29 February, still belongs to its fourth year.
  const std::int64_t year_of_cycle = (day_of_cycle - day_of_cycle / 1460) / 365;
  return date_from_march(4 * cycle + year_of_cycle, day_of_cycle - 365 * year_of_cycle);
}

// Cycles of 400 years from 1 March of year 0; within one, the years lose a
// leap day every hundred years but the last (H. Hinnant, "chrono-Compatible
// Low-Level Date Algorithms", civil_from_days).
CivilDate gregorian_date(std::int64_t day_number) {
  const std::int64_t days = day_number - gregorian_march_first_of_year_0;
  const std::int64_t cycle = floor_divide(days, days_per_gregorian_cycle);
  const std::int64_t day_of_cycle = days - cycle * days_per_gregorian_cycle;  // 0 to 146096
  const std::int64_t year_of_cycle =
      (day_of_cycle - day_of_cycle / 1460 + day_of_cycle / 36524 - day_of_cycle / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_cycle - (365 * year_of_cycle + year_of_cycle / 4 - year_of_cycle / 100);
  return date_from_march(400 * cycle + year_of_cycle, day_of_year);
}

// At least `digits` digits, zeros in front; a minus sign before a negative value.
char* write_padded(char* out, int value, int digits) {
  if (value < 0) {
    *out++ = '-';
    value = -value;
  }
  char text[8];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  for (auto length = end - text; length < digits; ++length) *out++ = '0';
  for (char* c = text; c != end; ++c) *out++ = *c;
  return out;
}

char* write_number(char* out, double value) {
  *out++ = ',';
  return std::to_chars(out, out + 24, value).ptr;
}

}  // namespace

CivilDate civil_date_of(double julian_day) {
  const auto day_number = static_cast<std::int64_t>(std::floor(julian_day + 0.5));
  return day_number < first_gregorian_day ? julian_calendar_date(day_number)
                                          : gregorian_date(day_number);
}

std::size_t format_csv_row(const Day& day, char* out, bool timed) {
  char* start = out;
  out = write_csv_date(out, day, timed);
  out = write_number(out, day.julian_day);
  out = write_number(out, day.place.right_ascension);
  out = write_number(out, day.place.declination);
  out = write_number(out, day.place.phase_angle);
  out = write_number(out, day.place.magnitude);
  out = write_number(out, day.place.geocentric_distance);
  *out++ = '\n';
  return static_cast<std::size_t>(out - start);
}

char* write_csv_date(char* out, const Day& day, bool timed) {
  const CivilDate date = civil_date_of(day.julian_day);
  out = write_padded(out, date.year, 4);
  *out++ = '-';
  out = write_padded(out, date.month, 2);
  *out++ = '-';
  out = write_padded(out, date.day, 2);
  if (timed) {
    *out++ = 'T';
    out = write_padded(out, day.second / 3600, 2);
    *out++ = ':';
    out = write_padded(out, day.second / 60 % 60, 2);
    *out++ = ':';
    out = write_padded(out, day.second % 60, 2);
  }
  return out;
}

}  // namespace tarvo

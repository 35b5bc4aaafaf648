// SPDX-License-Identifier: MIT
#include "astro/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct JulianDayCase {
  const char* what;
  std::int16_t hour;
  std::int16_t minute;
  std::int16_t offset_hours_1;
  std::int16_t offset_hours_2;
  std::int16_t day;
  std::int16_t month;
  std::int16_t year;
  double second;
  double expected;   // days
  double tolerance;  // days; 0 where the result is exactly representable
};

// clang-format off
const JulianDayCase julian_day_cases[] = {
    {"2000 Jan 1, 0h",                  0,  0, 0, 0,  1,  1, 2000,    0, 2451544.5, 0},
    {"2000 Jan 1, noon starts the day", 12, 0, 0, 0,  1,  1, 2000,    0, 2451545.0, 0},
    {"1957 Oct 4",                      0,  0, 0, 0,  4, 10, 1957,    0, 2436115.5, 0},
    {"1900 Jan 1",                      0,  0, 0, 0,  1,  1, 1900,    0, 2415020.5, 0},
    {"1899 Dec 31",                     0,  0, 0, 0, 31, 12, 1899,    0, 2415019.5, 0},
    {"year 1 Jan 1",                    0,  0, 0, 0,  1,  1,    1,    0, 1721423.5, 0},
    {"year 0 Mar 1",                    0,  0, 0, 0,  1,  3,    0,    0, 1721117.5, 0},
    {"year 0 Jan 1, floored",           0,  0, 0, 0,  1,  1,    0,    0, 1721057.5, 0},
    {"year -1 Jan 1, floored",          0,  0, 0, 0,  1,  1,   -1,    0, 1720692.5, 0},
    {"1582 Oct 4, last Julian date",    0,  0, 0, 0,  4, 10, 1582,    0, 2299159.5, 0},
    {"1582 Oct 15, first Gregorian",    0,  0, 0, 0, 15, 10, 1582,    0, 2299160.5, 0},
    {"1582 Oct 5 read as Julian",       0,  0, 0, 0,  5, 10, 1582,    0, 2299160.5, 0},
    {"1900 Feb 29 is Mar 1",            0,  0, 0, 0, 29,  2, 1900,    0, 2415079.5, 0},
    {"1900 Mar 1",                      0,  0, 0, 0,  1,  3, 1900,    0, 2415079.5, 0},
    {"6:30 less 2 h of offset",         6, 30, 2, 0, 13, 10, 1992,    0, 2448908.6875, 0},
    {"0h less 2 h is 22h the day before", 0, 0, 2, 0, 13, 10, 1992,   0, 2448908.4166666667, 5e-11},
    {"second offset subtracts too",     0,  0, 0, 2, 13, 10, 1992,    0, 2448908.4166666667, 5e-11},
    {"seconds count as 1/3600 h",       0,  0, 0, 0, 13, 10, 1992, 5400, 2448908.5625, 0},
    // The calendar follows the date, never the time: 36 h past 1582 Oct 4 reaches
    // a day number above the switch but stays Julian.
    {"time past the switch stays Julian", 36, 0, 0, 0, 4, 10, 1582,   0, 2299161.0, 0},
    {"negative time before the switch stays Gregorian", -24, 0, 0, 0, 15, 10, 1582, 0,
     2299159.5, 0},
};
// clang-format on

TEST(JulianDay, ReproducesReferenceDatesAndTimes) {
  for (const auto& c : julian_day_cases) {
    EXPECT_NEAR(astro::julian_day(c.hour, c.minute, c.offset_hours_1, c.offset_hours_2, c.day,
                                  c.month, c.year, c.second),
                c.expected, c.tolerance)
        << c.what;
  }
}

TEST(JulianDay, DatesMissingFromTheReformYearAreReadAsGregorian) {
  // 1582 October 6 to 14 exist in neither calendar; they land ten days early.
  for (std::int16_t day = 6; day <= 14; ++day) {
    EXPECT_EQ(astro::julian_day(0, 0, 0, 0, day, 10, 1582, 0), 2299151.5 + (day - 6))
        << "October " << day;
  }
}

bool is_julian_leap_year(int year) {
  return ((year % 4) + 4) % 4 == 0;
}

TEST(JulianDay, ConsecutiveDatesAroundYearZeroDifferByOneDay) {
  constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  double previous = astro::julian_day(0, 0, 0, 0, 31, 12, -6, 0);
  for (int year = -5; year <= 5; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const int length = month_days[month - 1] + (month == 2 && is_julian_leap_year(year) ? 1 : 0);
      for (int day = 1; day <= length; ++day) {
        const double jd =
            astro::julian_day(0, 0, 0, 0, static_cast<std::int16_t>(day),
                              static_cast<std::int16_t>(month), static_cast<std::int16_t>(year), 0);
        ASSERT_EQ(jd - previous, 1.0) << year << "-" << month << "-" << day;
        previous = jd;
      }
    }
  }
}

}  // namespace

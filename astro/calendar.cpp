// SPDX-License-Identifier: MIT
#include "astro/calendar.h"

#include <cmath>

namespace astro {

double julian_day(std::int16_t hour, std::int16_t minute, std::int16_t offset_hours_1,
                  std::int16_t offset_hours_2, std::int16_t day, std::int16_t month,
                  std::int16_t year, double second) {
  constexpr double minutes_per_hour = 60;
  constexpr double seconds_per_hour = 3600;
  constexpr double hours_per_day = 24;

  // Fraction of the day, days; deliberately not confined to 0..1 so that times
  // outside the day roll the result into the neighbouring days.
  const double fraction = (hour + minute / minutes_per_hour + second / seconds_per_hour -
                           offset_hours_1 - offset_hours_2) /
                          hours_per_day;

  // January and February count as months 13 and 14 of the previous year, so the
  // leap day falls at the end of the counted year and the month term stays linear.
  double y = year;   // years, arithmetic count
  double m = month;  // months
  if (m <= 2) {
    y = y - 1;
    m = m + 12;
  }

  constexpr double years_per_century = 100;
  constexpr double days_per_julian_year = 365.25;
  constexpr double days_per_month_term =
      30.6001;                            // 30.6 would land a day low where 30.6*(m+1) is whole
  constexpr double day_zero = 1720994.5;  // days, puts 0h of a date on .5
  constexpr double first_gregorian_day = 2299161;  // days, 1582 October 6 read as Julian

  const double centuries = std::trunc(y / years_per_century);

  // The floor keeps the day count continuous through negative shifted years, where
  // truncation would jump by a day three years in four; for y >= 0 it is the same
  // as truncation.
  double jd = std::floor(days_per_julian_year * y) + std::trunc(days_per_month_term * (m + 1)) +
              day + day_zero;

  // The calendar is chosen on the date alone, before the time of day is added, so a
  // time near midnight can never switch it.
  if (jd >= first_gregorian_day) {
    constexpr double julian_gregorian_base_lag = 2;  // days
    constexpr double leap_centuries_per_cycle = 4;
    jd = jd + julian_gregorian_base_lag - centuries +
         std::trunc(centuries / leap_centuries_per_cycle);
  }

  return jd + fraction;
}

}  // namespace astro

// SPDX-License-Identifier: MIT
// Julian Day of a calendar date and time of day.
#pragma once

#include <cstdint>

namespace astro {

// The time arguments of the theories: Julian centuries of 36525 days from an
// epoch given as a Julian Day.
inline constexpr double days_per_century = 36525;  // days, one Julian century
inline constexpr double epoch_1900 = 2415020;  // Julian Day of 1900 January 0.5 (Newcomb's epoch)
inline constexpr double j2000 = 2451545;       // Julian Day of J2000.0, 2000 January 1.5

// T for a Julian Day (days): Julian centuries from `epoch` (a Julian Day),
// negative before it.
template <class Real>
constexpr Real julian_centuries(Real julian_day, double epoch) {
  return (julian_day - epoch) / days_per_century;
}

// Julian Day of the instant given by a calendar date and a time of day.
//
// Dates up to 1582 October 5 are read in the Julian calendar, later ones in the
// Gregorian calendar; the choice depends on the date alone, never on the time.
// Years are counted arithmetically (year 0 precedes year 1).
//
//   hour           whole hours of the time of day, added
//   minute         minutes, added as minute/60 hours
//   offset_hours_1 whole hours subtracted from the time of day
//   offset_hours_2 whole hours subtracted from the time of day
//   day            day of the month (not range-checked: 0 or 32 are accepted)
//   month          1 = January ... 12 = December; not checked: a month outside
//                  1..12 goes through the same formulas (its count of days
//                  from March is linear in the month)
//   year           year, arithmetic count
//   second         seconds, added as second/3600 hours
//
// Returns the Julian Day (days; 0h of a date ends in .5). Every combination of
// arguments yields a number; the time of day may run outside 0..24 h and moves
// the result into an earlier or later day.
//
// Before year 0 March 1 the year counted from March is negative, and the days
// of its whole years are taken with the floor of 365.25 * year, not with the
// truncation toward zero: the count then runs on without a jump (year 0 January 1
// is 1721058.5, year -1 January 1 is 1720692.5). The truncation would put three
// years in four one day high.
//
// Reference:
//   Meeus, J., Astronomical Formulae for Calculators, chapter "Julian Day and
//   Calendar Date": JD = INT(365.25 y) + INT(30.6001 (m + 1)) + D + 1720994.5
//   + B, with B = 2 - A + INT(A/4) and A = INT(y/100) for Gregorian dates and
//   the factor 30.6001, not 30.6, so that the truncation never lands a day low.
//   The floor for negative years is this program's (see above); the switch
//   to the Gregorian calendar is tested on the Julian day count of the date.
double julian_day(std::int16_t hour, std::int16_t minute, std::int16_t offset_hours_1,
                  std::int16_t offset_hours_2, std::int16_t day, std::int16_t month,
                  std::int16_t year, double second);

}  // namespace astro

// SPDX-License-Identifier: MIT
// TT - UT1 (Delta T) by the Espenak-Meeus polynomials.
#pragma once

namespace astro {

// The first and last years the polynomials are written for; outside them the
// parabola of their outermost pieces runs on, with no stated accuracy.
inline constexpr double delta_t_first_year = -1999;
inline constexpr double delta_t_last_year = 3000;

// Delta T = TT - UT1, seconds, at the decimal year `year` (2000.0 is the start
// of the year 2000; the authors evaluate at y = year + (month - 0.5) / 12).
// One polynomial per span of years, fitted to the historical record (Morrison
// and Stephenson 2004) and to the measured values to 2005, and extrapolated
// beyond; the pieces meet to within a fraction of a second. No correction for
// the lunar secular acceleration is applied (it matters only before 1600 and
// after 2150, and is below a second in between).
// Reference: F. Espenak and J. Meeus, "Five Millennium Canon of Solar Eclipses:
// -1999 to +3000", NASA/TP-2006-214141 (2006), "Polynomial expressions for
// Delta T".
double delta_t_seconds(double year);

// The decimal year of the instant `julian_day` (any time scale, days), counted
// in Julian years of 365.25 days from 2000 January 1.5 = 2000.0 + 0.5/365.25:
// the argument delta_t_seconds wants to within a day.
double decimal_year(double julian_day);

}  // namespace astro

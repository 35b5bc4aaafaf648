// SPDX-License-Identifier: MIT
// TT - UT1 (Delta T): measured where it has been measured, modelled before,
// forecast after.
#pragma once

namespace astro {

// The first and last years the pieces below are written for; outside them the
// outermost parabolas run on, with no stated accuracy.
inline constexpr double delta_t_first_year = -1999;
inline constexpr double delta_t_last_year = 3000;

// Delta T = TT - UT1, seconds, at the decimal year `year` (2000.0 is the start
// of the year 2000). Three pieces, which meet to a few hundredths of a second:
//  - before 1948, the polynomials of F. Espenak and J. Meeus, "Five Millennium
//    Canon of Solar Eclipses: -1999 to +3000", NASA/TP-2006-214141 (2006),
//    fitted to the historical record of Morrison and Stephenson (2004), with no
//    correction for the lunar secular acceleration (below a second after 1600);
//  - 1948 to 2023, yearly values interpolated linearly: Morrison, Stephenson,
//    Hohenkerk and Zawilski (2021) to 1972, the IERS Earth orientation series
//    from 1973 (within 0.1 s of the daily values);
//  - after 2023 a forecast, a cubic from the last measured value and trend onto
//    the long-term parabola of Stephenson, Morrison and Hohenkerk (2016), which
//    it meets in 2800 and which runs on after. A forecast: the Earth's rotation
//    is not predictable to better than a few seconds over decades.
double delta_t_seconds(double year);

// The decimal year of the instant `julian_day` (any time scale, days), counted
// in Julian years of 365.25 days from 2000 January 1.5 = 2000.0 + 0.5/365.25:
// the argument delta_t_seconds wants to within a day.
double decimal_year(double julian_day);

}  // namespace astro

// SPDX-License-Identifier: MIT
// TT - UT1 (Delta T): measured where it has been measured, modelled before,
// forecast after.
#pragma once

namespace astro {

// The years the model below is written for. Outside them it runs on by the
// same long-term rule, with no stated accuracy.
inline constexpr double delta_t_first_year = -1999;
inline constexpr double delta_t_last_year = 3000;

// Delta T = TT - UT1, seconds, at the decimal year `year` (2000.0 is the start
// of the year 2000). Four pieces, which meet without a step (to 1e-3 s):
//  - 720 BC to 1955: the cubic spline Stephenson, Morrison and Hohenkerk
//    (2016) fitted to the historical record (eclipses, occultations, then
//    telescopic timings), as revised in Morrison, Stephenson, Hohenkerk and
//    Zawilski (2021): their table S15 (v. 2020) of polynomial coefficients;
//  - 1955 to 2023: yearly values interpolated linearly, the same spline at
//    January 1 to 1972, the IERS Earth orientation series from 1973 (within
//    0.1 s of the daily values);
//  - after 2023, a forecast: the last measured value carried on by the
//    authors' long-term change in the length of day (tidal braking and a
//    1400-year oscillation), the rule by which they extend their own table to
//    2500. The Earth's rotation is not predictable to better than a few seconds
//    over decades, some 100 s by 2500;
//  - before 720 BC, the same length of day integrated back from the spline's
//    first value (within the authors' own extrapolation's error of it).
//
// Reference: Stephenson, F.R., Morrison, L.V., Hohenkerk, C.Y., 2016,
//            "Measurement of the Earth's rotation: 720 BC to AD 2015",
//            Proc. R. Soc. A 472: 20160404.
//            Morrison, L.V., Stephenson, F.R., Hohenkerk, C.Y., Zawilski, M.,
//            2021, "Addendum 2020 to 'Measurement of the Earth's rotation:
//            720 BC to AD 2015'", Proc. R. Soc. A 477: 20200776, supplementary
//            tables S15 (v. 2020) and "DT and lod -2000 to +2500 (v 2020)".
double delta_t_seconds(double year);

// The decimal year of the instant `julian_day` (any time scale, days), counted
// in Julian years of 365.25 days from 2000 January 1.5 = 2000.0 + 0.5/365.25:
// the argument delta_t_seconds wants to within a day.
double decimal_year(double julian_day);

}  // namespace astro

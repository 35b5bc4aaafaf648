// SPDX-License-Identifier: MIT
#include "astro/delta_t.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace astro {

namespace {

// Delta T at the start of each year from table_first_year, seconds.
// 1948-1972: the cubic splines of Morrison, Stephenson, Hohenkerk and Zawilski
// (2021), "Addendum 2020 to 'Measurement of the Earth's rotation: 720 BC to
// AD 2015'", Proc. R. Soc. A 477: 20200776, table S15, evaluated at January 1.
// 1973-2023: 32.184 s + (TAI - UTC) - (UT1 - UTC) on January 1 from the IERS
// Earth orientation series (IERS Rapid Service/Prediction Centre, USNO,
// finals2000A; the same numbers as USNO's published table of Delta T).
constexpr double table_first_year = 1948;
constexpr std::array<double, 76> measured = {
    28.24,  28.58,  28.93,  29.32,  29.70,   // 1948
    30.00,  30.20,  30.41,  30.76,  31.34,   // 1953
    32.03,  32.65,  33.07,  33.36,  33.62,   // 1958
    33.96,  34.44,  35.09,  35.95,  36.93,   // 1963
    37.96,  38.95,  39.93,  40.95,  42.04,   // 1968
    43.372, 44.484, 45.476, 46.457, 47.521,  // 1973
    48.534, 49.586, 50.539, 51.381, 52.167,  // 1978
    52.956, 53.788, 54.343, 54.871, 55.322,  // 1983
    55.820, 56.300, 56.855, 57.565, 58.309,  // 1988
    59.122, 59.984, 60.785, 61.629, 62.295,  // 1993
    62.966, 63.467, 63.829, 64.091, 64.300,  // 1998
    64.473, 64.574, 64.688, 64.845, 65.146,  // 2003
    65.457, 65.777, 66.070, 66.325, 66.603,  // 2008
    66.907, 67.281, 67.644, 68.102, 68.593,  // 2013
    68.968, 69.220, 69.361, 69.359, 69.294,  // 2018
    69.192,                                  // 2023
};
constexpr double table_last_year = table_first_year + static_cast<double>(measured.size() - 1);

// The long-term parabola of Stephenson, Morrison and Hohenkerk (2016),
// "Measurement of the Earth's rotation: 720 BC to AD 2015", Proc. R. Soc. A
// 472: 20160404, seconds, and its slope, seconds a year.
double long_term(double year) {
  const double u = (year - 1825) / 100;
  return -320 + 32.5 * u * u;
}
double long_term_slope(double year) {
  return 2 * 32.5 * (year - 1825) / 10000;
}

// The forecast after the last measured year: a cubic leaving the last value
// with the last year's trend and meeting the long-term parabola, value and
// slope, at forecast_end_year (the join Skyfield makes, B. Rhodes, timelib
// build_delta_t). It stays within a second of the IERS predictions for the
// next years, and of Morrison et al.'s extrapolation to 2050.
constexpr double forecast_end_year = 2800;

double forecast(double year) {
  const double span = forecast_end_year - table_last_year;
  const double x = (year - table_last_year) / span;
  const double start = measured[measured.size() - 1];
  const double start_slope = start - measured[measured.size() - 2];
  const double end = long_term(forecast_end_year);
  const double end_slope = long_term_slope(forecast_end_year);
  const double h00 = (2 * x - 3) * x * x + 1;
  const double h10 = ((x - 2) * x + 1) * x;
  const double h01 = (3 - 2 * x) * x * x;
  const double h11 = (x - 1) * x * x;
  return h00 * start + h10 * span * start_slope + h01 * end + h11 * span * end_slope;
}

// Straight lines between the yearly values: Delta T bends by a few hundredths of a
// second within a year, which is what they leave.
double interpolated(double year) {
  const double offset = year - table_first_year;
  const auto i = std::min(static_cast<std::size_t>(offset), measured.size() - 2);
  const double f = offset - static_cast<double>(i);
  return measured[i] + f * (measured[i + 1] - measured[i]);
}

// The Espenak-Meeus polynomials, seconds, for the years before the table.
double espenak_meeus(double y) {
  if (y < -500) {
    const double u = (y - 1820) / 100;
    return -20 + 32 * u * u;
  }
  if (y < 500) {
    const double u = y / 100;
    return 10583.6 +
           u * (-1014.41 +
                u * (33.78311 +
                     u * (-5.952053 + u * (-0.1798452 + u * (0.022174192 + u * 0.0090316521)))));
  }
  if (y < 1600) {
    const double u = (y - 1000) / 100;
    return 1574.2 +
           u * (-556.01 +
                u * (71.23472 +
                     u * (0.319781 + u * (-0.8503463 + u * (-0.005050998 + u * 0.0083572073)))));
  }
  if (y < 1700) {
    const double t = y - 1600;
    return 120 + t * (-0.9808 + t * (-0.01532 + t / 7129));
  }
  if (y < 1800) {
    const double t = y - 1700;
    return 8.83 + t * (0.1603 + t * (-0.0059285 + t * (0.00013336 - t / 1174000)));
  }
  if (y < 1860) {
    const double t = y - 1800;
    return 13.72 +
           t * (-0.332447 +
                t * (0.0068612 +
                     t * (0.0041116 +
                          t * (-0.00037436 +
                               t * (0.0000121272 + t * (-0.0000001699 + t * 0.000000000875))))));
  }
  if (y < 1900) {
    const double t = y - 1860;
    return 7.62 +
           t * (0.5737 + t * (-0.251754 + t * (0.01680668 + t * (-0.0004473624 + t / 233174))));
  }
  if (y < 1920) {
    const double t = y - 1900;
    return -2.79 + t * (1.494119 + t * (-0.0598939 + t * (0.0061966 - t * 0.000197)));
  }
  if (y < 1941) {
    const double t = y - 1920;
    return 21.20 + t * (0.84493 + t * (-0.076100 + t * 0.0020936));
  }
  const double t = y - 1950;
  return 29.07 + t * (0.407 + t * (-1 / 233.0 + t / 2547));
}

}  // namespace

double delta_t_seconds(double year) {
  if (year < table_first_year) {
    return espenak_meeus(year);
  }
  if (year <= table_last_year) {
    return interpolated(year);
  }
  if (year < forecast_end_year) {
    return forecast(year);
  }
  return long_term(year);
}

double decimal_year(double julian_day) {
  constexpr double j2000 = 2451545.0;       // days, 2000 January 1.5
  constexpr double days_per_year = 365.25;  // days, the Julian year
  return 2000 + (julian_day - j2000) / days_per_year + 0.5 / days_per_year;
}

}  // namespace astro

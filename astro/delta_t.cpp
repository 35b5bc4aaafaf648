// SPDX-License-Identifier: MIT
#include "astro/delta_t.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace astro {

namespace {

// One piece of the spline: from first_year to last_year, with
// t = (year - first_year) / (last_year - first_year),
// Delta T = a0 + a1 t + a2 t^2 + a3 t^3, seconds.
struct SplinePiece {
  double first_year;
  double last_year;
  double a0, a1, a2, a3;  // s
};

// Table S15 (v. 2020) of Morrison, Stephenson, Hohenkerk and Zawilski (2021),
// rows 1 to 37 as published (K_i, K_{i+1}, a_0 .. a_3): the spline's pieces
// up to the one that holds 1955, where the measured values take over.
constexpr std::array<SplinePiece, 37> spline = {{
    {-720.0, -100.0, 20371.848, -9999.586, 776.247, 409.160},  // 1
    {-100.0, 400.0, 11557.668, -5822.270, 1303.151, -503.433},  // 2
    {400.0, 1000.0, 6535.116, -5671.519, -298.291, 1085.087},   // 3
    {1000.0, 1150.0, 1650.393, -753.210, 184.811, -25.346},     // 4
    {1150.0, 1300.0, 1056.647, -459.628, 108.771, -24.641},     // 5
    {1300.0, 1500.0, 681.149, -421.345, 61.953, -29.414},       // 6
    {1500.0, 1600.0, 292.343, -192.841, -6.572, 16.197},        // 7
    {1600.0, 1650.0, 109.127, -78.697, 10.505, 3.018},          // 8
    {1650.0, 1720.0, 43.952, -68.089, 38.333, -2.127},          // 9
    {1720.0, 1800.0, 12.068, 2.507, 41.731, -37.939},           // 10
    {1800.0, 1810.0, 18.367, -3.481, -1.126, 1.918},            // 11
    {1810.0, 1820.0, 15.678, 0.021, 4.629, -3.812},             // 12
    {1820.0, 1830.0, 16.516, -2.157, -6.806, 3.250},            // 13
    {1830.0, 1840.0, 10.804, -6.018, 2.944, -0.096},            // 14
    {1840.0, 1850.0, 7.634, -0.416, 2.658, -0.539},             // 15
    {1850.0, 1855.0, 9.338, 1.642, 0.261, -0.883},              // 16
    {1855.0, 1860.0, 10.357, -0.486, -2.389, 1.558},            // 17
    {1860.0, 1865.0, 9.040, -0.591, 2.284, -2.477},             // 18
    {1865.0, 1870.0, 8.255, -3.456, -5.148, 2.720},             // 19
    {1870.0, 1875.0, 2.371, -5.593, 3.011, -0.914},             // 20
    {1875.0, 1880.0, -1.126, -2.314, 0.269, -0.039},            // 21
    {1880.0, 1885.0, -3.210, -1.893, 0.152, 0.563},             // 22
    {1885.0, 1890.0, -4.388, 0.101, 1.842, -1.438},             // 23
    {1890.0, 1895.0, -3.884, -0.531, -2.474, 1.871},            // 24
    {1895.0, 1900.0, -5.017, 0.134, 3.138, -0.232},             // 25
    {1900.0, 1905.0, -1.977, 5.715, 2.443, -1.257},             // 26
    {1905.0, 1910.0, 4.923, 6.828, -1.329, 0.720},              // 27
    {1910.0, 1915.0, 11.142, 6.330, 0.831, -0.825},             // 28
    {1915.0, 1920.0, 17.479, 5.518, -1.643, 0.262},             // 29
    {1920.0, 1925.0, 21.617, 3.020, -0.856, 0.008},             // 30
    {1925.0, 1930.0, 23.789, 1.333, -0.831, 0.127},             // 31
    {1930.0, 1935.0, 24.418, 0.052, -0.449, 0.142},             // 32
    {1935.0, 1940.0, 24.164, -0.419, -0.022, 0.702},            // 33
    {1940.0, 1945.0, 24.426, 1.645, 2.086, -1.106},             // 34
    {1945.0, 1950.0, 27.050, 2.499, -1.232, 0.614},             // 35
    {1950.0, 1953.0, 28.932, 1.127, 0.220, -0.277},             // 36
    {1953.0, 1956.0, 30.002, 0.737, -0.610, 0.631},             // 37
}};

double spline_value(double year) {
  const auto after = std::upper_bound(
      spline.begin(), spline.end(), year,
      [](double y, const SplinePiece& piece) { return y < piece.last_year; });
  const SplinePiece& piece = after == spline.end() ? spline.back() : *after;
  const double t = (year - piece.first_year) / (piece.last_year - piece.first_year);
  return piece.a0 + t * (piece.a1 + t * (piece.a2 + t * piece.a3));
}

// Delta T at the start of each year from table_first_year, seconds.
// 1955-1972: the spline above at January 1 (1955 to the spline's own value
// there, 30.409 s, so that the two meet; the rest to 0.01 s, as the authors
// tabulate it). 1973-2023: 32.184 s + (TAI - UTC) - (UT1 - UTC) on January 1
// from the IERS Earth orientation series (IERS Rapid Service/Prediction
// Centre, USNO, finals2000A; the same numbers as USNO's published table of
// Delta T).
constexpr double table_first_year = 1955;
constexpr std::array<double, 69> measured = {
    30.409, 30.76,  31.34,  32.03,  32.65,   // 1955
    33.07,  33.36,  33.62,  33.96,  34.44,   // 1960
    35.09,  35.95,  36.93,  37.96,  38.95,   // 1965
    39.93,  40.95,  42.04,  43.372, 44.484,  // 1970
    45.476, 46.457, 47.521, 48.534, 49.586,  // 1975
    50.539, 51.381, 52.167, 52.956, 53.788,  // 1980
    54.343, 54.871, 55.322, 55.820, 56.300,  // 1985
    56.855, 57.565, 58.309, 59.122, 59.984,  // 1990
    60.785, 61.629, 62.295, 62.966, 63.467,  // 1995
    63.829, 64.091, 64.300, 64.473, 64.574,  // 2000
    64.688, 64.845, 65.146, 65.457, 65.777,  // 2005
    66.070, 66.325, 66.603, 66.907, 67.281,  // 2010
    67.644, 68.102, 68.593, 68.968, 69.220,  // 2015
    69.361, 69.359, 69.294, 69.192,          // 2020
};
constexpr double table_last_year = table_first_year + static_cast<double>(measured.size() - 1);

// Straight lines between the yearly values: Delta T bends by a few hundredths of a
// second within a year, which is what they leave.
double interpolated(double year) {
  const double offset = year - table_first_year;
  const auto i = std::min(static_cast<std::size_t>(offset), measured.size() - 2);
  const double f = offset - static_cast<double>(i);
  return measured[i] + f * (measured[i + 1] - measured[i]);
}

// The long-term change in the length of day of Morrison et al. (2021),
// lod = 1.72 ms t - 3.5 ms sin(2 pi (t + 0.75) / 14), t in centuries from
// 1825 (the lod column of their table to 2500 and back to -2000), integrated
// over time: a day longer by lod milliseconds adds lod ms to Delta T each day,
// 0.36525 s a year per millisecond. Seconds, up to a constant.
double long_term_integral(double year) {
  constexpr double seconds_per_millisecond_century = 36.525;  // 365.25 days x 100 / 1000
  constexpr double secular = 1.72;                             // ms per century
  constexpr double amplitude = 3.5;                            // ms
  constexpr double period = 14;                                // centuries
  constexpr double phase = 0.75;                               // centuries
  const double t = (year - 1825) / 100;
  const double angle = 2 * std::numbers::pi * (t + phase) / period;
  return seconds_per_millisecond_century *
         (secular / 2 * t * t + amplitude * period / (2 * std::numbers::pi) * std::cos(angle));
}

// The forecast, and the years before the spline: the long-term rule from the
// nearest value known, so that it meets it.
double from_last_measured(double year) {
  return measured.back() + long_term_integral(year) - long_term_integral(table_last_year);
}
double before_spline(double year) {
  const double first = spline.front().first_year;
  return spline.front().a0 + long_term_integral(year) - long_term_integral(first);
}

}  // namespace

double delta_t_seconds(double year) {
  if (year < spline.front().first_year) {
    return before_spline(year);
  }
  if (year < table_first_year) {
    return spline_value(year);
  }
  if (year <= table_last_year) {
    return interpolated(year);
  }
  return from_last_measured(year);
}

double decimal_year(double julian_day) {
  constexpr double j2000 = 2451545.0;       // days, 2000 January 1.5
  constexpr double days_per_year = 365.25;  // days, the Julian year
  return 2000 + (julian_day - j2000) / days_per_year + 0.5 / days_per_year;
}

}  // namespace astro

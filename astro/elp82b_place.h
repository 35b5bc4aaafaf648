// SPDX-License-Identifier: MIT
// The constants of the lunar solution ELP 2000-82B and how its sums become the
// Moon's geocentric position, as libnova 0.16's ln_get_lunar_geo_posn forms it.
// Shared by the program (astro/elp82b.cpp) and by the generator that takes the
// series from libnova at build time (tools/elp82b_tables.cpp), whose check of
// its sums against libnova's positions thereby checks this file too.
//
// Reference:
//   Chapront-Touze, M., Chapront, J., "The lunar ephemeris ELP 2000", A&A 124,
//   50 (1983); "ELP 2000-85: a semi-analytical lunar ephemeris adequate for
//   historical times", A&A 190, 342 (1988); the ELP 2000-82B files of the
//   Bureau des Longitudes and their documentation, with the corrections of the
//   constants to DE200/LE200.
//   Laskar, J., A&A 157, 59 (1986), for the precession of the ecliptic.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "astro/elp82b.h"

namespace astro::elp82b::detail {

inline constexpr double j2000 = 2451545.0;           // days, TDB
inline constexpr double days_per_century = 36525.0;  // the theory's time unit

// Arcseconds in a radian, and radians in a degree.
inline constexpr double arcseconds_per_radian = 648000.0 / M_PI;
inline constexpr double radians_per_degree = M_PI / 180.0;

// The distance scale: the series' own (a_0 of the main problem's solution,
// km) and the one its distances are given in.
inline constexpr double series_distance = 384747.9806743165;  // km
inline constexpr double mean_distance = 384747.9806448954;    // km

// The Moon's mean longitude W1, its perigee W2 and node W3, the Earth-Moon
// barycentre's mean longitude T and its perihelion omega', radians and radians
// per Julian century^k (k = 0..4), as corrected to DE200/LE200.
inline constexpr double degrees(double d, double m, double s) {
  return (d + m / 60.0 + s / 3600.0) * radians_per_degree;
}
inline constexpr std::array<double, 5> w1 = {
    degrees(218, 18, 59.95571), 1732559343.73604 / arcseconds_per_radian,
    -5.8883 / arcseconds_per_radian, 0.006604 / arcseconds_per_radian,
    -0.00003169 / arcseconds_per_radian};
inline constexpr std::array<double, 5> w2 = {
    degrees(83, 21, 11.67475), 14643420.2632 / arcseconds_per_radian,
    -38.2776 / arcseconds_per_radian, -0.045047 / arcseconds_per_radian,
    0.00021301 / arcseconds_per_radian};
inline constexpr std::array<double, 5> w3 = {
    degrees(125, 2, 40.39816), -6967919.3622 / arcseconds_per_radian,
    6.3622 / arcseconds_per_radian, 0.007625 / arcseconds_per_radian,
    -0.00003586 / arcseconds_per_radian};
inline constexpr std::array<double, 5> barycentre = {
    degrees(100, 27, 59.22059), 129597742.2758 / arcseconds_per_radian,
    -0.0202 / arcseconds_per_radian, 0.000009 / arcseconds_per_radian,
    0.00000015 / arcseconds_per_radian};
inline constexpr std::array<double, 5> perihelion = {
    degrees(102, 56, 14.42753), 1161.2283 / arcseconds_per_radian, 0.5327 / arcseconds_per_radian,
    -0.000138 / arcseconds_per_radian, 0};

// Delaunay's arguments D = W1 - T + 180 deg, l' = T - omega', l = W1 - W2,
// F = W1 - W3, in this order, polynomials in t as above.
inline constexpr std::array<std::array<double, 5>, 4> delaunay = [] {
  std::array<std::array<double, 5>, 4> d{};
  for (std::size_t k = 0; k < 5; ++k) {
    d[0][k] = w1[k] - barycentre[k] + (k == 0 ? M_PI : 0);
    d[1][k] = barycentre[k] - perihelion[k];
    d[2][k] = w1[k] - w2[k];
    d[3][k] = w1[k] - w3[k];
  }
  return d;
}();

// The argument zeta = W1 + the precession in longitude (5029.0966" a
// century), constant and rate: the Earth figure, tidal, Moon figure,
// relativistic and solar-eccentricity series take it with a multiplier.
inline constexpr std::array<double, 2> zeta = {w1[0], w1[1] + 5029.0966 / arcseconds_per_radian};

// The planets' mean longitudes (VSOP82), Mercury, Venus, the Earth-Moon
// barycentre, Mars, Jupiter, Saturn, Uranus, Neptune: radians and radians a
// century.
inline constexpr std::array<std::array<double, 2>, 8> planets = {{
    {degrees(252, 15, 3.25986), 538101628.68898 / arcseconds_per_radian},
    {degrees(181, 58, 47.28305), 210664136.43355 / arcseconds_per_radian},
    {degrees(100, 27, 59.22059), 129597742.2758 / arcseconds_per_radian},
    {degrees(355, 25, 59.78866), 68905077.59284 / arcseconds_per_radian},
    {degrees(34, 21, 5.34212), 10925660.42861 / arcseconds_per_radian},
    {degrees(50, 4, 38.89694), 4399609.65932 / arcseconds_per_radian},
    {degrees(314, 3, 18.01841), 1542481.19393 / arcseconds_per_radian},
    {degrees(304, 20, 55.19575), 786550.32074 / arcseconds_per_radian},
}};

// The corrections of the main problem's amplitudes for the constants fitted
// to DE200/LE200: A + (B1 + (2 alpha / 3 m) B5) (delta nu' - m delta nu)
// + B2 delta Gamma + B3 delta E + B4 delta e', the B's the amplitudes'
// derivatives the main problem's tables give.
inline constexpr double main_correction_m = 0.074801329518;
inline constexpr double main_correction_alpha = 0.002571881335;
inline constexpr double main_correction_b5 =
    2.0 * main_correction_alpha / (3.0 * main_correction_m);
inline constexpr double main_correction_nu = (0.55604 / arcseconds_per_radian) / w1[1];
inline constexpr double main_correction_gamma = -0.08066 / arcseconds_per_radian;
inline constexpr double main_correction_e = 0.01789 / arcseconds_per_radian;
inline constexpr double main_correction_nu_prime = (-0.06424 / arcseconds_per_radian) / w1[1];
inline constexpr double main_correction_e_prime = -0.12879 / arcseconds_per_radian;

inline double corrected_main_amplitude(double a, const double* b) {
  const double tgv = b[0] + main_correction_b5 * b[4];
  return a + tgv * (main_correction_nu_prime - main_correction_m * main_correction_nu) +
         b[1] * main_correction_gamma + b[2] * main_correction_e + b[3] * main_correction_e_prime;
}

// The powers t^0 .. t^4 of t = (tt - J2000) / 36525 (Julian centuries, TDB).
inline std::array<double, 5> powers(double tt) {
  std::array<double, 5> t{};
  t[0] = 1.0;
  t[1] = (tt - j2000) / days_per_century;
  t[2] = t[1] * t[1];
  t[3] = t[2] * t[1];
  t[4] = t[3] * t[1];
  return t;
}

// The four Delaunay arguments at the powers `t`, radians, not reduced.
inline std::array<double, 4> delaunay_arguments(const std::array<double, 5>& t) {
  std::array<double, 4> arguments{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& d = delaunay[i];
    arguments[i] = d[0] + d[1] * t[1] + d[2] * t[2] + d[3] * t[3] + d[4] * t[4];
  }
  return arguments;
}

// The geocentric position, km, inertial mean ecliptic and equinox of J2000,
// from the sums of the series at the powers `t`:
//   longitude_sum  arcseconds, all the series of longitude (W1 is added here)
//   latitude_sum   arcseconds
//   distance_sum   km, in the series' distance scale
// The place of the mean ecliptic and equinox of date, turned onto those of
// J2000 by Laskar's P and Q as the ELP 2000-82B documentation gives them, in
// libnova's operations and order.
inline std::array<double, 3> position_from_sums(const std::array<double, 5>& t,
                                                double longitude_sum, double latitude_sum,
                                                double distance_sum) {
  const double a = longitude_sum / arcseconds_per_radian + w1[0] + w1[1] * t[1] + w1[2] * t[2] +
                   w1[3] * t[3] + w1[4] * t[4];
  const double b = latitude_sum / arcseconds_per_radian;
  const double c = distance_sum * mean_distance / series_distance;
  double x = c * std::cos(b);
  const double y = x * std::sin(a);
  x = x * std::cos(a);
  const double z = c * std::sin(b);

  constexpr double p1 = 0.10180391e-4, p2 = 0.47020439e-6, p3 = -0.5417367e-9, p4 = -0.2507948e-11,
                   p5 = 0.463486e-14;
  constexpr double q1 = -0.113469002e-3, q2 = 0.12372674e-6, q3 = 0.1265417e-8, q4 = -0.1371808e-11,
                   q5 = -0.320334e-14;
  double pw = (p1 + p2 * t[1] + p3 * t[2] + p4 * t[3] + p5 * t[4]) * t[1];
  double qw = (q1 + q2 * t[1] + q3 * t[2] + q4 * t[3] + q5 * t[4]) * t[1];
  const double ra = 2.0 * std::sqrt(1 - pw * pw - qw * qw);
  const double pwqw = 2.0 * pw * qw;
  const double pw2 = 1.0 - 2.0 * pw * pw;
  const double qw2 = 1.0 - 2.0 * qw * qw;
  pw = pw * ra;
  qw = qw * ra;
  return {pw2 * x + pwqw * y + pw * z, pwqw * x + qw2 * y - qw * z,
          -pw * x + qw * y + (pw2 + qw2 - 1) * z};
}

// The least size a term keeps under `truncation` (radians): its arcseconds in
// longitude and latitude, its km at the series' distance scale in distance,
// as libnova's ln_get_lunar_geo_posn computes them.
inline double least_size(int coordinate, double truncation) {
  return coordinate == distance ? truncation * series_distance : truncation * arcseconds_per_radian;
}

// How many of `terms` (in order of decreasing size) exceed `least`.
template <typename T, typename Size>
std::size_t count_above(std::span<const T> terms, double least, Size size) {
  std::size_t n = 0;
  while (n < terms.size() && size(terms[n]) > least) ++n;
  return n;
}

inline std::size_t kept_main(std::span<const MainTerm> terms, int coordinate, double truncation) {
  return count_above(terms, least_size(coordinate, truncation),
                     [](const MainTerm& term) { return term.size; });
}
inline std::size_t kept_others(std::span<const Term> terms, int coordinate, double truncation) {
  return count_above(terms, least_size(coordinate, truncation),
                     [](const Term& term) { return std::abs(term.amplitude); });
}

// The sums of `tables` at `tt` (days, TDB) and the position from them (see
// position_from_sums), every term the truncation keeps summed with the C
// library's sine, term after term: the reference the segments' sums are held
// to, and what the generator compares with libnova's own.
inline std::array<double, 3> geocentric_from(const Tables& tables, double tt, double truncation) {
  const std::array<double, 5> t = powers(tt);
  const std::array<double, 4> arguments = delaunay_arguments(t);
  std::array<double, 3> sums{};
  for (int c = 0; c < 3; ++c) {
    const auto coordinate = static_cast<std::size_t>(c);
    const std::span<const MainTerm> main = tables.main[coordinate];
    const std::size_t main_count = kept_main(main, c, truncation);
    double sum = 0;
    for (std::size_t j = 0; j < main_count; ++j) {
      const MainTerm& term = main[j];
      double angle = 0;
      for (std::size_t i = 0; i < 4; ++i) angle += term.multipliers[i] * arguments[i];
      sum += term.amplitude * (c == distance ? std::cos(angle) : std::sin(angle));
    }
    for (std::size_t power = 0; power < 3; ++power) {
      const std::span<const Term> terms = tables.others[coordinate][power];
      const std::size_t count = kept_others(terms, c, truncation);
      double part = 0;
      for (std::size_t j = 0; j < count; ++j) {
        const Term& term = terms[j];
        part += term.amplitude * std::sin(term.phase + term.frequency * t[1]);
      }
      sum += part * t[power];
    }
    sums[coordinate] = sum;
  }
  return position_from_sums(t, sums[0], sums[1], sums[2]);
}

}  // namespace astro::elp82b::detail

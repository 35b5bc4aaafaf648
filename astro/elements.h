// SPDX-License-Identifier: MIT
// Mean orbital elements of the seven planets, from polynomials in time counted
// from J2000.0, referred to the mean ecliptic and equinox of date.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "astro/calendar.h"

namespace astro {

// 1 Mercury, 2 Venus, 3 Mars, 4 Jupiter, 5 Saturn, 6 Uranus, 7 Neptune.
using PlanetIndex = std::int16_t;

inline constexpr PlanetIndex first_planet = 1;
inline constexpr PlanetIndex last_planet = 7;

// Slots 1 to 10 of each array, stored at [index - 1]; slots 8 to 10 exist and are
// never written. Only slot [PlanetIndex] is written by mean_elements.
inline constexpr int element_slots = 10;

struct ElementTables {
  std::array<double, element_slots> ascending_node;       // degrees, not reduced
  std::array<double, element_slots> inclination;          // degrees
  std::array<double, element_slots> eccentricity;         // no unit
  std::array<double, element_slots> semi_major_axis;      // AU
  std::array<double, element_slots> perihelion_argument;  // degrees, not reduced
  std::array<double, element_slots> mean_anomaly;         // degrees, not reduced
};

// One planet's six elements: one slot of ElementTables.
template <class Real>
struct BasicPlanetElements {
  Real ascending_node;       // degrees, not reduced
  Real inclination;          // degrees
  Real eccentricity;         // no unit
  Real semi_major_axis;      // AU
  Real perihelion_argument;  // degrees, not reduced
  Real mean_anomaly;         // degrees, not reduced
};
using PlanetElements = BasicPlanetElements<double>;

namespace generic {

namespace coefficients {

// c0 + c1*T + c2*T^2 + c3*T^3, T in Julian centuries from J2000.0; each c_n in the
// element's unit per century^n.
struct Polynomial {
  double c0;
  double c1;
  double c2;
  double c3;
};

template <class Real>
constexpr Real evaluate(const Polynomial& p, Real t) {
  return p.c0 + p.c1 * t + p.c2 * (t * t) + p.c3 * (t * t * t);
}

using PlanetRows = std::array<Polynomial, last_planet>;

// An angular row as the table gives it: arcseconds per century^n, c0 and c1 to
// 0.001", c2 and c3 to 0.0001".
struct ArcsecondPolynomial {
  double c0;
  double c1;
  double c2;
  double c3;
};

// Degrees from arcseconds given to at most four decimals. The count of 0.0001"
// is recovered exactly (it stays far below 2^53) and divided by 36 000 000, one
// division of two exact doubles: the result is the double nearest to the
// decimal over 3600, the value a table in degrees to full precision holds.
// Dividing the decimal itself by 3600 rounds twice and misses it for about one
// coefficient in three.
constexpr double degrees_from_arcseconds(double arcseconds) {
  const double ten_thousandths = arcseconds * 10000;
  const auto count =
      static_cast<std::int64_t>(ten_thousandths + (ten_thousandths < 0 ? -0.5 : 0.5));
  return static_cast<double>(count) / 36'000'000;
}

constexpr PlanetRows in_degrees(const ArcsecondPolynomial (&rows)[last_planet]) {
  PlanetRows degrees{};
  for (std::size_t k = 0; k < degrees.size(); ++k) {
    degrees[k] = {degrees_from_arcseconds(rows[k].c0), degrees_from_arcseconds(rows[k].c1),
                  degrees_from_arcseconds(rows[k].c2), degrees_from_arcseconds(rows[k].c3)};
  }
  return degrees;
}

// Rows in planet order, Mercury first: arcseconds as tabulated, held in degrees.

// Mean longitude L.
inline constexpr PlanetRows mean_longitude = in_degrees({
    {908103.260, 538106660.097, 1.0943, 0.0001},
    {655127.283, 210669166.909, 1.1182, 0.0001},
    {1279559.789, 68910107.309, 1.1195, 0.0001},
    {123665.342, 10930690.040, 0.8055, 0.0001},
    {180278.897, 4404639.651, 1.8703, 0},
    {1130598.018, 1547510.602, 1.0956, 0.0001},
    {1095655.196, 791579.913, 1.1133, 0.0001},
});

// Longitude of perihelion, varpi.
inline constexpr PlanetRows perihelion_longitude = in_degrees({
    {278842.029, 5603.318, 1.0652, 0.0002},
    {473629.346, 5047.994, -3.8618, -0.0189},
    {1209816.842, 6627.759, 0.4864, 0.0010},
    {51592.713, 5805.497, 3.7132, -0.0159},
    {335004.434, 7069.538, 3.0150, 0.0181},
    {622818.573, 5350.965, 0.7722, 0.0015},
    {173245.286, 5134.572, 1.3649, -0.0001},
});

// Longitude of the ascending node, Omega.
inline constexpr PlanetRows node_longitude = in_degrees({
    {173991.215, 4270.279, 0.6332, 0.0008},
    {276047.713, 3244.033, 1.4639, -0.0003},
    {178409.136, 2779.544, 0.0578, 0.0082},
    {361671.986, 3675.433, 1.4440, 0.0021},
    {409195.885, 3157.539, -0.4347, -0.0084},
    {266421.410, 1876.056, 4.8236, 0.0666},
    {474422.605, 3967.929, 0.9359, -0.0022},
});

// Inclination i.
inline constexpr PlanetRows inclination = in_degrees({
    {25217.951, 6.557, -0.0651, -0.0002},
    {12220.783, 3.613, -0.0032, 0},
    {6659.015, -2.164, 0.0459, 0},
    {4691.771, -19.788, 0.0167, 0},
    {8959.961, -13.450, -0.0546, 0.0003},
    {2783.506, 2.788, 0.1350, -0.0003},
    {6371.828, -33.510, -0.0255, 0.0001},
});

// Eccentricity, no unit, as tabulated but for Neptune's c2: the table's
// -0.0000000008 went through the arcsecond conversion of the angular rows, and
// this program's results are those of the converted value.
inline constexpr PlanetRows eccentricity = {{
    {0.205631752, 0.000020406, -0.0000000284, 0},
    {0.006771882, -0.0000477657, -0.0000000975, 0},
    {0.093400620, 0.0000904825, -0.0000000805, 0},
    {0.048494851, 0.0001632427, -0.0000004719, 0},
    {0.055508622, -0.0003468187, -0.0000006457, 0},
    {0.046295899, -0.0000273381, 0.0000000791, 0},
    {0.008988095, 0.0000064074, -0.0000000008 / 3600, 0},
}};

// Semi-major axis, AU; constant for Mercury and Venus.
inline constexpr PlanetRows semi_major_axis = {{
    {0.38709830982, 0, 0, 0},
    {0.72332981996, 0, 0, 0},
    {1.52367934191, 0.000000000031, 0, 0},
    {5.20260319132, 0.000000191323, 0, 0},
    {9.55490959574, -0.000002138917, 0, 0},
    {19.21844606178, -0.000000037163, 0, 0},
    {30.11038686942, -0.000000166346, 0, 0},
}};

}  // namespace coefficients

// The six mean elements of one planet at one instant.
//   julian_day  the instant, days; the polynomials run in T, Julian centuries of
//               36525 days from J2000.0 (JD 2451545.0), negative before it
//   planet      1..7; undefined outside (there is no row to read)
// The argument of perihelion and the mean anomaly are the differences of the
// polynomials' longitudes, left unreduced: the mean anomaly runs to many
// revolutions. Any Julian Day is accepted.
//
// Reference:
//   Bretagnon, P., "Theorie du mouvement de l'ensemble des planetes. Solution
//   VSOP82", Astron. Astrophys. 114, 278 (1982): its mean elements referred to
//   the mean dynamical ecliptic and equinox of date, here in the classical form
//   (L, varpi, Omega, i, e, a) and in arcseconds. The mean longitudes and the
//   semi-major axes are VSOP82's (as printed in the Connaissance des Temps
//   1988) rounded to the digits held, without the T^2 terms of Uranus's and
//   Neptune's axes (below 1e-9 AU a century squared); the constant terms of
//   varpi, Omega, i and e follow from its k, h, q, p to within 0.01" and 1e-9.
//   After Meeus, J., Astronomical Algorithms, table 31.A (elements of date
//   from Bretagnon's theories, in degrees), which differs from these rows in
//   the last digits. varpi - Omega and L - varpi give the argument of
//   perihelion and the mean anomaly, as in the same chapter.
template <class Real>
BasicPlanetElements<Real> mean_elements(Real julian_day, PlanetIndex planet) {
  using namespace coefficients;
  const Real t = julian_centuries(julian_day, j2000);

  const auto row = static_cast<std::size_t>(planet - first_planet);
  const Real l = evaluate(mean_longitude[row], t);            // degrees
  const Real varpi = evaluate(perihelion_longitude[row], t);  // degrees
  const Real node = evaluate(node_longitude[row], t);         // degrees
  const Real i = evaluate(inclination[row], t);               // degrees
  const Real e = evaluate(eccentricity[row], t);              // no unit
  const Real a = evaluate(semi_major_axis[row], t);           // AU
  return BasicPlanetElements<Real>{node, i, e, a, varpi - node, l - varpi};
}

}  // namespace generic

// Fills slot [planet] of each array of `tables` with generic::mean_elements at
// `julian_day` (days), for a double. A planet outside 1..7 writes nothing; other
// slots are never touched. Any Julian Day is accepted.
void mean_elements(double julian_day, PlanetIndex planet, ElementTables& tables);

// Copies slot [planet] of each array into one PlanetElements.
//   planet  1..10 (slots 8 to 10 hold whatever the caller put there); undefined
//           outside, where it would read beyond the arrays
PlanetElements planet_slot(const ElementTables& tables, PlanetIndex planet);

}  // namespace astro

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

using PlanetRows = Polynomial[last_planet];

// Rows in planet order, Mercury first. The angular coefficients are whole multiples
// of 0.0001 arcsecond; they are kept in degrees to full double precision.

// Mean longitude L, degrees.
inline constexpr PlanetRows mean_longitude = {
    {252.25090555555556, 149474.07224916667, 0.00030397222222222224, 2.7777777777777777e-08},
    {181.97980083333334, 58519.21303027778, 0.0003106111111111111, 2.7777777777777777e-08},
    {355.4332747222222, 19141.696474722223, 0.00031097222222222225, 2.7777777777777777e-08},
    {34.351483888888886, 3036.3027888888887, 0.00022375, 2.7777777777777777e-08},
    {50.07747138888889, 1223.5110141666667, 0.0005195277777777778, 0},
    {314.055005, 429.8640561111111, 0.0003043333333333333, 2.7777777777777777e-08},
    {304.34866555555556, 219.88330916666666, 0.00030925, 2.7777777777777777e-08},
};

// Longitude of perihelion, degrees.
inline constexpr PlanetRows perihelion_longitude = {
    {77.45611916666667, 1.5564772222222223, 0.0002958888888888889, 5.5555555555555555e-08},
    {131.56370722222223, 1.4022205555555556, -0.0010727222222222223, -5.25e-06},
    {336.0602338888889, 1.8410441666666666, 0.0001351111111111111, 2.7777777777777776e-07},
    {14.331309166666667, 1.6126380555555555, 0.0010314444444444444, -4.416666666666667e-06},
    {93.05678722222223, 1.9637605555555555, 0.0008375, 5.0277777777777775e-06},
    {173.00515916666666, 1.4863791666666666, 0.0002145, 4.1666666666666667e-07},
    {48.123690555555555, 1.42627, 0.0003791388888888889, -2.7777777777777777e-08},
};

// Longitude of the ascending node, degrees.
inline constexpr PlanetRows node_longitude = {
    {48.330893055555556, 1.186188611111111, 0.0001758888888888889, 2.2222222222222222e-07},
    {76.67992027777778, 0.9011202777777778, 0.0004066388888888889, -8.333333333333334e-08},
    {49.55809333333333, 0.7720955555555555, 1.6055555555555557e-05, 2.2777777777777776e-06},
    {100.46444055555556, 1.020953611111111, 0.0004011111111111111, 5.833333333333333e-07},
    {113.66552361111111, 0.8770941666666666, -0.00012075, -2.333333333333333e-06},
    {74.00594722222222, 0.5211266666666666, 0.001339888888888889, 1.85e-05},
    {131.78405694444444, 1.1022025, 0.0002599722222222222, -6.111111111111111e-07},
};

// Inclination, degrees.
inline constexpr PlanetRows inclination = {
    {7.004986388888889, 0.0018213888888888889, -1.8083333333333334e-05, -5.5555555555555555e-08},
    {3.3946619444444446, 0.0010036111111111112, -8.888888888888889e-07, 0},
    {1.8497263888888889, -0.0006011111111111111, 1.275e-05, 0},
    {1.3032697222222223, -0.005496666666666667, 4.638888888888889e-06, 0},
    {2.4888780555555554, -0.003736111111111111, -1.5166666666666667e-05, 8.333333333333334e-08},
    {0.7731961111111111, 0.0007744444444444445, 3.75e-05, -8.333333333333334e-08},
    {1.7699522222222221, -0.009308333333333333, -7.083333333333333e-06, 2.7777777777777777e-08},
};

// Eccentricity, no unit. Neptune's c2 is -8e-10 divided by 3600, as published.
inline constexpr PlanetRows eccentricity = {
    {0.205631752, 2.0406e-05, -2.84e-08, 0},
    {0.006771882, -4.77657e-05, -9.75e-08, 0},
    {0.09340062, 9.04825e-05, -8.05e-08, 0},
    {0.048494851, 0.0001632427, -4.719e-07, 0},
    {0.055508622, -0.0003468187, -6.457e-07, 0},
    {0.046295899, -2.73381e-05, 7.91e-08, 0},
    {0.008988095, 6.4074e-06, -2.2222222222222222e-13, 0},
};

// Semi-major axis, AU; constant for Mercury and Venus.
inline constexpr PlanetRows semi_major_axis = {
    {0.38709830982, 0, 0, 0},
    {0.72332981996, 0, 0, 0},
    {1.52367934191, 3.1e-11, 0, 0},
    {5.20260319132, 1.91323e-07, 0, 0},
    {9.55490959574, -2.138917e-06, 0, 0},
    {19.21844606178, -3.7163e-08, 0, 0},
    {30.11038686942, -1.66346e-07, 0, 0},
};

}  // namespace coefficients

// The six mean elements of one planet at one instant.
//   julian_day  the instant, days; the polynomials run in T, Julian centuries of
//               36525 days from J2000.0 (JD 2451545.0), negative before it
//   planet      1..7; undefined outside (there is no row to read)
// The argument of perihelion and the mean anomaly are the differences of the
// polynomials' longitudes, left unreduced: the mean anomaly runs to many
// revolutions. Any Julian Day is accepted.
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

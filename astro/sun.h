// SPDX-License-Identifier: MIT
// The Sun's geocentric place from a low-precision theory referred to 1900.
#pragma once

#include "astro/calendar.h"
#include "astro/real.h"

namespace astro {

// The Sun's geocentric equatorial rectangular coordinates, of date, pointing from
// the centre of the Earth to the Sun's apparent direction.
template <class Real>
struct BasicSunPlace {
  Real x;  // AU, towards the equinox of date (right ascension 0 h)
  Real y;  // AU, towards right ascension 6 h on the equator of date
  Real z;  // AU, towards the north celestial pole
};
using SunPlace = BasicSunPlace<double>;

// The theory's intermediate results for one instant, for callers that need more
// than the coordinates (tests, accuracy tools). Angles are not reduced to 0..360.
template <class Real>
struct BasicSolarTheory {
  Real apparent_longitude;  // degrees, lambda after the perturbations
  Real radius_vector;       // AU, R after the perturbations
  Real obliquity;           // degrees, with the nutation term
  Real right_ascension;     // radians, 0 up to 2 pi
  Real declination;         // radians
  BasicSunPlace<Real> place;
};
using SolarTheory = BasicSolarTheory<double>;

namespace generic {

// The whole solar theory for one instant: mean longitude and anomaly, equation
// of the centre, radius vector, aberration and the main nutation terms, ten
// periodic perturbations, the obliquity of date, and from them the Sun's right
// ascension, declination and rectangular coordinates.
//   julian_day  the instant, days (a Julian Day, used unchanged: no time-scale
//               correction). The polynomials run in T, Julian centuries of
//               36525 days from JD 2415020 (1900 January 0.5), the theory's epoch.
// No angle is reduced: the arguments reach hundreds of thousands of degrees a
// century from 1900 and go negative before it, and every sine and cosine takes
// them as they are. Defined for every Julian Day.
//
// Reference:
//   Meeus, J., Astronomical Formulae for Calculators, chapter "Solar
//   Coordinates": the mean longitude, mean anomaly, eccentricity, equation of
//   the centre, radius vector (with 1.0000002 AU for the semi-major axis), the
//   Moon's node, aberration and nutation in longitude, and the perturbations A
//   to H in longitude and distance, each coefficient as printed there. The
//   series are an abridgement of Newcomb's Tables of the Sun (1895).
//   Newcomb's obliquity, 23 deg 27' 08.26" - 46.845" T - 0.0059" T^2
//   + 0.00181" T^3 (Explanatory Supplement to the Ephemeris, 1961), in the
//   degrees Meeus prints: 23.452294, 0.0130125, 0.00000164, 0.000000503; with
//   +0.00256 cos(node) (9.2") for the nutation in obliquity, the correction
//   Meeus applies to the obliquity for the apparent place.
//   The right ascension and declination from the apparent longitude at
//   latitude 0: tan alpha = cos eps sin lambda / cos lambda,
//   sin delta = sin eps sin lambda, the declination as an arctangent.
template <class Real>
BasicSolarTheory<Real> solar_theory(Real julian_day) {
  const Real t = julian_centuries(julian_day, epoch_1900);
  const Real t2 = t * t;
  const Real t3 = t2 * t;

  // Mean longitude and mean anomaly, degrees; eccentricity of the Earth's orbit.
  const Real mean_longitude = 279.69668 + 36000.76892 * t + 0.0003025 * t2;
  const Real mean_anomaly = 358.47583 + 35999.04975 * t - 0.00015 * t2 - 0.0000033 * t3;
  const Real eccentricity = 0.01675104 - 0.0000418 * t - 0.000000126 * t2;

  // Equation of the centre, degrees, to the third multiple of the mean anomaly.
  const Real m = rad(mean_anomaly);
  const Real centre = (1.91946 - 0.004789 * t - 0.000014 * t2) * sin(m) +
                      (0.020094 - 0.0001 * t) * sin(2 * m) + 0.000293 * sin(3 * m);

  const Real true_longitude = mean_longitude + centre;  // degrees
  const Real true_anomaly = mean_anomaly + centre;      // degrees

  // Radius vector, AU; 1.0000002 is the semi-major axis of the Earth's orbit.
  Real radius =
      1.0000002 * (1 - eccentricity * eccentricity) / (1 + eccentricity * cos(rad(true_anomaly)));

  // The longitude of the Moon's ascending node drives the main nutation terms,
  // degrees.
  const Real moon_node = 259.18 - 1934.142 * t;
  const SinCos<Real> moon_node_sc = sin_cos(rad(moon_node));

  // Apparent longitude, degrees: aberration (-0.00569, 20.49") and nutation in
  // longitude (17.23").
  Real lambda = true_longitude - 0.00569 - 0.00479 * moon_node_sc.sin;

  // Arguments of the main planetary and lunar perturbations, degrees (d is the
  // Moon's mean elongation). Left unreduced: d passes 400000 within a century.
  const Real arg_a = 153.23 + 22518.7541 * t;
  const Real arg_b = 216.57 + 45037.5082 * t;
  const Real arg_c = 312.69 + 32964.3577 * t;
  const Real arg_d = 350.74 + 445267.1142 * t - 0.00144 * t2;
  const Real arg_e = 231.19 + 20.2 * t;
  const Real arg_h = 353.4 + 65928.7155 * t;
  const SinCos<Real> a = sin_cos(rad(arg_a));
  const SinCos<Real> b = sin_cos(rad(arg_b));
  const SinCos<Real> c = sin_cos(rad(arg_c));
  const SinCos<Real> d = sin_cos(rad(arg_d));

  lambda = lambda + 0.00134 * a.cos + 0.00154 * b.cos + 0.002 * c.cos + 0.00179 * d.sin +
           0.00178 * sin(rad(arg_e));
  radius = radius + 0.00000543 * a.sin + 0.00001575 * b.sin + 0.00001627 * c.sin +
           0.00003076 * d.cos + 0.00000927 * sin(rad(arg_h));

  // Obliquity of the ecliptic with the nutation in obliquity, degrees.
  const Real obliquity =
      23.452294 - 0.0130125 * t - 0.00000164 * t2 + 0.000000503 * t3 + 0.00256 * moon_node_sc.cos;

  // Ecliptic (lambda, latitude 0) to equatorial, radians. The Sun's direction
  // has the components cos lambda towards the equinox and cos eps sin lambda
  // towards 6 h.
  const SinCos<Real> l = sin_cos(rad(lambda));
  const SinCos<Real> eps = sin_cos(rad(obliquity));
  const Real towards_6h = eps.cos * l.sin;
  const Real alpha0 = atan(towards_6h / l.cos);  // radians, -pi/2..pi/2
  const Real s = eps.sin * l.sin;
  const Real declination = atan(s / sqrt(1 - s * s));

  // The theory restores the quadrant as alpha0 + pi - (s1 + s2) pi/2, s1 and s2
  // the signs of sin alpha and tan alpha: a half turn added and, in the first
  // quadrant, taken back. The three cases are written as that sum computes
  // them, so each keeps its rounding. cos lambda is never zero for a double.
  const Real half_turn_on = alpha0 + pi;
  const Real right_ascension =
      restore_quadrant(l.cos, towards_6h, half_turn_on - pi, half_turn_on, half_turn_on + pi);

  const SinCos<Real> ra = sin_cos(right_ascension);
  const SinCos<Real> dec = sin_cos(declination);
  const BasicSunPlace<Real> place{
      radius * ra.cos * dec.cos,
      radius * ra.sin * dec.cos,
      radius * dec.sin,
  };
  return BasicSolarTheory<Real>{lambda, radius, obliquity, right_ascension, declination, place};
}

}  // namespace generic

// The whole theory for a Julian Day (days): generic::solar_theory for a double,
// the reference.
SolarTheory solar_theory(double julian_day);

// The Sun's geocentric place for a Julian Day: solar_theory(julian_day).place.
SunPlace solar_position(double julian_day);

}  // namespace astro

// SPDX-License-Identifier: MIT
// Kepler's equation and the planet's geocentric place.
#pragma once

#include "astro/calendar.h"
#include "astro/elements.h"
#include "astro/real.h"
#include "astro/sun.h"

namespace astro {

// The eccentric anomaly with the number of iterates the solver made.
template <class Real>
struct BasicKeplerSolution {
  Real eccentric_anomaly;  // radians, not reduced: within e of M*pi/180
  Real iterates;           // k of the last iterate, 2..99 (E1 is the start value)
};

struct KeplerSolution {
  double eccentric_anomaly;  // radians, not reduced: within e of M*pi/180
  int iterates;              // k of the last iterate, 2..99 (E1 is the start value)
};

template <class Real>
struct BasicApparentPlace {
  Real right_ascension;      // hours, 0 up to 24
  Real declination;          // degrees, -90..+90
  Real phase_angle;          // degrees, 0..180, angle Sun-planet-Earth at the planet
  Real magnitude;            // apparent visual magnitude
  Real geocentric_distance;  // AU, Earth to planet
};
using ApparentPlace = BasicApparentPlace<double>;

namespace generic {

// Solves E - e*sin E = M by plain fixed-point iteration from E1 = M*pi/180,
// stopping when a step is at most 1e-7 rad or at the 99th iterate.
//   mean_anomaly  M, degrees, any value (not reduced)
//   eccentricity  e, no unit; converges for the planets' 0 <= e < 0.25
// Each lane stops at its own iterate, the one a double would stop at: a lane
// that has stopped keeps its value while the others go on.
//
// Reference:
//   Meeus, J., Astronomical Algorithms, chapter "Equation of Kepler": the first
//   method, E = M + e sin E iterated from E = M. Here in radians and with the
//   step, not the residual, as the test.
template <class Real>
BasicKeplerSolution<Real> solve_kepler(Real mean_anomaly, Real eccentricity) {
  constexpr double tolerance = 1e-7;  // radians, on the last step
  constexpr int last_iterate = 99;

  const Real m = rad(mean_anomaly);
  Real e_k = m;  // E1, radians
  Real iterates = 1;
  auto running = every_lane(m);
  int k = 1;
  do {
    const Real e_next = eccentricity * sin(e_k) + m;
    const Real step = abs(e_next - e_k);  // radians
    e_k = select(running, e_next, e_k);
    k = k + 1;
    iterates = select(running, Real(k), iterates);
    running = running && !(step <= tolerance);
  } while (any(running) && k != last_iterate);
  return BasicKeplerSolution<Real>{e_k, iterates};
}

// Magnitude from the distance term m0 and the phase angle p (degrees) for the
// planet; the photometric laws are empirical, one per planet. Outside 1..7 no
// term is added.
//
// Reference:
//   Mueller, G. (1893), the planets' formulae as given by Meeus, J.,
//   Astronomical Algorithms, chapter "Illuminated Fraction of the Disk and
//   Magnitude of a Planet": Venus, Mars, Jupiter, Uranus and Neptune as
//   there. Mercury's quadratic coefficient is 0.000102 where Mueller's is
//   0.0001023. Saturn's law is not Mueller's (-8.68 with the rings' terms)
//   and its source is not known: it stays as this program computes it.
template <class Real>
Real magnitude(PlanetIndex planet, Real m0, Real p) {
  switch (planet) {
    case 1:  // Mercury
      return m0 + 1.16 + 0.02838 * (p - 50) + 0.000102 * ((p - 50) * (p - 50));
    case 2:  // Venus
      return m0 - 4 + 0.01322 * p + 4.247e-7 * (p * p * p);
    case 3:  // Mars
      return m0 - 1.3 + 0.01486 * p;
    case 4:  // Jupiter
      return m0 - 8.93;
    case 5:  // Saturn, the rings' tilt not counted
      return m0 - 9.62 + 0.35188 * p + 0.003086 * (p * p);
    case 6:  // Uranus
      return m0 - 6.85;
    case 7:  // Neptune
      return m0 - 7.05;
    default:
      return m0;
  }
}

// Right ascension, hours 0 up to 24, of the direction (xi, eta) AU. On the axis
// xi = 0, where eta/xi is infinite or undefined, the axis is taken directly.
// The principal arctangent's quadrant is restored by the signs of xi and eta
// (restore_quadrant), as atan2 would in one call but with roundings of its
// own.
template <class Real>
Real right_ascension_hours(Real xi, Real eta) {
  constexpr double degrees_per_hour = 15;
  const Real principal = deg(atan(eta / xi));  // degrees, -90..+90
  Real alpha = restore_quadrant(xi, eta, principal, principal + 180, principal + 360);
  alpha = select(xi == 0, select(eta > 0, Real(90), select(eta < 0, Real(270), Real(0))), alpha);
  return alpha / degrees_per_hour;
}

// Phase angle, degrees 0..180, from its cosine c, as the arccosine written with
// an arctangent: psi = atan(sqrt(1/c^2 - 1)) for c > 0, pi plus the arctangent
// of the negative root for c < 0, pi/2 for c = 0. Rounding in a near-collinear geometry can push
// |c| just past 1, where the square root would give NaN: c is clamped to -1..1 first, which makes
// such a day's phase angle exactly 0 or 180.
template <class Real>
Real phase_angle_degrees(Real c) {
  c = select(c < -1.0, Real(-1.0), select(1.0 < c, Real(1.0), c));
  const Real root = sqrt(1 / (c * c) - 1);
  const Real along = atan(select(c > 0, root, -root));  // radians
  const Real psi = select(c > 0, along, select(c < 0, pi + along, Real(pi / 2)));
  return deg(psi);
}

// The planet's geocentric place for one instant, without light time, aberration
// or nutation.
//   elements     the planet's mean elements at the instant (degrees, AU)
//   julian_day   the instant (days); used only for the obliquity
//   sun          the Sun's geocentric place at the instant (AU)
//   planet       1..7, selects the magnitude formula; outside, none is added
// The obliquity is this routine's own: a shorter series than the Sun's (its
// coefficients are 0.013012 and 0.000001, and it has no cubic or nutation term),
// in Julian centuries from JD 2415020, since the planet's elements are referred
// to the mean equinox. The phase angle's cosine is clamped to -1..1 (see
// phase_angle_degrees). Undefined where the planet coincides with the Sun or the
// Earth (r or Delta zero), which never happens for the real planets. A geocentric
// vector on the pole's axis gives 0 h and +-90 degrees.
//
// Reference:
//   The classical reduction of elliptic elements to an equatorial place (as
//   in Meeus, J., Astronomical Algorithms, chapter "Elliptic Motion", and the
//   Explanatory Supplement): the orbit's unit vectors P and Q referred to the
//   equator of the obliquity below, the heliocentric vector
//   a P (cos E - e) + a Q sqrt(1 - e^2) sin E, and the geocentric vector as
//   its sum with the Sun's geocentric vector, without light time. The phase
//   angle from the law of cosines in the triangle Sun-planet-Earth and the
//   magnitude as in the chapter on magnitudes (see magnitude above).
//   The obliquity is Newcomb's (see solar_theory) cut to its first three
//   terms, with the rate rounded to 0.013012 and the quadratic term to
//   0.000001 degree.
template <class Real>
BasicApparentPlace<Real> apparent_place(const BasicPlanetElements<Real>& elements, Real julian_day,
                                        const BasicSunPlace<Real>& sun, PlanetIndex planet) {
  const Real a = elements.semi_major_axis;  // AU
  const Real e = elements.eccentricity;
  const Real big_e = solve_kepler(elements.mean_anomaly, e).eccentric_anomaly;  // radians

  const Real t = julian_centuries(julian_day, epoch_1900);
  const Real obliquity = 23.452294 - 0.013012 * t - 0.000001 * (t * t);  // degrees

  const SinCos<Real> omega = sin_cos(rad(elements.perihelion_argument));
  const SinCos<Real> node = sin_cos(rad(elements.ascending_node));
  const SinCos<Real> incl = sin_cos(rad(elements.inclination));
  const SinCos<Real> eps = sin_cos(rad(obliquity));

  // Rotation from the orbit plane (node line, inclination) to the equator.
  const Real k1 = node.cos;
  const Real k2 = -incl.cos * node.sin;
  const Real k3 = node.sin * eps.cos;
  const Real k4 = incl.cos * node.cos * eps.cos - incl.sin * eps.sin;
  const Real k5 = node.sin * eps.sin;
  const Real k6 = incl.cos * node.cos * eps.sin + incl.sin * eps.cos;

  // Unit vectors towards perihelion (P) and a quarter turn ahead of it (Q).
  const Real px = k1 * omega.cos + k2 * omega.sin;
  const Real qx = k2 * omega.cos - k1 * omega.sin;
  const Real py = k3 * omega.cos + k4 * omega.sin;
  const Real qy = k4 * omega.cos - k3 * omega.sin;
  const Real pz = k5 * omega.cos + k6 * omega.sin;
  const Real qz = k6 * omega.cos - k5 * omega.sin;

  // Heliocentric equatorial coordinates, AU.
  const SinCos<Real> anomaly = sin_cos(big_e);
  const Real minor = sqrt(1 - e * e);  // semi-minor axis over a
  const Real xh = a * px * (anomaly.cos - e) + a * qx * minor * anomaly.sin;
  const Real yh = a * py * (anomaly.cos - e) + a * qy * minor * anomaly.sin;
  const Real zh = a * pz * (anomaly.cos - e) + a * qz * minor * anomaly.sin;

  // Geocentric coordinates, AU: the Sun's geocentric vector is the Earth-to-Sun leg.
  const Real xi = xh + sun.x;
  const Real eta = yh + sun.y;
  const Real zeta = zh + sun.z;

  const Real delta = sqrt(xi * xi + eta * eta + zeta * zeta);              // AU, Earth-planet
  const Real r = sqrt(xh * xh + yh * yh + zh * zh);                        // AU, Sun-planet
  const Real big_r = sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);  // AU, Earth-Sun

  // Law of cosines in the triangle Sun-planet-Earth, angle at the planet.
  const Real c = (r * r + delta * delta - big_r * big_r) / (2 * r * delta);
  const Real phase = phase_angle_degrees(c);

  const Real m0 = 5 * log(r * delta) / std::log(10.0);

  return BasicApparentPlace<Real>{
      right_ascension_hours(xi, eta),
      deg(atan(zeta / sqrt(xi * xi + eta * eta))),
      phase,
      magnitude(planet, m0, phase),
      delta,
  };
}

}  // namespace generic

// generic::solve_kepler for a double, the reference, with the iterates counted.
KeplerSolution solve_kepler(double mean_anomaly, double eccentricity);

// The eccentric anomaly E in radians: solve_kepler(...).eccentric_anomaly.
double eccentric_anomaly(double mean_anomaly, double eccentricity);

// generic::apparent_place for a double, the reference.
ApparentPlace apparent_place(const PlanetElements& elements, double julian_day, const SunPlace& sun,
                             PlanetIndex planet);

}  // namespace astro

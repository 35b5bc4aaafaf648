#include "astro/apparent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace astro {

namespace {

constexpr double pi = std::numbers::pi;

// degrees -> radians
constexpr double rad(double degrees) {
  return degrees * pi / 180;
}

// radians -> degrees
constexpr double deg(double radians) {
  return radians * 180 / pi;
}

// Magnitude from the distance term m0 and the phase angle p (degrees) for the
// planet; the photometric laws are empirical, one per planet.
double magnitude(PlanetIndex planet, double m0, double p) {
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
double right_ascension_hours(double xi, double eta) {
  constexpr double degrees_per_hour = 15;
  double alpha = 0;  // degrees
  if (xi == 0) {
    alpha = eta > 0 ? 90 : (eta < 0 ? 270 : 0);
  } else {
    alpha = deg(std::atan(eta / xi));
    if (xi < 0) {
      alpha = alpha + 180;
    } else if (eta < 0) {
      alpha = alpha + 360;
    }
  }
  return alpha / degrees_per_hour;
}

// Phase angle, degrees 0..180, from its cosine c. Rounding in a near-collinear
// geometry can push |c| just past 1, where the square root would give NaN.
double phase_angle_degrees(double c) {
  c = std::clamp(c, -1.0, 1.0);
  double psi = pi / 2;  // radians
  if (c > 0) {
    psi = std::atan(std::sqrt(1 / (c * c) - 1));
  } else if (c < 0) {
    psi = pi + std::atan(-std::sqrt(1 / (c * c) - 1));
  }
  return deg(psi);
}

}  // namespace

KeplerSolution solve_kepler(double mean_anomaly, double eccentricity) {
  constexpr double tolerance = 1e-7;  // radians, on the last step
  constexpr int last_iterate = 99;

  const double m = rad(mean_anomaly);
  double e_k = m;  // E1, radians
  int k = 1;
  double step = 0;  // radians
  do {
    const double e_next = eccentricity * std::sin(e_k) + m;
    step = std::abs(e_next - e_k);
    e_k = e_next;
    k = k + 1;
  } while (!(step <= tolerance) && k != last_iterate);
  return KeplerSolution{e_k, k};
}

double eccentric_anomaly(double mean_anomaly, double eccentricity) {
  return solve_kepler(mean_anomaly, eccentricity).eccentric_anomaly;
}

ApparentPlace apparent_place(const PlanetElements& elements, double julian_day, const SunPlace& sun,
                             PlanetIndex planet) {
  const double a = elements.semi_major_axis;  // AU
  const double e = elements.eccentricity;
  const double big_e = eccentric_anomaly(elements.mean_anomaly, e);  // radians

  // This obliquity is a shorter series than the Sun's and has no nutation: the
  // planet's elements are referred to the mean equinox.
  constexpr double epoch_1900 = 2415020;      // days
  constexpr double days_per_century = 36525;  // days
  const double t = (julian_day - epoch_1900) / days_per_century;
  const double obliquity = 23.452294 - 0.013012 * t - 0.000001 * (t * t);  // degrees

  const double omega = rad(elements.perihelion_argument);
  const double node = rad(elements.ascending_node);
  const double incl = rad(elements.inclination);
  const double eps = rad(obliquity);

  // Rotation from the orbit plane (node line, inclination) to the equator.
  const double k1 = std::cos(node);
  const double k2 = -std::cos(incl) * std::sin(node);
  const double k3 = std::sin(node) * std::cos(eps);
  const double k4 =
      std::cos(incl) * std::cos(node) * std::cos(eps) - std::sin(incl) * std::sin(eps);
  const double k5 = std::sin(node) * std::sin(eps);
  const double k6 =
      std::cos(incl) * std::cos(node) * std::sin(eps) + std::sin(incl) * std::cos(eps);

  // Unit vectors towards perihelion (P) and a quarter turn ahead of it (Q).
  const double px = k1 * std::cos(omega) + k2 * std::sin(omega);
  const double qx = k2 * std::cos(omega) - k1 * std::sin(omega);
  const double py = k3 * std::cos(omega) + k4 * std::sin(omega);
  const double qy = k4 * std::cos(omega) - k3 * std::sin(omega);
  const double pz = k5 * std::cos(omega) + k6 * std::sin(omega);
  const double qz = k6 * std::cos(omega) - k5 * std::sin(omega);

  // Heliocentric equatorial coordinates, AU.
  const double cos_e = std::cos(big_e);
  const double sin_e = std::sin(big_e);
  const double minor = std::sqrt(1 - e * e);  // semi-minor axis over a
  const double xh = a * px * (cos_e - e) + a * qx * minor * sin_e;
  const double yh = a * py * (cos_e - e) + a * qy * minor * sin_e;
  const double zh = a * pz * (cos_e - e) + a * qz * minor * sin_e;

  // Geocentric coordinates, AU: the Sun's geocentric vector is the Earth-to-Sun leg.
  const double xi = xh + sun.x;
  const double eta = yh + sun.y;
  const double zeta = zh + sun.z;

  const double delta = std::sqrt(xi * xi + eta * eta + zeta * zeta);  // AU, Earth-planet
  const double r = std::sqrt(xh * xh + yh * yh + zh * zh);            // AU, Sun-planet
  const double big_r = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);  // AU

  // Law of cosines in the triangle Sun-planet-Earth, angle at the planet.
  const double c = (r * r + delta * delta - big_r * big_r) / (2 * r * delta);
  const double phase = phase_angle_degrees(c);

  const double m0 = 5 * std::log(r * delta) / std::log(10.0);

  ApparentPlace place{};
  place.right_ascension = right_ascension_hours(xi, eta);
  place.declination = deg(std::atan(zeta / std::sqrt(xi * xi + eta * eta)));
  place.phase_angle = phase;
  place.magnitude = magnitude(planet, m0, phase);
  place.geocentric_distance = delta;
  return place;
}

}  // namespace astro

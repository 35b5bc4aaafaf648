// SPDX-License-Identifier: MIT
#include "astro/sky.h"

#include <cmath>

#include "astro/calendar.h"
#include "astro/constellation.h"

namespace astro {
namespace {

using Vector = std::array<double, 3>;

constexpr double radians_per_degree = M_PI / 180;
constexpr double arcseconds_per_radian = 180 * 3600 / M_PI;
constexpr double kilometres_per_au = 149597870.7;  // IAU 2012, resolution B2

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector direction(double right_ascension_hours, double declination_degrees) {
  const double ra = right_ascension_hours * 15 * radians_per_degree;
  const double dec = declination_degrees * radians_per_degree;
  return Vector{std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
}

}  // namespace

double equatorial_radius(PlanetIndex planet) {
  switch (planet) {
    case 1:
      return 2440.53;
    case 2:
      return 6051.8;
    case 3:
      return 3396.19;
    case 4:
      return 71492;
    case 5:
      return 60268;
    case 6:
      return 25559;
    case 7:
      return 24764;
    default:
      return 0;
  }
}

double apparent_diameter(PlanetIndex planet, double distance) {
  return 2 * std::asin(equatorial_radius(planet) / (distance * kilometres_per_au)) *
         arcseconds_per_radian;
}

double illuminated_fraction(double phase_angle) {
  return (1 + std::cos(phase_angle * radians_per_degree)) / 2;
}

double separation(const Vector& a, const Vector& b) {
  const Vector cross{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                     a[0] * b[1] - a[1] * b[0]};
  return std::atan2(std::sqrt(dot(cross, cross)), dot(a, b)) / radians_per_degree;
}

EclipticPlace ecliptic_place(const Vector& equatorial, double obliquity) {
  const double c = std::cos(obliquity);
  const double s = std::sin(obliquity);
  const double x = equatorial[0];
  const double y = equatorial[1] * c + equatorial[2] * s;
  const double z = -equatorial[1] * s + equatorial[2] * c;
  double longitude = std::atan2(y, x) / radians_per_degree;
  if (longitude < 0) longitude += 360;
  if (longitude >= 360) longitude -= 360;
  return EclipticPlace{longitude, std::atan2(z, std::hypot(x, y)) / radians_per_degree};
}

namespace {

// The obliquity astro::apparent_place turns the elements' ecliptic to its
// equator by, so that an ecliptic place from its places is theirs.
double classical_obliquity(double julian_day) {
  const double t = julian_centuries(julian_day, epoch_1900);
  return (23.452294 - 0.013012 * t - 0.000001 * (t * t)) * radians_per_degree;
}

}  // namespace

double sun_apparent_diameter(double distance) {
  constexpr double semidiameter_at_one_au = 959.63;  // arcseconds
  return 2 * semidiameter_at_one_au / distance;
}

SkyQuantities classical_sun_sky(const ApparentPlace& place, double obliquity, double julian_day) {
  const EclipticPlace ecliptic = ecliptic_place(direction(place.right_ascension, place.declination),
                                                obliquity * radians_per_degree);
  SkyQuantities sky;
  sky.apparent_diameter = sun_apparent_diameter(place.geocentric_distance);
  sky.elongation = 0;
  sky.illuminated_fraction = 1;
  sky.ecliptic_longitude = ecliptic.longitude;
  sky.ecliptic_latitude = ecliptic.latitude;
  sky.heliocentric_distance = 0;
  sky.constellation = constellation_of_mean_place_of_date(
      EquatorialPlace{place.right_ascension, place.declination}, julian_day);
  return sky;
}

SkyQuantities classical_sky(const ApparentPlace& place, const SunPlace& sun, double julian_day,
                            PlanetIndex planet) {
  const Vector toward = direction(place.right_ascension, place.declination);
  const double delta = place.geocentric_distance;  // AU
  const Vector geocentric{toward[0] * delta, toward[1] * delta, toward[2] * delta};
  const Vector to_sun{sun.x, sun.y, sun.z};
  const Vector heliocentric{geocentric[0] - sun.x, geocentric[1] - sun.y, geocentric[2] - sun.z};
  const EclipticPlace ecliptic = ecliptic_place(toward, classical_obliquity(julian_day));

  SkyQuantities sky;
  sky.apparent_diameter = apparent_diameter(planet, delta);
  sky.elongation = separation(geocentric, to_sun);
  sky.illuminated_fraction = illuminated_fraction(place.phase_angle);
  sky.ecliptic_longitude = ecliptic.longitude;
  sky.ecliptic_latitude = ecliptic.latitude;
  sky.heliocentric_distance = std::sqrt(dot(heliocentric, heliocentric));
  sky.constellation = constellation_of_mean_place_of_date(
      EquatorialPlace{place.right_ascension, place.declination}, julian_day);
  return sky;
}

}  // namespace astro

// SPDX-License-Identifier: MIT
#include "astro/observer.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstddef>

#include "astro/delta_t.h"

namespace astro {

namespace {

constexpr double seconds_per_day = 86400;
constexpr double j2000_ut = 2451545.0;  // days, the origin of the clock's grid
constexpr double two_pi = 2 * pi;

// The clock's segments: see SiderealClock.
constexpr double clock_segment_days = 64;
constexpr int clock_nodes = 32;

double tt_of(double julian_day_ut) {
  return julian_day_ut + delta_t_seconds(decimal_year(julian_day_ut)) / seconds_per_day;
}

// An angle in radians put into 0 up to 2 pi (a tiny negative angle would round
// to 2 pi itself: it is 0). The angles here are a few turns at most, where the
// floor loses nothing a remainder would keep.
double turn(double angle) {
  double reduced = angle - two_pi * std::floor(angle / two_pi);
  if (reduced < 0) reduced += two_pi;  // the quotient rounded up to a whole turn
  return reduced >= two_pi ? 0 : reduced;
}

// The clock's segment fit: the coefficients of the series through the values
// at its nodes (chebyshev::fit's sums), with the cosines of the node angles
// tabulated once instead of computed a thousand times a segment.
using NodeCosines = std::array<std::array<double, clock_nodes>, clock_nodes>;

const NodeCosines& node_cosines() {
  static const NodeCosines table = [] {
    NodeCosines t{};
    for (int j = 0; j < clock_nodes; ++j) {
      for (int k = 0; k < clock_nodes; ++k) {
        t[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] =
            std::cos(pi * j * (k + 0.5) / clock_nodes);
      }
    }
    return t;
  }();
  return table;
}

// The value at julian_day of a one-component segment, by Clenshaw's
// recurrence (Press et al., Numerical Recipes, 3rd ed., 5.8.11).
double clenshaw(const chebyshev::Segment& segment, double julian_day) {
  const double x = 2 * (julian_day - segment.start) / segment.length - 1;
  double later = 0, latest = 0;  // b_{j+2}, b_{j+1}
  for (int j = segment.count - 1; j >= 1; --j) {
    const double b = 2 * x * latest - later + segment.coefficients[static_cast<std::size_t>(j)][0];
    later = latest;
    latest = b;
  }
  return x * latest - later + segment.coefficients[0][0];
}

}  // namespace

std::array<double, 3> terrestrial_position(const Site& site) {
  double xyz[3] = {0, 0, 0};
  eraGd2gc(ERFA_WGS84, rad(site.longitude), rad(site.latitude), site.height, xyz);
  return {xyz[0], xyz[1], xyz[2]};
}

SiteGeometry site_geometry(const Site& site) {
  const std::array<double, 3> xyz = terrestrial_position(site);  // metres
  const double latitude = rad(site.latitude);
  return SiteGeometry{
      std::hypot(xyz[0], xyz[1]) / ERFA_DAU,
      xyz[2] / ERFA_DAU,
      rad(site.longitude),
      std::sin(latitude),
      std::cos(latitude),
  };
}

PositionVelocity site_position_velocity(const SiteGeometry& site, double sidereal_time) {
  const double angle = sidereal_time + site.longitude;  // radians, the site's meridian
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double u = site.axis_distance;
  return PositionVelocity{
      {u * c, u * s, site.axial_height},
      {-earth_rotation_rate * u * s, earth_rotation_rate * u * c, 0},
  };
}

double mean_sidereal_time(double julian_day_ut) {
  return eraGmst06(julian_day_ut, 0, tt_of(julian_day_ut), 0);
}

double equation_of_the_equinoxes(double julian_day_tt) {
  double dpsi = 0, deps = 0;  // radians
  eraNut00b(julian_day_tt, 0, &dpsi, &deps);
  double epsa = 0, rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
  eraPn06(julian_day_tt, 0, dpsi, deps, &epsa, rb, rp, rbp, rn, rbpn);
  // Both sidereal times hold the same Earth rotation angle, which cancels:
  // any UT serves, and the difference is reduced to the nearest half turn.
  return std::remainder(
      eraGst06(julian_day_tt, 0, julian_day_tt, 0, rbpn) - eraGmst06(julian_day_tt, 0, julian_day_tt, 0),
      two_pi);
}

SiderealClock::SiderealClock(Equator equator) : equator_(equator) {}

const chebyshev::Segment& SiderealClock::segment_for(double julian_day_ut) {
  const double start =
      j2000_ut + std::floor((julian_day_ut - j2000_ut) / clock_segment_days) * clock_segment_days;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (filled_[i] && segments_[i].start == start) return segments_[i];
  }
  const auto slot = static_cast<std::size_t>(1 - newest_);
  chebyshev::Segment& segment = segments_[slot];
  segment.start = start;
  segment.length = clock_segment_days;
  segment.count = clock_nodes;
  segment.components = 1;
  // At the nodes, the nutation in longitude times the cosine of the mean
  // obliquity, the equation's classical part; the rest (the complementary
  // terms, and what the IAU 2006 precession adds, which grows to 12 mas in
  // the years 1000 and 3000) changes by a few tenths of a milliarcsecond over
  // a segment: taken from the full equation at the segment's two ends and
  // along the line between them, it costs two full evaluations a segment.
  const double end = start + clock_segment_days;
  const auto rest_at = [](double tt) {
    double dpsi = 0, deps = 0;  // radians
    eraNut00b(tt, 0, &dpsi, &deps);
    return equation_of_the_equinoxes(tt) - dpsi * std::cos(eraObl06(tt, 0));
  };
  const double complementary_start = rest_at(tt_of(start));
  const double complementary_end = rest_at(tt_of(end));
  std::array<double, clock_nodes> values{};
  for (int k = 0; k < clock_nodes; ++k) {
    const double w = (chebyshev::node(k, clock_nodes) + 1) / 2;  // 0..1 along the segment
    const double tt = tt_of(start + clock_segment_days * w);
    double dpsi = 0, deps = 0;  // radians
    eraNut00b(tt, 0, &dpsi, &deps);
    values[static_cast<std::size_t>(k)] =
        dpsi * std::cos(eraObl06(tt, 0)) + complementary_start * (1 - w) + complementary_end * w;
  }
  const NodeCosines& cosines = node_cosines();
  for (int j = 0; j < clock_nodes; ++j) {
    double sum = 0;
    for (int k = 0; k < clock_nodes; ++k) {
      sum += values[static_cast<std::size_t>(k)] *
             cosines[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
    }
    segment.coefficients[static_cast<std::size_t>(j)][0] = sum * (j == 0 ? 1.0 : 2.0) / clock_nodes;
  }
  filled_[slot] = true;
  newest_ = static_cast<int>(slot);
  return segment;
}

double SiderealClock::equation_of_the_equinoxes_at(double julian_day_ut) {
  if (equator_ == Equator::mean_of_date) return 0;
  return clenshaw(segment_for(julian_day_ut), julian_day_ut);
}

SiderealTime SiderealClock::at(double julian_day_ut) {
  return SiderealTime{mean_sidereal_time(julian_day_ut),
                      equation_of_the_equinoxes_at(julian_day_ut)};
}

double refraction(double altitude, const Atmosphere& atmosphere) {
  constexpr double lowest = -1;                    // degrees, see the doc block
  constexpr double zenith_correction = 0.0019279;  // arcminutes
  constexpr double standard_pressure = 1010;       // hPa
  constexpr double standard_kelvin = 283;          // K, 10 degrees C
  constexpr double celsius_zero = 273;             // K, as the formula rounds it
  const double kelvin = celsius_zero + atmosphere.temperature;
  if (!(kelvin > 0)) return std::nan("");
  const double h = std::fmax(altitude, lowest);
  const double arcminutes = 1.02 / std::tan(rad(h + 10.3 / (h + 5.11))) + zenith_correction;
  const double air = (atmosphere.pressure / standard_pressure) * (standard_kelvin / kelvin);
  return arcminutes * air / 60;
}

MeridianDirection seen_from_site(const SiteGeometry& site, double x, double y, double z,
                                 double& distance) {
  x -= site.axis_distance;
  z -= site.axial_height;
  distance = std::sqrt(x * x + y * y + z * z);
  // d + beta - (d . beta) d, beta the site's velocity over c (along y), then
  // the direction normalised again.
  const double beta = earth_rotation_rate * site.axis_distance / ERFA_DC;
  const double inverse = 1 / distance;
  const double ux = x * inverse;
  const double uy = y * inverse;
  const double uz = z * inverse;
  const double along = uy * beta;
  const double dx = ux - along * ux;
  const double dy = uy + beta - along * uy;
  const double dz = uz - along * uz;
  const double normal = 1 / std::sqrt(dx * dx + dy * dy + dz * dz);
  return MeridianDirection{dx * normal, dy * normal, dz * normal};
}

Horizontal horizontal(const SiteGeometry& site, const MeridianDirection& d) {
  const double up = d.x * site.cos_latitude + d.z * site.sin_latitude;
  const double north = d.z * site.cos_latitude - d.x * site.sin_latitude;
  const double east = d.y;
  return Horizontal{deg(std::atan2(up, std::hypot(north, east))),
                    deg(turn(std::atan2(east, north)))};
}

TopocentricPlace topocentric_place(const ApparentPlace& geocentric, const SiteGeometry& site,
                                   const SiderealTime& sidereal, const Atmosphere& atmosphere) {
  constexpr double radians_per_hour = pi / 12;
  const double local = sidereal.mean + sidereal.equation_of_the_equinoxes + site.longitude;

  // The geocentric vector in the site's meridian frame, AU.
  const double hour_angle = local - geocentric.right_ascension * radians_per_hour;
  const double dec = rad(geocentric.declination);
  const double distance = geocentric.geocentric_distance;
  const double across = distance * std::cos(dec);
  double topocentric_distance = 0;
  const MeridianDirection d =
      seen_from_site(site, across * std::cos(hour_angle), -across * std::sin(hour_angle),
                     distance * std::sin(dec), topocentric_distance);

  const double topocentric_hour_angle = std::atan2(-d.y, d.x);  // radians, west positive
  const Horizontal seen = horizontal(site, d);
  return TopocentricPlace{
      turn(local - topocentric_hour_angle) / radians_per_hour,
      deg(std::atan2(d.z, std::hypot(d.x, d.y))),
      topocentric_distance,
      topocentric_hour_angle / radians_per_hour,
      seen.altitude,
      seen.azimuth,
      seen.altitude + refraction(seen.altitude, atmosphere),
  };
}

Observer::Observer(const Site& site, Equator equator, Atmosphere atmosphere)
    : geometry_(site_geometry(site)), atmosphere_(atmosphere), clock_(equator) {}

TopocentricPlace Observer::place(const ApparentPlace& geocentric, double julian_day_ut) {
  return topocentric_place(geocentric, geometry_, clock_.at(julian_day_ut), atmosphere_);
}

}  // namespace astro

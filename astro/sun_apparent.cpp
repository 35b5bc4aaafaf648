// SPDX-License-Identifier: MIT
#include "astro/sun_apparent.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

#include "astro/delta_t.h"
#include "astro/sun.h"
#include "astro/vsop87.h"

namespace astro::sun_apparent {

namespace {

constexpr double seconds_per_day = 86400;
constexpr double radians_per_degree = M_PI / 180;
constexpr double hours_per_radian = 12 / M_PI;

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double norm(const Vector& a) {
  return std::sqrt(dot(a, a));
}

// The right ascension (hours), declination (degrees) and length of `v`.
ApparentPlace place_of(const Vector& direction, double distance) {
  double ra = 0, dec = 0;  // radians
  double v[3] = {direction[0], direction[1], direction[2]};
  eraC2s(v, &ra, &dec);
  return ApparentPlace{eraAnp(ra) * hours_per_radian, dec / radians_per_degree, 0,
                       visual_magnitude(distance), distance};
}

// The tracks' spacings (see Ephemeris).
constexpr TrackSpacing sun_velocity_spacing{1024, 16};
constexpr TrackSpacing nutation_spacing{40, 32};
constexpr double earth_segment_days = 32;
constexpr int earth_nodes = 18;
constexpr double j2000 = 2451545.0;  // days, TT: the grid's origin

// A heliocentric place of astro::vsop87 as a vector, AU, ICRS axes.
Vector icrs(const vsop87::Spherical& fk5) {
  const double longitude = fk5.longitude * radians_per_degree;
  const double latitude = fk5.latitude * radians_per_degree;
  double ecliptic[3] = {fk5.radius * std::cos(latitude) * std::cos(longitude),
                        fk5.radius * std::cos(latitude) * std::sin(longitude),
                        fk5.radius * std::sin(latitude)};
  // The FK5 equator onto the ecliptic of J2000 is a turn about the equinox by
  // the obliquity; its transpose brings the ecliptic's vector to the equator.
  struct Matrix {
    double m[3][3];
  };
  static const Matrix to_ecliptic = [] {
    constexpr double fk5_obliquity = (23 + 26 / 60.0 + 21.448 / 3600) * radians_per_degree;
    Matrix r{};
    eraIr(r.m);
    eraRx(fk5_obliquity, r.m);
    return r;
  }();
  Matrix rotation = to_ecliptic;  // ERFA's arguments are not const
  double axes[3];
  eraTrxp(rotation.m, ecliptic, axes);
  return Vector{axes[0], axes[1], axes[2]};
}

}  // namespace

Vector earth_heliocentric(double tt) {
  return icrs(vsop87::heliocentric(0, tt));
}

Vector sun_barycentric_velocity(double tt) {
  double heliocentric_pv[2][3];
  double barycentric_pv[2][3];
  eraEpv00(tt, 0, heliocentric_pv, barycentric_pv);
  return Vector{barycentric_pv[1][0] - heliocentric_pv[1][0],
                barycentric_pv[1][1] - heliocentric_pv[1][1],
                barycentric_pv[1][2] - heliocentric_pv[1][2]};
}

Vector light_time_corrected(const Vector& earth, const Vector& sun_velocity) {
  const double tau = norm(earth) / ERFA_DC;  // days, the geometric distance's
  return Vector{-earth[0] - sun_velocity[0] * tau, -earth[1] - sun_velocity[1] * tau,
                -earth[2] - sun_velocity[2] * tau};
}

Vector aberrated(const Vector& geocentric, const Vector& earth_velocity, double sun_distance) {
  const double length = norm(geocentric);
  double p[3] = {geocentric[0] / length, geocentric[1] / length, geocentric[2] / length};
  double v[3] = {earth_velocity[0] / ERFA_DC, earth_velocity[1] / ERFA_DC,
                 earth_velocity[2] / ERFA_DC};  // in units of c
  const double bm1 = std::sqrt(1 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  double seen[3];
  eraAb(p, v, sun_distance, bm1, seen);
  return Vector{seen[0], seen[1], seen[2]};
}

Vector nutation(double tt) {
  double dpsi = 0, deps = 0;  // radians
  eraNut00b(tt, 0, &dpsi, &deps);
  return Vector{dpsi, deps, 0};
}

Vector to_true_equator_of_date(const Vector& gcrs, double tt, const Vector& nutation_angles) {
  double epsa = 0, rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
  eraPn06(tt, 0, nutation_angles[0], nutation_angles[1], &epsa, rb, rp, rbp, rn, rbpn);
  double in[3] = {gcrs[0], gcrs[1], gcrs[2]};
  double of_date[3];
  eraRxp(rbpn, in, of_date);
  return Vector{of_date[0], of_date[1], of_date[2]};
}

double visual_magnitude(double distance) {
  constexpr double at_one_au = -26.74;
  return at_one_au + 5 * std::log10(distance);
}

ApparentPlace apparent_place(double tt, const Vector& earth, const Vector& earth_rate,
                             const Vector& sun_velocity, const Vector& nutation_angles) {
  const Vector geocentric = light_time_corrected(earth, sun_velocity);
  const Vector earth_velocity{earth_rate[0] + sun_velocity[0], earth_rate[1] + sun_velocity[1],
                              earth_rate[2] + sun_velocity[2]};
  const Vector seen = aberrated(geocentric, earth_velocity, norm(earth));
  return place_of(to_true_equator_of_date(seen, tt, nutation_angles), norm(geocentric));
}

namespace detail {

EarthTrack::EarthTrack() : nodes_(0, earth_segment_days, earth_nodes) {}

const chebyshev::Segment& EarthTrack::segment_for(double tt) {
  const double start = j2000 + std::floor((tt - j2000) / earth_segment_days) * earth_segment_days;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (filled_[i] && segments_[i].start == start) return segments_[i];
  }
  const auto slot = static_cast<std::size_t>(1 - newest_);
  chebyshev::Segment& segment = segments_[slot];
  segment.start = start;
  segment.length = earth_segment_days;
  segment.count = earth_nodes;
  segment.components = 3;
  std::array<vsop87::Spherical, chebyshev::max_nodes> places{};
  nodes_.at_nodes(start, places.data());
  chebyshev::Values values{};
  for (std::size_t k = 0; k < static_cast<std::size_t>(earth_nodes); ++k) {
    const Vector v = icrs(places[k]);
    values[k][0] = v[0];
    values[k][1] = v[1];
    values[k][2] = v[2];
  }
  static const chebyshev::Basis basis = chebyshev::basis(earth_nodes);
  chebyshev::fit(basis, values, segment);
  filled_[slot] = true;
  newest_ = static_cast<int>(slot);
  return segment;
}

void EarthTrack::at(double tt, Vector& position, Vector& rate) {
  chebyshev::evaluate(segment_for(tt), tt, position.data(), rate.data());
}

}  // namespace detail

Ephemeris::Ephemeris()
    : earth_(),
      sun_velocity_(sun_barycentric_velocity, sun_velocity_spacing),
      nutation_(nutation, nutation_spacing) {}

ApparentPlace Ephemeris::at_tt(double tt) {
  Vector earth{}, earth_rate{}, sun_velocity{}, nutation_angles{};
  earth_.at(tt, earth, earth_rate);
  sun_velocity_.at(tt, sun_velocity, nullptr);
  nutation_.at(tt, nutation_angles, nullptr);
  return apparent_place(tt, earth, earth_rate, sun_velocity, nutation_angles);
}

ApparentPlace Ephemeris::place(double julian_day_ut) {
  return at_tt(julian_day_ut + delta_t_seconds(decimal_year(julian_day_ut)) / seconds_per_day);
}

search::Slope Ephemeris::obliquity_of_date(double julian_day_ut) {
  const double tt = julian_day_ut + delta_t_seconds(decimal_year(julian_day_ut)) / seconds_per_day;
  Vector angles{}, rates{};
  nutation_.at(tt, angles, &rates);
  // The mean obliquity falls by 47" a century; its rate by the difference
  // over two days.
  const double mean_rate = (eraObl06(tt + 1, 0) - eraObl06(tt - 1, 0)) / 2;
  return {eraObl06(tt, 0) + angles[1], mean_rate + rates[1]};
}

ApparentPlace classical_place(double julian_day) {
  const SunPlace sun = solar_position(julian_day);
  const Vector v{sun.x, sun.y, sun.z};
  return place_of(v, norm(v));
}

}  // namespace astro::sun_apparent

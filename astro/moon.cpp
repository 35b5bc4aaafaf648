// SPDX-License-Identifier: MIT
#include "astro/moon.h"

#include <erfa.h>
#include <erfam.h>
#include <libnova/lunar.h>

#include <cmath>
#include <mutex>

#include "astro/delta_t.h"

namespace astro::moon {

namespace {

using Vector = std::array<double, 3>;

constexpr double j2000 = 2451545.0;        // days, TT
constexpr double seconds_per_day = 86400;  // s
constexpr double radians_per_degree = M_PI / 180;
constexpr double km_per_au = ERFA_DAU / 1000;
constexpr double light_km_per_day = ERFA_CMPS / 1000 * seconds_per_day;

// Every call into libnova's lunar code takes this lock: libnova keeps the
// precision of the call in static variables while it sums the series.
std::mutex& libnova_lunar_lock() {
  static std::mutex lock;
  return lock;
}

struct Matrix {
  double m[3][3];
};

// The inertial mean ecliptic and equinox of J2000 onto the ICRS axes, as the
// transpose of this matrix: the frame bias (GCRS to the mean equator and
// equinox of J2000), then the turn about the equinox by the FK5 obliquity.
const Matrix& icrs_to_ecliptic_j2000() {
  static const Matrix rotation = [] {
    constexpr double fk5_obliquity = (23 + 26 / 60.0 + 21.448 / 3600) * radians_per_degree;
    double bias[3][3], precession[3][3], both[3][3];
    eraBp00(ERFA_DJ00, 0, bias, precession, both);
    double obliquity[3][3];
    eraIr(obliquity);
    eraRx(fk5_obliquity, obliquity);
    Matrix r{};
    eraRxr(obliquity, bias, r.m);
    return r;
  }();
  return rotation;
}

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double norm(const Vector& a) {
  return std::sqrt(dot(a, a));
}

}  // namespace

std::array<double, 3> elp2000_82b(double tt, double truncation) {
  ln_rect_posn ecliptic{};  // km, inertial mean ecliptic and equinox of J2000
  {
    const std::lock_guard<std::mutex> hold(libnova_lunar_lock());
    ln_get_lunar_geo_posn(tt, &ecliptic, truncation);
  }
  double in[3] = {ecliptic.X, ecliptic.Y, ecliptic.Z};
  Matrix rotation = icrs_to_ecliptic_j2000();  // ERFA's arguments are not const
  double out[3];
  eraTrxp(rotation.m, in, out);
  return Vector{out[0], out[1], out[2]};
}

Track::Track(Series series) : series_(series), basis_(chebyshev::basis(segment_nodes)) {}

const chebyshev::Segment& Track::segment_for(double tt) {
  const double start = j2000 + std::floor((tt - j2000) / segment_days) * segment_days;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (filled_[i] && segments_[i].start == start) {
      return segments_[i];
    }
  }
  const auto slot = static_cast<std::size_t>(1 - newest_);
  chebyshev::Segment& segment = segments_[slot];
  segment.start = start;
  segment.length = segment_days;
  segment.count = segment_nodes;
  segment.components = 3;
  std::array<std::array<double, chebyshev::max_components>, chebyshev::max_nodes> values{};
  for (int k = 0; k < segment_nodes; ++k) {
    const double t = start + segment_days * (chebyshev::node(k, segment_nodes) + 1) / 2;
    const Vector v = elp2000_82b(t);
    auto& row = values[static_cast<std::size_t>(k)];
    row[0] = v[0];
    row[1] = v[1];
    row[2] = v[2];
  }
  chebyshev::fit(basis_, values, segment);
  filled_[slot] = true;
  newest_ = static_cast<int>(slot);
  ++fits_;
  return segment;
}

State Track::at(double tt) {
  State state{};
  if (series_ == Series::direct) {
    constexpr double step = 0.01;  // days
    state.position = elp2000_82b(tt);
    const Vector before = elp2000_82b(tt - step);
    const Vector after = elp2000_82b(tt + step);
    for (std::size_t c = 0; c < 3; ++c) {
      state.velocity[c] = (after[c] - before[c]) / (2 * step);
    }
    return state;
  }
  chebyshev::evaluate(segment_for(tt), tt, state.position.data(), state.velocity.data());
  return state;
}

MoonPlace apparent_place_of_date(const State& geometric, double tt, const Observer* observer) {
  double heliocentric[2][3];  // the Earth's, AU and AU/day, BCRS axes
  double barycentric[2][3];
  eraEpv00(tt, 0, heliocentric, barycentric);
  const Vector site = observer != nullptr ? observer->position : Vector{};
  const Vector site_velocity = observer != nullptr ? observer->velocity : Vector{};
  Vector earth_velocity{};  // km/day, barycentric
  for (std::size_t c = 0; c < 3; ++c) {
    earth_velocity[c] = barycentric[1][c] * km_per_au;
  }

  // Light time: the Moon where it was when the light left it, seen from where
  // the observer is now; the Earth moved by its barycentric velocity meanwhile.
  Vector toward{};  // km, observer at tt to the Moon at tt - tau
  double tau = 0;   // days
  constexpr int most_iterations = 10;
  constexpr double tolerance = 1e-12;  // days
  for (int i = 0; i < most_iterations; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      toward[c] =
          geometric.position[c] - site[c] - (geometric.velocity[c] + earth_velocity[c]) * tau;
    }
    const double next = norm(toward) / light_km_per_day;
    const bool settled = std::abs(next - tau) < tolerance;
    tau = next;
    if (settled) {
      break;
    }
  }
  const double distance = norm(toward);  // km

  double direction[3] = {toward[0] / distance, toward[1] / distance, toward[2] / distance};
  double v[3];  // the observer's barycentric velocity, in units of c
  for (std::size_t c = 0; c < 3; ++c) {
    v[c] = (earth_velocity[c] + site_velocity[c]) / light_km_per_day;
  }
  const double sun_earth =
      std::sqrt(heliocentric[0][0] * heliocentric[0][0] + heliocentric[0][1] * heliocentric[0][1] +
                heliocentric[0][2] * heliocentric[0][2]);  // AU
  const double bm1 = std::sqrt(1 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  double aberrated[3];
  eraAb(direction, v, sun_earth, bm1, aberrated);

  double dpsi = 0, deps = 0;  // radians
  eraNut00b(tt, 0, &dpsi, &deps);
  double epsa = 0, rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
  eraPn06(tt, 0, dpsi, deps, &epsa, rb, rp, rbp, rn, rbpn);
  double of_date[3];
  eraRxp(rbpn, aberrated, of_date);
  double ra = 0, dec = 0;  // radians
  eraC2s(of_date, &ra, &dec);

  // The Sun from the observer (geometric, km), and the Moon's elongation from it.
  Vector sun{};
  for (std::size_t c = 0; c < 3; ++c) {
    sun[c] = -heliocentric[0][c] * km_per_au - site[c];
  }
  const double sun_distance = norm(sun);
  const double cosine = dot(sun, toward) / (sun_distance * distance);
  const double elongation = std::acos(std::fmax(-1.0, std::fmin(1.0, cosine))) / radians_per_degree;
  const double phase = phase_angle_from_elongation(elongation, sun_distance, distance);
  Vector moon_to_sun{};
  for (std::size_t c = 0; c < 3; ++c) {
    moon_to_sun[c] = sun[c] - toward[c];
  }

  constexpr double hours_per_radian = 12 / M_PI;
  return MoonPlace{
      eraAnp(ra) * hours_per_radian,
      dec / radians_per_degree,
      phase,
      visual_magnitude(phase, norm(moon_to_sun) / km_per_au, distance),
      distance / km_per_au,
      distance,
      illuminated_fraction(phase),
      semidiameter(distance),
  };
}

MoonPlace apparent_place_at_ut(Track& moon, double julian_day_ut) {
  const double tt = julian_day_ut + delta_t_seconds(decimal_year(julian_day_ut)) / seconds_per_day;
  return apparent_place_of_date(moon.at(tt), tt);
}

double phase_angle_from_elongation(double elongation, double sun_distance, double moon_distance) {
  const double psi = elongation * radians_per_degree;
  return std::atan2(sun_distance * std::sin(psi), moon_distance - sun_distance * std::cos(psi)) /
         radians_per_degree;
}

double illuminated_fraction(double phase_angle) {
  return (1 + std::cos(phase_angle * radians_per_degree)) / 2;
}

double visual_magnitude(double phase_angle, double sun_distance, double moon_distance) {
  constexpr double full_moon = -12.73;      // V at i = 0, r = 1 AU, Delta = mean_distance
  constexpr double mean_distance = 384400;  // km
  const double i = std::abs(phase_angle);
  return full_moon + 0.026 * i + 4e-9 * (i * i * i * i) +
         5 * std::log10(sun_distance * moon_distance / mean_distance);
}

double semidiameter(double distance_km) {
  return std::asin(radius_km / distance_km) / radians_per_degree;
}

}  // namespace astro::moon

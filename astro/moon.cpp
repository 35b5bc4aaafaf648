// SPDX-License-Identifier: MIT
#include "astro/moon.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

#include "astro/constellation.h"
#include "astro/delta_t.h"
#include "astro/elp82b.h"
#include "astro/precise.h"

namespace astro::moon {

namespace {

using Vector = std::array<double, 3>;

constexpr double j2000 = 2451545.0;        // days, TT
constexpr double seconds_per_day = 86400;  // s
constexpr double radians_per_degree = M_PI / 180;
constexpr double km_per_au = ERFA_DAU / 1000;
constexpr double light_km_per_day = ERFA_CMPS / 1000 * seconds_per_day;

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

// The theory's position (inertial mean ecliptic and equinox of J2000, km) in
// the GCRS axes.
Vector onto_icrs(const std::array<double, 3>& ecliptic) {
  double in[3] = {ecliptic[0], ecliptic[1], ecliptic[2]};
  Matrix rotation = icrs_to_ecliptic_j2000();  // ERFA's arguments are not const
  double out[3];
  eraTrxp(rotation.m, in, out);
  return Vector{out[0], out[1], out[2]};
}

}  // namespace

std::array<double, 3> elp2000_82b(double tt, double truncation) {
  return onto_icrs(elp82b::geocentric(tt, truncation));
}

Track::Track(Series series, double truncation)
    : series_(series),
      truncation_(truncation),
      basis_(chebyshev::basis(segment_nodes)),
      sums_(truncation, segment_days, segment_nodes) {}

const chebyshev::Segment& Track::segment_for(double tt) {
  const double index = std::floor((tt - j2000) / segment_days);
  const double start = j2000 + index * segment_days;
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
  std::array<std::array<double, 3>, segment_nodes> ecliptic{};
  sums_.at_nodes(static_cast<std::int64_t>(index), ecliptic.data());
  chebyshev::Values values{};
  for (int k = 0; k < segment_nodes; ++k) {
    const Vector v = onto_icrs(ecliptic[static_cast<std::size_t>(k)]);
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
    state.position = elp2000_82b(tt, truncation_);
    const Vector before = elp2000_82b(tt - step, truncation_);
    const Vector after = elp2000_82b(tt + step, truncation_);
    for (std::size_t c = 0; c < 3; ++c) {
      state.velocity[c] = (after[c] - before[c]) / (2 * step);
    }
    return state;
  }
  chebyshev::evaluate(segment_for(tt), tt, state.position.data(), state.velocity.data());
  return state;
}

namespace {

// What the reductions take besides the Moon's state, at the instant of the place.
struct Surroundings {
  Vector earth;           // AU, the Earth's heliocentric position, BCRS axes
  Vector earth_velocity;  // AU/day, the Earth's barycentric velocity
  double to_date[3][3];   // the GCRS onto the true equator and equinox of date
  double true_obliquity;  // radians, of that equator
};

// The reductions of apparent_place_of_date, given the Earth and the turn to
// the equator of date.
MoonPlace reduced(const State& geometric, const Observer* observer, const Surroundings& around) {
  const Vector site = observer != nullptr ? observer->position : Vector{};
  const Vector site_velocity = observer != nullptr ? observer->velocity : Vector{};
  Vector earth_velocity{};  // km/day, barycentric
  for (std::size_t c = 0; c < 3; ++c) {
    earth_velocity[c] = around.earth_velocity[c] * km_per_au;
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
  const double sun_earth = norm(around.earth);  // AU
  const double bm1 = std::sqrt(1 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  double aberrated[3];
  eraAb(direction, v, sun_earth, bm1, aberrated);

  double to_date[3][3];  // ERFA's arguments are not const
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) to_date[i][j] = around.to_date[i][j];
  }
  double of_date[3];
  eraRxp(to_date, aberrated, of_date);
  double ra = 0, dec = 0;  // radians
  eraC2s(of_date, &ra, &dec);

  // The Sun from the observer (geometric, km), and the Moon's elongation from it.
  Vector sun{};
  for (std::size_t c = 0; c < 3; ++c) {
    sun[c] = -around.earth[c] * km_per_au - site[c];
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
      {direction[0], direction[1], direction[2]},
      tau,
      elongation,
      norm(moon_to_sun) / km_per_au,
      around.true_obliquity,
  };
}

double tt_of_ut(double julian_day_ut) {
  return julian_day_ut + delta_t_seconds(decimal_year(julian_day_ut)) / seconds_per_day;
}

}  // namespace

MoonPlace apparent_place_of_date(const State& geometric, double tt, const Observer* observer) {
  double heliocentric[2][3];  // the Earth's, AU and AU/day, BCRS axes
  double barycentric[2][3];
  eraEpv00(tt, 0, heliocentric, barycentric);
  Surroundings around{};
  for (std::size_t c = 0; c < 3; ++c) {
    around.earth[c] = heliocentric[0][c];
    around.earth_velocity[c] = barycentric[1][c];
  }
  double dpsi = 0, deps = 0;  // radians
  eraNut00b(tt, 0, &dpsi, &deps);
  double epsa = 0, rb[3][3], rp[3][3], rbp[3][3], rn[3][3];
  eraPn06(tt, 0, dpsi, deps, &epsa, rb, rp, rbp, rn, around.to_date);
  around.true_obliquity = epsa + deps;
  return reduced(geometric, observer, around);
}

MoonPlace apparent_place_at_ut(Track& moon, double julian_day_ut) {
  const double tt = tt_of_ut(julian_day_ut);
  return apparent_place_of_date(moon.at(tt), tt);
}

namespace {

precise::Series precise_series(Series series) {
  return series == Series::direct ? precise::Series::direct : precise::Series::interpolated;
}

}  // namespace

// The Earth's track as the planets' (32 days, 18 nodes), the Sun's velocity
// on 256 days of 16 nodes and the nutation on 40 days of 32, as
// precise::Ephemeris keeps them.
Ephemeris::Ephemeris(Series series, double truncation)
    : moon_(series, truncation),
      earth_(precise::detail::heliocentric_sampler(0, precise::spacing(3).earth_days,
                                                   precise::spacing(3).earth_nodes),
             precise::spacing(3).earth_days, precise::spacing(3).earth_nodes,
             precise_series(series)),
      sun_velocity_(precise::detail::sun_velocity_sampler(precise_series(series)), 256, 16,
                    precise_series(series)),
      nutation_(precise::detail::nutation_sampler(40, 32), 40, 32, precise_series(series), 2) {}

MoonPlace Ephemeris::place_of_date(const State& geometric, double tt, const Observer* observer) {
  Surroundings around{};
  Vector earth_rate{};  // AU/day, heliocentric
  earth_.at(tt, around.earth, &earth_rate);
  Vector sun_velocity{};  // AU/day, barycentric
  sun_velocity_.at(tt, sun_velocity, nullptr);
  for (std::size_t c = 0; c < 3; ++c) {
    around.earth_velocity[c] = earth_rate[c] + sun_velocity[c];
  }
  Vector nutation{};  // radians: in longitude, in obliquity
  nutation_.at(tt, nutation, nullptr);
  double gamb = 0, phib = 0, psib = 0, epsa = 0;  // radians
  eraPfw06(tt, 0, &gamb, &phib, &psib, &epsa);
  eraFw2m(gamb, phib, psib + nutation[0], epsa + nutation[1], around.to_date);
  around.true_obliquity = epsa + nutation[1];
  return reduced(geometric, observer, around);
}

MoonPlace Ephemeris::place_of_date(double tt, const Observer* observer) {
  return place_of_date(moon_.at(tt), tt, observer);
}

MoonPlace Ephemeris::place_at_ut(double julian_day_ut) {
  return place_of_date(tt_of_ut(julian_day_ut));
}

SkyQuantities sky_quantities(const MoonPlace& place) {
  SkyQuantities sky;
  double ra = 0, dec = 0;  // radians
  double astrometric[3] = {place.astrometric[0], place.astrometric[1], place.astrometric[2]};
  eraC2s(astrometric, &ra, &dec);
  sky.astrometric_right_ascension = eraAnp(ra) * 12 / M_PI;
  sky.astrometric_declination = dec / radians_per_degree;
  constexpr double arcseconds_per_degree = 3600;
  sky.apparent_diameter = 2 * place.semidiameter * arcseconds_per_degree;
  sky.elongation = place.elongation;
  sky.illuminated_fraction = place.illuminated_fraction;
  const double right_ascension = place.right_ascension * M_PI / 12;
  const double declination = place.declination * radians_per_degree;
  const std::array<double, 3> of_date = {std::cos(declination) * std::cos(right_ascension),
                                         std::cos(declination) * std::sin(right_ascension),
                                         std::sin(declination)};
  const EclipticPlace ecliptic = ecliptic_place(of_date, place.true_obliquity);
  sky.ecliptic_longitude = ecliptic.longitude;
  sky.ecliptic_latitude = ecliptic.latitude;
  sky.heliocentric_distance = place.heliocentric_distance;
  constexpr double minutes_per_day = 1440;
  sky.light_time = place.light_time * minutes_per_day;
  sky.constellation = constellation_of_icrs_place(
      EquatorialPlace{sky.astrometric_right_ascension, sky.astrometric_declination});
  return sky;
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

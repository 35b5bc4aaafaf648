// SPDX-License-Identifier: MIT
#include "astro/precise.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "astro/cosine_series.h"
#include "astro/delta_t.h"
#include "astro/magnitude_model.h"
#include "astro/nutation.h"
#include "astro/sun_velocity.h"
#include "astro/vsop87.h"
#include "astro/vsop87_series.h"

namespace astro::precise {

namespace {

using Vector = std::array<double, 3>;

constexpr double j2000 = 2451545.0;        // days, TT
constexpr double seconds_per_day = 86400;  // s
constexpr double radians_per_degree = M_PI / 180;

struct Matrix {
  double m[3][3];
};

// The FK5 equator of J2000 onto the ecliptic of J2000: a turn about the equinox by
// the obliquity the FK5 system is built on, 23 deg 26' 21.448" (IAU 1976; Meeus,
// Astronomical Algorithms, eq. 26.3 after eq. 32.3, for VSOP87 places on the FK5
// equinox). The FK5 axes are taken for the ICRS ones, which they meet to 0.02".
// Against DE405 this puts the geometric places of Mercury to Mars within 0.08"
// (0.04" for 95 %); IAU 2006's obliquity with the ICRS frame bias (eraEcm06)
// left a turn of 0.06" that moved them to 0.10".
const Matrix& icrs_to_ecliptic_j2000() {
  static const Matrix rotation = [] {
    constexpr double fk5_obliquity = (23 + 26 / 60.0 + 21.448 / 3600) * radians_per_degree;
    Matrix r{};
    eraIr(r.m);
    eraRx(fk5_obliquity, r.m);
    return r;
  }();
  return rotation;
}

// A heliocentric place of astro::vsop87 (libnova's ln_get_*_helio_coords) as a
// vector, AU, in the ICRS axes. It sums libnova's full VSOP87 series for the
// heliocentric longitude, latitude and radius referred to the mean dynamical
// ecliptic and equinox of J2000 (VSOP87B: the places are not precessed to the
// date), then applies ln_vsop87_to_fk5 (Meeus, Astronomical Algorithms, eq.
// 32.3): the VSOP87 authors' rotation of 0.09 arcsecond in longitude onto the
// FK5 (DE200) equinox of J2000, which is kept; icrs_to_ecliptic_j2000 turns that
// ecliptic onto the equator (ICRS axes: GCRS, BCRS). Against DE405 the places
// come out closer with the rotation kept than taken out.
Vector icrs(const vsop87::Spherical& fk5) {
  const double longitude = fk5.longitude * radians_per_degree;  // radians
  const double latitude = fk5.latitude * radians_per_degree;    // radians
  const double radius = fk5.radius;                             // AU
  double ecliptic[3] = {radius * std::cos(latitude) * std::cos(longitude),
                        radius * std::cos(latitude) * std::sin(longitude),
                        radius * std::sin(latitude)};
  Matrix rotation = icrs_to_ecliptic_j2000();  // ERFA's arguments are not const
  double axes[3];
  eraTrxp(rotation.m, ecliptic, axes);
  return Vector{axes[0], axes[1], axes[2]};
}

// The heliocentric position of body 0..7 (0 the Earth) at `tt` (days, TT; the
// series' own argument is TDB, within 2 ms of TT), AU, in the ICRS axes.
Vector heliocentric(int body, double tt) {
  return icrs(vsop87::heliocentric(body, tt));
}

// The IAU 2000B nutation in longitude and obliquity at `tt` (days, TT), radians,
// ERFA's eraNut00b, as the first two components of a vector.
Vector nutation(double tt) {
  double dpsi = 0, deps = 0;  // radians
  eraNut00b(tt, 0, &dpsi, &deps);
  return Vector{dpsi, deps, 0};
}

// The instant of node k of the segment of `length` days from `start`.
double node_instant(double start, double length, int k, int count) {
  return start + length * (chebyshev::node(k, count) + 1) / 2;
}

constexpr double days_per_millennium = 365250;  // VSOP87's unit of time

// The plan of body's series over segments of `length` days at `count` nodes
// (astro/cosine_series.h), one for the whole program, made by the first object
// that asks under a lock held only while looking up or making; null where the
// series are not taken (libnova then computes every place) or too fast for the
// segment.
std::shared_ptr<const cosine_series::Plan> series_plan(int body, double length, int count) {
  // The terms' coefficients are cut below 1e-15 radian or AU, against the
  // 1e-11 to which the summation reproduces libnova; thousands of them add up
  // to 1e-13.
  constexpr double negligible = 1e-15;
  struct Made {
    int body;
    double length;
    int count;
    std::shared_ptr<const cosine_series::Plan> plan;
  };
  static std::mutex mutex;
  static std::vector<Made> made;
  const std::lock_guard<std::mutex> lock(mutex);
  for (const Made& m : made) {
    if (m.body == body && m.length == length && m.count == count) {
      return m.plan;
    }
  }
  const std::vector<std::vector<cosine_series::Term>> series = vsop87::detail::series_terms(body);
  std::shared_ptr<const cosine_series::Plan> plan =
      series.empty()
          ? nullptr
          : cosine_series::make_plan(series, length / days_per_millennium, count, negligible);
  made.push_back({body, length, count, plan});
  return plan;
}

// A body's heliocentric position (AU, ICRS axes) from its VSOP87 series: at a
// segment's nodes all at once, the series' sums by astro/cosine_series.h made
// places as libnova makes them; at an instant alone, vsop87::heliocentric. Where
// the series are not taken, libnova at each node.
class HeliocentricSampler final : public detail::Sampler {
 public:
  HeliocentricSampler(int body, double length, int count) : body_(body) {
    if (auto plan = series_plan(body, length, count)) {
      sums_.emplace(std::move(plan));
    }
  }
  void at_nodes(double start, double length, int count, Vector* values) override {
    if (!sums_ || vsop87::detail::libnova_only()) {
      at_nodes_from_libnova(start, length, count, values);
      return;
    }
    // The segment's index on the grid from J2000, and its nodes' instants in
    // millennia as the sums take them.
    const auto index = static_cast<std::int64_t>(std::floor((start - j2000) / length + 0.5));
    std::array<double, chebyshev::max_nodes * cosine_series::max_series> sums{};
    sums_->at_nodes(index, sums.data());
    const double span = length / days_per_millennium;
    const double centre = (static_cast<double>(index) + 0.5) * span;
    const auto series = static_cast<std::size_t>(sums_->series_count());
    for (int k = 0; k < count; ++k) {
      const double t = centre + span / 2 * chebyshev::node(k, count);
      values[k] = icrs(
          vsop87::detail::place_from_sums(body_, sums.data() + static_cast<std::size_t>(k) * series,
                                          t, j2000 + t * days_per_millennium));
    }
  }
  Vector at(double tt) override { return heliocentric(body_, tt); }

 private:
  // libnova's places at the nodes. libnova takes an instant as a Julian day,
  // whose last bit (40 microseconds, in which Mercury moves 5e-11 radian) the
  // nodes' instants are not: each place is moved back to its node by the
  // motion over what the Julian day misses, the motion from the polynomial
  // through the places themselves.
  void at_nodes_from_libnova(double start, double length, int count, Vector* values) {
    std::array<double, chebyshev::max_nodes> missed{};  // days: the node's instant - its Julian day
    for (int k = 0; k < count; ++k) {
      const double offset = length * (chebyshev::node(k, count) + 1) / 2;
      const double julian_day = start + offset;
      // The rounding of start + offset, exactly (Knuth's two-sum).
      const double back = julian_day - start;
      missed[static_cast<std::size_t>(k)] = (start - (julian_day - back)) + (offset - back);
      values[k] = heliocentric(body_, julian_day);
    }
    chebyshev::Segment segment{};
    segment.start = start;
    segment.length = length;
    segment.count = count;
    segment.components = 3;
    std::array<std::array<double, chebyshev::max_components>, chebyshev::max_nodes> rows{};
    for (int k = 0; k < count; ++k) {
      for (std::size_t c = 0; c < 3; ++c) {
        rows[static_cast<std::size_t>(k)][c] = values[k][c];
      }
    }
    chebyshev::fit(chebyshev::basis(count), rows, segment);
    for (int k = 0; k < count; ++k) {
      Vector value{};
      Vector rate{};
      chebyshev::evaluate(segment, start + length * (chebyshev::node(k, count) + 1) / 2,
                          value.data(), rate.data());
      for (std::size_t c = 0; c < 3; ++c) {
        values[k][c] += rate[c] * missed[static_cast<std::size_t>(k)];
      }
    }
  }

  int body_;
  std::optional<cosine_series::NodeSums> sums_;
};

// The IAU 2000B nutation in longitude and obliquity (radians; the third
// component 0): at a segment's nodes all at once, its series (astro/nutation.h)
// summed by astro/cosine_series.h; at an instant alone, ERFA's eraNut00b.
class NutationSampler final : public detail::Sampler {
 public:
  NutationSampler(double length, int count) : sums_(plan(length, count)) {}
  void at_nodes(double start, double length, int count, Vector* values) override {
    const auto index = static_cast<std::int64_t>(std::floor((start - j2000) / length + 0.5));
    std::array<double, chebyshev::max_nodes * 4> sums{};  // psi_0, psi_1, eps_0, eps_1
    sums_.at_nodes(index, sums.data());
    const double span = length / days_per_century;
    const double centre = (static_cast<double>(index) + 0.5) * span;
    for (int k = 0; k < count; ++k) {
      const double centuries = centre + span / 2 * chebyshev::node(k, count);
      const double* at = sums.data() + 4 * k;
      values[k] = Vector{(at[0] + centuries * at[1]) + nutation::offset_in_longitude,
                         (at[2] + centuries * at[3]) + nutation::offset_in_obliquity, 0};
    }
  }
  Vector at(double tt) override { return nutation(tt); }

 private:
  static constexpr double days_per_century = 36525;
  // The terms are cut below 1e-18 radian; 77 of them add up to less than a
  // millionth of a microarcsecond.
  static std::shared_ptr<const cosine_series::Plan> plan(double length, int count) {
    return cosine_series::make_plan(nutation::iau2000b_series(), length / days_per_century, count,
                                    1e-18);
  }

  cosine_series::NodeSums sums_;
};

// The inner planets' pull on the Sun (astro/sun_velocity.h): at a segment's
// nodes, each planet on the ellipse of its state at the segment's centre; at an
// instant alone, each planet's own state.
class InnerPlanetsPullSampler final : public detail::Sampler {
 public:
  void at_nodes(double start, double length, int count, Vector* values) override {
    sun_velocity::inner_planets_pull_at_nodes(start, length, count, values);
  }
  Vector at(double tt) override { return sun_velocity::inner_planets_pull(tt); }
};

// A function sampled one instant at a time, at the nodes as anywhere.
class InstantSampler final : public detail::Sampler {
 public:
  explicit InstantSampler(Vector (*function)(double)) : function_(function) {}
  void at_nodes(double start, double length, int count, Vector* values) override {
    for (int k = 0; k < count; ++k) {
      values[k] = function_(node_instant(start, length, k, count));
    }
  }
  Vector at(double tt) override { return function_(tt); }

 private:
  Vector (*function_)(double);
};

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double norm(const Vector& a) {
  return std::sqrt(dot(a, a));
}

// The unit vector of right ascension `ra` and declination `dec` (degrees).
Vector direction(double ra, double dec) {
  double unit[3];
  eraS2c(ra * radians_per_degree, dec * radians_per_degree, unit);
  return Vector{unit[0], unit[1], unit[2]};
}

// The planetocentric latitude, degrees, of the point under the direction `toward`
// (from the planet) on a planet whose north pole points along `pole` (unit).
double latitude_under(const Vector& pole, const Vector& toward) {
  return std::asin(dot(pole, toward) / norm(toward)) / radians_per_degree;
}

// The poles of the two planets whose tilt enters their magnitude, ICRS, at J2000
// (Saturn's moves 0.04 degree a century, which changes its magnitude by less
// than 0.001): IAU Working Group on Cartographic Coordinates and Rotational
// Elements, Archinal et al. 2011, Celest. Mech. Dyn. Astr. 109, 101, table 1.
const Vector& saturn_pole() {
  static const Vector pole = direction(40.589, 83.537);
  return pole;
}
const Vector& uranus_pole() {
  static const Vector pole = direction(257.311, -15.175);
  return pole;
}

}  // namespace

bool covers(double julian_day_ut) {
  return julian_day_ut >= first_julian_day && julian_day_ut < last_julian_day + 1;
}

Spacing spacing(PlanetIndex planet) {
  // Chosen so the interpolated place keeps within 1 milliarcsecond of the direct
  // series at the planet's least distance from the Earth (the test holds it),
  // with the fewest series calls a day: Mercury's is the quickest motion, and
  // the Earth's carries the Moon's 27-day pull, so its track is the same short
  // one for every planet. Taking that pull out first (with ERFA's eraMoon98)
  // would leave 6e-9 AU of it in the interpolated Earth, under 1 mas only from
  // Jupiter outwards, and would cost 3 microseconds at every instant, three
  // times what the Earth's 18 nodes a month cost summed together
  // (astro/vsop87.h).
  // Summed together, a segment's nodes cost by groups of four pairs: Mercury's
  // 32 nodes over 64 days fill their four groups, a quarter less a day than 26
  // over 48, at 0.44 mas where those kept 0.32.
  switch (planet) {
    case 1:
      return {64, 32, 32, 18};
    case 2:
      return {64, 12, 32, 18};
    case 3:
      return {128, 18, 32, 18};
    case 4:
      return {128, 16, 32, 18};
    case 5:
      return {128, 20, 32, 18};
    case 6:
      return {256, 30, 32, 18};
    default:
      return {256, 22, 32, 18};
  }
}

namespace detail {

Track::Track(std::unique_ptr<Sampler> sampler, double length, int count, Series series)
    : sampler_(std::move(sampler)),
      length_(length),
      count_(count),
      series_(series),
      basis_(chebyshev::basis(count)) {}

const chebyshev::Segment& Track::segment_for(double tt) {
  const double start = j2000 + std::floor((tt - j2000) / length_) * length_;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (filled_[i] && segments_[i].start == start) {
      return segments_[i];
    }
  }
  const auto slot = static_cast<std::size_t>(1 - newest_);
  chebyshev::Segment& segment = segments_[slot];
  segment.start = start;
  segment.length = length_;
  segment.count = count_;
  segment.components = 3;
  std::array<Vector, chebyshev::max_nodes> at_nodes{};
  sampler_->at_nodes(start, length_, count_, at_nodes.data());
  std::array<std::array<double, chebyshev::max_components>, chebyshev::max_nodes> values{};
  for (int k = 0; k < count_; ++k) {
    const Vector& v = at_nodes[static_cast<std::size_t>(k)];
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

void Track::at(double tt, Vector& value, Vector* rate) {
  if (series_ == Series::direct) {
    value = sampler_->at(tt);
    if (rate != nullptr) {
      constexpr double step = 0.05;  // days; the central difference errs by 1e-9 AU/day
      const Vector before = sampler_->at(tt - step);
      const Vector after = sampler_->at(tt + step);
      for (std::size_t c = 0; c < 3; ++c) {
        (*rate)[c] = (after[c] - before[c]) / (2 * step);
      }
    }
    return;
  }
  chebyshev::evaluate(segment_for(tt), tt, value.data(), rate != nullptr ? rate->data() : nullptr);
}

}  // namespace detail

Ephemeris::Ephemeris(PlanetIndex planet, Series series)
    : planet_index_(planet),
      planet_(std::make_unique<HeliocentricSampler>(planet, spacing(planet).planet_days,
                                                    spacing(planet).planet_nodes),
              spacing(planet).planet_days, spacing(planet).planet_nodes, series),
      earth_(std::make_unique<HeliocentricSampler>(0, spacing(planet).earth_days,
                                                   spacing(planet).earth_nodes),
             spacing(planet).earth_days, spacing(planet).earth_nodes, series),
      inner_planets_pull_(std::make_unique<InnerPlanetsPullSampler>(), 512, 32, series),
      giant_planets_pull_(std::make_unique<InstantSampler>(sun_velocity::giant_planets_pull), 4096,
                          16, series),
      nutation_(std::make_unique<NutationSampler>(40, 32), 40, 32, series) {}

ApparentPlace Ephemeris::place(double julian_day_ut) {
  const double year = decimal_year(julian_day_ut);
  const double tt = julian_day_ut + delta_t_seconds(year) / seconds_per_day;

  Vector earth{};       // AU, heliocentric, ICRS axes
  Vector earth_rate{};  // AU/day
  earth_.at(tt, earth, &earth_rate);
  // The Sun's barycentric velocity, AU/day: minus the planets' pull.
  Vector sun_velocity{};
  Vector giant_pull{};
  inner_planets_pull_.at(tt, sun_velocity, nullptr);
  giant_planets_pull_.at(tt, giant_pull, nullptr);
  for (std::size_t c = 0; c < 3; ++c) {
    sun_velocity[c] = -(sun_velocity[c] + giant_pull[c]);
  }

  // Light time: the planet where it was when the light left it; the Sun moved
  // by its barycentric velocity meanwhile, so planet - Earth is barycentric.
  Vector planet{};      // AU, heliocentric at tt - tau
  Vector geocentric{};  // AU, Earth at tt to planet at tt - tau
  double tau = 0;       // days
  constexpr int most_iterations = 10;
  constexpr double tolerance = 1e-12;  // days
  for (int i = 0; i < most_iterations; ++i) {
    planet_.at(tt - tau, planet, nullptr);
    for (std::size_t c = 0; c < 3; ++c) {
      geocentric[c] = planet[c] - earth[c] - sun_velocity[c] * tau;
    }
    const double next = norm(geocentric) / ERFA_DC;
    const bool settled = std::abs(next - tau) < tolerance;
    tau = next;
    if (settled) {
      break;
    }
  }
  const double distance = norm(geocentric);  // AU
  const double sun_distance = norm(earth);   // AU, Sun to Earth

  double p[3] = {geocentric[0] / distance, geocentric[1] / distance, geocentric[2] / distance};
  const double planet_distance = norm(planet);
  double q[3] = {planet[0] / planet_distance, planet[1] / planet_distance,
                 planet[2] / planet_distance};
  double e[3] = {earth[0] / sun_distance, earth[1] / sun_distance, earth[2] / sun_distance};
  constexpr double deflection_limiter = 1e-9;  // ERFA's for the Sun
  double deflected[3];
  eraLd(1.0, p, q, e, sun_distance, deflection_limiter, deflected);

  double v[3];  // the Earth's barycentric velocity, in units of c
  for (int c = 0; c < 3; ++c) {
    v[c] = (earth_rate[static_cast<std::size_t>(c)] + sun_velocity[static_cast<std::size_t>(c)]) /
           ERFA_DC;
  }
  const double bm1 = std::sqrt(1 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  double aberrated[3];
  eraAb(deflected, v, sun_distance, bm1, aberrated);

  Vector nutation_angles{};  // radians: in longitude, in obliquity
  nutation_.at(tt, nutation_angles, nullptr);
  const double dpsi = nutation_angles[0];
  const double deps = nutation_angles[1];
  // eraPn06's matrix from GCRS to the true equator and equinox of date, as it
  // forms it: the Fukushima-Williams angles of IAU 2006 with the nutation added.
  double gamb = 0, phib = 0, psib = 0, epsa = 0;  // radians
  eraPfw06(tt, 0, &gamb, &phib, &psib, &epsa);
  double rbpn[3][3];
  eraFw2m(gamb, phib, psib + dpsi, epsa + deps, rbpn);
  double of_date[3];
  eraRxp(rbpn, aberrated, of_date);
  double ra = 0, dec = 0;  // radians
  eraC2s(of_date, &ra, &dec);

  // The phase angle between the Sun and the Earth seen from the planet.
  const double cosine = dot(planet, geocentric) / (planet_distance * distance);
  const double phase = std::acos(std::fmax(-1.0, std::fmin(1.0, cosine))) / radians_per_degree;

  Illumination sight{planet_distance, distance, phase, 0, 0, year};
  if (planet_index_ == 5 || planet_index_ == 6) {
    const Vector& pole = planet_index_ == 5 ? saturn_pole() : uranus_pole();
    sight.sun_latitude = latitude_under(pole, Vector{-planet[0], -planet[1], -planet[2]});
    sight.earth_latitude =
        latitude_under(pole, Vector{-geocentric[0], -geocentric[1], -geocentric[2]});
  }

  constexpr double hours_per_radian = 12 / M_PI;
  return ApparentPlace{
      eraAnp(ra) * hours_per_radian,
      dec / radians_per_degree,
      phase,
      visual_magnitude(planet_index_, sight),
      distance,
  };
}

}  // namespace astro::precise

// SPDX-License-Identifier: MIT
#include "astro/precise_tracks.h"

#include <erfa.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "astro/cosine_series.h"
#include "astro/nutation.h"
#include "astro/sun_velocity.h"
#include "astro/vsop87.h"
#include "astro/vsop87_series.h"

namespace astro::precise::detail {

namespace {

constexpr double j2000 = 2451545.0;  // days, TT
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

// The segment from `start` of a grid of `length` days from J2000: its index.
std::int64_t segment_index(double start, double length) {
  return static_cast<std::int64_t>(std::floor((start - j2000) / length + 0.5));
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
class HeliocentricSampler final : public Sampler {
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
    const std::int64_t index = segment_index(start, length);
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
class NutationSampler final : public Sampler {
 public:
  NutationSampler(double length, int count) : sums_(plan(length, count)) {}
  void at_nodes(double start, double length, int count, Vector* values) override {
    const std::int64_t index = segment_index(start, length);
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

// A function sampled one instant at a time, at the nodes as anywhere.
class InstantSampler final : public Sampler {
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

// The Sun's barycentric velocity, minus the planets' pull: at the nodes, the
// inner planets on the ellipses of their states at the segment's centre and the
// giants' pull from its own longer track; at an instant, both pulls there.
class SunVelocitySampler final : public Sampler {
 public:
  explicit SunVelocitySampler(Series series)
      : giant_planets_pull_(std::make_unique<InstantSampler>(sun_velocity::giant_planets_pull),
                            giant_length, giant_count, series) {}
  void at_nodes(double start, double length, int count, Vector* values) override {
    sun_velocity::inner_planets_pull_at_nodes(start, length, count, values);
    for (int k = 0; k < count; ++k) {
      Vector giant{};
      giant_planets_pull_.at(node_instant(start, length, k, count), giant, nullptr);
      for (std::size_t c = 0; c < 3; ++c) {
        values[k][c] = -(values[k][c] + giant[c]);
      }
    }
  }
  Vector at(double tt) override {
    const Vector inner = sun_velocity::inner_planets_pull(tt);
    const Vector giant = sun_velocity::giant_planets_pull(tt);
    return Vector{-(inner[0] + giant[0]), -(inner[1] + giant[1]), -(inner[2] + giant[2])};
  }

 private:
  // The giants' pull changes over Jupiter's 12 years and faster terms of
  // theirs: 16 nodes over 4096 days keep within 1e-10 AU/day of eraPlan94.
  static constexpr double giant_length = 4096;  // days
  static constexpr int giant_count = 16;
  Track giant_planets_pull_;
};

}  // namespace

Vector heliocentric(int body, double tt) {
  return icrs(vsop87::heliocentric(body, tt));
}

std::unique_ptr<Sampler> heliocentric_sampler(int body, double length, int count) {
  return std::make_unique<HeliocentricSampler>(body, length, count);
}

std::unique_ptr<Sampler> sun_velocity_sampler(Series series) {
  return std::make_unique<SunVelocitySampler>(series);
}

std::unique_ptr<Sampler> nutation_sampler(double length, int count) {
  return std::make_unique<NutationSampler>(length, count);
}

Track::Track(std::unique_ptr<Sampler> sampler, double length, int count, Series series,
             int components)
    : sampler_(std::move(sampler)),
      length_(length),
      count_(count),
      series_(series),
      components_(components),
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
  segment.components = components_;
  std::array<Vector, chebyshev::max_nodes> at_nodes{};
  sampler_->at_nodes(start, length_, count_, at_nodes.data());
  std::array<std::array<double, chebyshev::max_components>, chebyshev::max_nodes> values{};
  for (int k = 0; k < count_; ++k) {
    const Vector& v = at_nodes[static_cast<std::size_t>(k)];
    auto& row = values[static_cast<std::size_t>(k)];
    for (int c = 0; c < components_; ++c) {
      row[static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c)];
    }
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
  value = Vector{};
  if (rate != nullptr) {
    *rate = Vector{};
  }
  chebyshev::evaluate(segment_for(tt), tt, value.data(), rate != nullptr ? rate->data() : nullptr);
}

}  // namespace astro::precise::detail

// SPDX-License-Identifier: MIT
#include "astro/place_track.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace astro {

namespace {

constexpr double grid_origin = 2451545.0;  // J2000, days

}  // namespace

PlaceTrack::PlaceTrack(VectorSource source, TrackSpacing spacing, double first, double last)
    : source_(std::move(source)),
      spacing_(spacing),
      basis_(chebyshev::basis(spacing.nodes)),
      first_(first),
      last_(last) {}

const chebyshev::Segment& PlaceTrack::segment_for(double julian_day) {
  const double length = spacing_.segment_days;
  double start = grid_origin + std::floor((julian_day - grid_origin) / length) * length;
  // Moved inside the span, the last end first, so that a span shorter than a
  // segment still starts at its first instant.
  if (start + length > last_) start = last_ - length;
  if (start < first_) start = first_;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (filled_[i] && segments_[i].start == start) return segments_[i];
  }
  const auto slot = static_cast<std::size_t>(1 - newest_);
  chebyshev::Segment& segment = segments_[slot];
  segment.start = start;
  segment.length = length;
  segment.count = spacing_.nodes;
  segment.components = 3;
  std::array<std::array<double, chebyshev::max_components>, chebyshev::max_nodes> values{};
  for (int k = 0; k < spacing_.nodes; ++k) {
    const double t = start + length * (chebyshev::node(k, spacing_.nodes) + 1) / 2;
    const std::array<double, 3> v = source_(std::fmin(std::fmax(t, first_), last_));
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

void PlaceTrack::at(double julian_day, std::array<double, 3>& value, std::array<double, 3>* rate) {
  // chebyshev::evaluate's recurrences, written out for three components: the
  // search asks this a score of times a day.
  const chebyshev::Segment& segment = segment_for(julian_day);
  const double x = 2 * (julian_day - segment.start) / segment.length - 1;
  double v0 = segment.coefficients[0][0];
  double v1 = segment.coefficients[0][1];
  double v2 = segment.coefficients[0][2];
  double r0 = 0, r1 = 0, r2 = 0;
  double t_previous = 1, t_current = x;  // T_0, T_1
  double d_previous = 0, d_current = 1;  // T'_0, T'_1
  for (int j = 1; j < segment.count; ++j) {
    const auto& row = segment.coefficients[static_cast<std::size_t>(j)];
    v0 += row[0] * t_current;
    v1 += row[1] * t_current;
    v2 += row[2] * t_current;
    r0 += row[0] * d_current;
    r1 += row[1] * d_current;
    r2 += row[2] * d_current;
    const double t_next = 2 * x * t_current - t_previous;
    const double d_next = 2 * t_current + 2 * x * d_current - d_previous;
    t_previous = t_current;
    t_current = t_next;
    d_previous = d_current;
    d_current = d_next;
  }
  value = {v0, v1, v2};
  if (rate != nullptr) {
    const double dx_dt = 2 / segment.length;  // per day
    *rate = {r0 * dx_dt, r1 * dx_dt, r2 * dx_dt};
  }
}

}  // namespace astro

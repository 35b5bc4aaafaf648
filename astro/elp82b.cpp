// SPDX-License-Identifier: MIT
#include "astro/elp82b.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "astro/chebyshev.h"
#include "astro/elp82b_place.h"

namespace astro::elp82b {

std::size_t kept(std::span<const MainTerm> terms, int coordinate, double truncation) {
  return detail::kept_main(terms, coordinate, truncation);
}

std::size_t kept(std::span<const Term> terms, int coordinate, double truncation) {
  return detail::kept_others(terms, coordinate, truncation);
}

std::array<double, 3> geocentric(double tt, double truncation) {
  return detail::geocentric_from(tables, tt, truncation);
}

// What summing the series over segments of one length and node count needs,
// made once for each (truncation, length, count) and shared by the threads:
// how many terms of the main problem the truncation keeps, and the plan of
// the other series' sums over a segment.
class SegmentPlan {
 public:
  SegmentPlan(double truncation, double length, int count)
      : truncation_(truncation), length_(length), count_(count) {
    for (int c = 0; c < 3; ++c) {
      const auto coordinate = static_cast<std::size_t>(c);
      main_counts_[coordinate] = kept(tables.main[coordinate], c, truncation);
    }
    // The other series as cosine series in days from J2000: sin x = cos(x - pi / 2).
    std::vector<std::vector<cosine_series::Term>> series;
    for (int c = 0; c < 3; ++c) {
      const auto coordinate = static_cast<std::size_t>(c);
      for (const std::span<const Term> terms : tables.others[coordinate]) {
        std::vector<cosine_series::Term> cosines;
        const std::size_t count_kept = kept(terms, c, truncation);
        for (std::size_t j = 0; j < count_kept; ++j) {
          cosines.push_back({terms[j].amplitude, terms[j].phase - M_PI / 2,
                             terms[j].frequency / detail::days_per_century});
        }
        series.push_back(std::move(cosines));
      }
    }
    // Under 2 mm of the Moon's motion in any coefficient, 1e-7 km in distance.
    constexpr double negligible = 1e-7;  // arcseconds, km
    others_ = cosine_series::make_plan(series, length, count, negligible);
  }

  bool same(double truncation, double length, int count) const {
    return truncation == truncation_ && length == length_ && count == count_;
  }
  const std::shared_ptr<const cosine_series::Plan>& others() const { return others_; }
  double length() const { return length_; }
  int count() const { return count_; }
  std::size_t main_count(std::size_t coordinate) const { return main_counts_[coordinate]; }

 private:
  double truncation_;
  double length_;
  int count_;
  std::array<std::size_t, 3> main_counts_{};
  std::shared_ptr<const cosine_series::Plan> others_;
};

namespace {

std::shared_ptr<const SegmentPlan> plan_for(double truncation, double length, int count) {
  static std::mutex lock;
  static std::vector<std::shared_ptr<const SegmentPlan>> plans;
  const std::lock_guard<std::mutex> hold(lock);
  for (const auto& plan : plans) {
    if (plan->same(truncation, length, count)) return plan;
  }
  plans.push_back(std::make_shared<const SegmentPlan>(truncation, length, count));
  return plans.back();
}

}  // namespace

SegmentSums::SegmentSums(double truncation, double length, int count)
    : plan_(plan_for(truncation, length, count)), others_(plan_->others()) {}

SegmentSums::~SegmentSums() = default;
SegmentSums::SegmentSums(SegmentSums&&) noexcept = default;
SegmentSums& SegmentSums::operator=(SegmentSums&&) noexcept = default;

void SegmentSums::at_nodes(std::int64_t index, std::array<double, 3>* positions) {
  const int count = plan_->count();
  const double length = plan_->length();
  constexpr int series = 9;  // [coordinate * 3 + power]
  std::array<double, chebyshev::max_nodes * series> others{};
  others_.at_nodes(index, others.data());

  std::size_t main_total = 0;
  for (std::size_t c = 0; c < 3; ++c) main_total += plan_->main_count(c);
  // The main problem's angles at a node, then their cosines and sines.
  thread_local std::vector<double> angles;
  thread_local std::vector<double> phases;
  angles.resize(main_total);
  phases.resize(2 * main_total);
  const auto phase = cosine_series::detail::vector_kernels_available()
                         ? cosine_series::detail::phase_vector
                         : cosine_series::detail::phase;

  const double centre = (static_cast<double>(index) + 0.5) * length;  // days from J2000
  for (int k = 0; k < count; ++k) {
    const double days = centre + length / 2 * chebyshev::node(k, count);
    std::array<double, 5> t{};
    t[0] = 1.0;
    t[1] = days / detail::days_per_century;
    t[2] = t[1] * t[1];
    t[3] = t[2] * t[1];
    t[4] = t[3] * t[1];
    const std::array<double, 4> arguments = detail::delaunay_arguments(t);
    std::size_t at = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::span<const MainTerm> main = tables.main[c];
      for (std::size_t j = 0; j < plan_->main_count(c); ++j) {
        const auto& m = main[j].multipliers;
        angles[at++] =
            m[0] * arguments[0] + m[1] * arguments[1] + m[2] * arguments[2] + m[3] * arguments[3];
      }
    }
    phase(angles.data(), main_total, phases.data());
    std::array<double, 3> sums{};
    at = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::span<const MainTerm> main = tables.main[c];
      // Sines in longitude and latitude, cosines in distance.
      const std::size_t which = c == static_cast<std::size_t>(distance) ? 0 : 1;
      double sum = 0;
      for (std::size_t j = 0; j < plan_->main_count(c); ++j, ++at) {
        sum += main[j].amplitude * phases[2 * at + which];
      }
      const double* row = others.data() + static_cast<std::size_t>(k) * series + c * 3;
      sums[c] = sum + row[0] + row[1] * t[1] + row[2] * t[2];
    }
    positions[k] = detail::position_from_sums(t, sums[0], sums[1], sums[2]);
  }
}

}  // namespace astro::elp82b

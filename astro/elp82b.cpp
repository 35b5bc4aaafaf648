// SPDX-License-Identifier: MIT
#include "astro/elp82b.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "astro/chebyshev.h"
#include "astro/elp82b_kernels.h"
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

using detail::most_multiple;
using detail::PackedTerm;

// What summing the series over segments of one length and node count needs,
// made once for each (truncation, length, count) and shared by the threads:
// the terms of the main problem the truncation keeps, and the plan of the
// other series' sums over a segment.
class SegmentPlan {
 public:
  SegmentPlan(double truncation, double length, int count)
      : truncation_(truncation), length_(length), count_(count) {
    for (int c = 0; c < 3; ++c) {
      const auto coordinate = static_cast<std::size_t>(c);
      const std::span<const MainTerm> main = tables.main[coordinate];
      const std::size_t count_kept = kept(main, c, truncation);
      for (std::size_t j = 0; j < count_kept; ++j) {
        PackedTerm packed{{}, main[j].amplitude};
        for (std::size_t i = 0; i < 4; ++i) {
          const int m = main[j].multipliers[i];
          if (std::abs(m) > most_multiple) std::abort();  // tables this program cannot sum
          packed.at[i] = static_cast<std::uint8_t>(m + most_multiple);
        }
        main_[coordinate].push_back(packed);
      }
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
  const std::vector<PackedTerm>& main(std::size_t coordinate) const { return main_[coordinate]; }

 private:
  double truncation_;
  double length_;
  int count_;
  std::array<std::vector<PackedTerm>, 3> main_;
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

// The powers of the Delaunay arguments at every node of a segment, in blocks
// of eight nodes (detail::PowerBlock): the cosines and sines of X from the C
// library, the powers by multiplication (within a few units of 1e-16 of
// e^(i n X) at n = 10), the negative ones conjugate. Nodes past the count are
// left 0.
struct Powers {
  static constexpr std::size_t lanes = detail::block_lanes;
  static constexpr std::size_t blocks = chebyshev::max_nodes / lanes;
  using Block = detail::PowerBlock;
  std::array<Block, blocks> block;
};

namespace {

void powers_at_node(const std::array<double, 4>& arguments, std::size_t k, Powers& e) {
  Powers::Block& block = e.block[k / Powers::lanes];
  const std::size_t lane = k % Powers::lanes;
  for (std::size_t j = 0; j < 4; ++j) {
    auto& c = block.cosine[j];
    auto& s = block.sine[j];
    constexpr auto zero = static_cast<std::size_t>(most_multiple);
    c[zero][lane] = 1;
    s[zero][lane] = 0;
    const double c1 = std::cos(arguments[j]);
    const double s1 = std::sin(arguments[j]);
    for (std::size_t n = 1; n <= zero; ++n) {
      c[zero + n][lane] = c[zero + n - 1][lane] * c1 - s[zero + n - 1][lane] * s1;
      s[zero + n][lane] = s[zero + n - 1][lane] * c1 + c[zero + n - 1][lane] * s1;
      c[zero - n][lane] = c[zero + n][lane];
      s[zero - n][lane] = -s[zero + n][lane];
    }
  }
}

template <bool Sine>
void sums_with(const PackedTerm* terms, std::size_t count, const detail::PowerBlock& e,
               double* sums) {
  constexpr std::size_t lanes = detail::block_lanes;
  for (std::size_t k = 0; k < lanes; ++k) sums[k] = 0;
  for (std::size_t j = 0; j < count; ++j) {
    const PackedTerm& term = terms[j];
    const double* c0 = e.cosine[0][term.at[0]].data();
    const double* s0 = e.sine[0][term.at[0]].data();
    const double* c1 = e.cosine[1][term.at[1]].data();
    const double* s1 = e.sine[1][term.at[1]].data();
    const double* c2 = e.cosine[2][term.at[2]].data();
    const double* s2 = e.sine[2][term.at[2]].data();
    const double* c3 = e.cosine[3][term.at[3]].data();
    const double* s3 = e.sine[3][term.at[3]].data();
    const double amplitude = term.amplitude;
    for (std::size_t k = 0; k < lanes; ++k) {
      const double ca = c0[k] * c1[k] - s0[k] * s1[k];
      const double sa = s0[k] * c1[k] + c0[k] * s1[k];
      const double cb = c2[k] * c3[k] - s2[k] * s3[k];
      const double sb = s2[k] * c3[k] + c2[k] * s3[k];
      sums[k] += amplitude * (Sine ? sa * cb + ca * sb : ca * cb - sa * sb);
    }
  }
}

}  // namespace

namespace detail {

void main_sums(bool sine, const PackedTerm* terms, std::size_t count, const PowerBlock& powers,
               double* sums) {
  if (sine) {
    sums_with<true>(terms, count, powers, sums);
  } else {
    sums_with<false>(terms, count, powers, sums);
  }
}

}  // namespace detail

SegmentSums::SegmentSums(double truncation, double length, int count)
    : plan_(plan_for(truncation, length, count)), others_(plan_->others()) {}

SegmentSums::~SegmentSums() = default;
SegmentSums::SegmentSums(SegmentSums&&) noexcept = default;
SegmentSums& SegmentSums::operator=(SegmentSums&&) noexcept = default;

void SegmentSums::at_nodes(std::int64_t index, std::array<double, 3>* positions) {
  const auto count = static_cast<std::size_t>(plan_->count());
  const double length = plan_->length();
  constexpr std::size_t series = 9;  // [coordinate * 3 + power]
  std::array<double, chebyshev::max_nodes * series> others{};
  others_.at_nodes(index, others.data());

  const double centre = (static_cast<double>(index) + 0.5) * length;  // days from J2000
  std::array<std::array<double, 5>, chebyshev::max_nodes> t{};
  if (powers_ == nullptr) powers_ = std::make_unique<Powers>();  // zero: no node past the count
  Powers& e = *powers_;
  for (std::size_t k = 0; k < count; ++k) {
    const double days =
        centre + length / 2 * chebyshev::node(static_cast<int>(k), static_cast<int>(count));
    auto& p = t[k];
    p[0] = 1.0;
    p[1] = days / detail::days_per_century;
    p[2] = p[1] * p[1];
    p[3] = p[2] * p[1];
    p[4] = p[3] * p[1];
    powers_at_node(detail::delaunay_arguments(p), k, e);
  }
  std::array<std::array<double, chebyshev::max_nodes>, 3> main{};
  const std::size_t blocks = (count + Powers::lanes - 1) / Powers::lanes;
  const auto sum = cosine_series::detail::vector_kernels_available() ? detail::main_sums_vector
                                                                     : detail::main_sums;
  for (std::size_t b = 0; b < blocks; ++b) {
    const Powers::Block& block = e.block[b];
    for (std::size_t c = 0; c < 3; ++c) {
      // Sines in longitude and latitude, cosines in distance.
      const std::vector<PackedTerm>& terms = plan_->main(c);
      sum(c != static_cast<std::size_t>(distance), terms.data(), terms.size(), block,
          main[c].data() + b * Powers::lanes);
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    std::array<double, 3> sums{};
    for (std::size_t c = 0; c < 3; ++c) {
      const double* row = others.data() + k * series + c * 3;
      sums[c] = main[c][k] + row[0] + row[1] * t[k][1] + row[2] * t[k][2];
    }
    positions[k] = detail::position_from_sums(t[k], sums[0], sums[1], sums[2]);
  }
}

}  // namespace astro::elp82b

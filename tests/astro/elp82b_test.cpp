// SPDX-License-Identifier: MIT
#include "astro/elp82b.h"

#include <gtest/gtest.h>
#include <libnova/lunar.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "astro/chebyshev.h"
#include "astro/cosine_series.h"
#include "astro/elp82b_kernels.h"

namespace {

using Vector = std::array<double, 3>;

constexpr double j2000 = 2451545.0;

double norm(const Vector& a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}
double distance_between(const Vector& a, const Vector& b) {
  return norm(Vector{a[0] - b[0], a[1] - b[1], a[2] - b[2]});
}

// The same sums as libnova's, at instants the build's check does not take (it
// takes whole steps of 1826.2137 days from 1000 January 1), each truncation
// selecting the same terms: one term more or less would be metres off.
TEST(Elp82bSums, GiveLibnovasPositionsAtEveryTruncation) {
  const std::vector<double> instants = {2086400.123, 2200000.75, 2415020.3, 2444239.5,
                                        2451545.0,   2460000.9,  2500000.6, 2816700.25};
  for (const double truncation : {0.0, 1e-8, 3e-8, 1e-6}) {
    for (const double tt : instants) {
      ln_rect_posn theirs{};
      ln_get_lunar_geo_posn(tt, &theirs, truncation);
      const Vector own = astro::elp82b::geocentric(tt, truncation);
      const Vector libnova{theirs.X, theirs.Y, theirs.Z};
      // 1e-10 of the distance: 4 cm (they agree to 1.5e-11).
      EXPECT_LT(distance_between(own, libnova), 1e-10 * norm(libnova))
          << tt << " at truncation " << truncation;
    }
  }
}

// 0 keeps every term but the few whose amplitude the tables give as 0 (libnova
// leaves them out too; the main problem's corrections would give them a few
// microarcseconds).
TEST(Elp82bSums, TruncationKeepsTheLargestTermsAndZeroAllOfSomeSize) {
  const auto& main = astro::elp82b::tables.main[astro::elp82b::longitude];
  const std::size_t all = astro::elp82b::kept(main, astro::elp82b::longitude, 0.0);
  const std::size_t some = astro::elp82b::kept(main, astro::elp82b::longitude, 3e-8);
  ASSERT_LT(all, main.size());
  EXPECT_GT(main[all - 1].size, 0.0);
  EXPECT_EQ(main[all].size, 0.0);
  EXPECT_EQ(main.back().size, 0.0);
  ASSERT_GT(some, 0u);
  ASSERT_LT(some, all);
  // 3e-8 radian is 0.0061879": the last kept term is above it, the first left out not.
  EXPECT_GT(main[some - 1].size, 3e-8 * 648000 / M_PI);
  EXPECT_LE(main[some].size, 3e-8 * 648000 / M_PI);
  // In distance, 3e-8 of the series' distance scale, 384747.98 km: 0.0115 km.
  const auto& distance = astro::elp82b::tables.others[astro::elp82b::distance][0];
  const std::size_t kept = astro::elp82b::kept(distance, astro::elp82b::distance, 3e-8);
  ASSERT_GT(kept, 0u);
  EXPECT_GT(std::abs(distance[kept - 1].amplitude), 3e-8 * 384747.9806743165);
  EXPECT_LE(std::abs(distance[kept].amplitude), 3e-8 * 384747.9806743165);
}

// The sums of a segment's nodes at once against the sum at each node, at the
// start, the middle and the end of the theory's years, where the powers of t
// weigh most: within 5 cm (2.3 cm, from the terms cut from the Chebyshev
// coefficients they reach with under 1e-7" or km; 0.0001 mas at the Moon).
TEST(Elp82bSegments, NodesAtOnceGiveTheSumAtEachNode) {
  constexpr double length = 32;
  constexpr int count = 32;
  astro::elp82b::SegmentSums sums(3e-8, length, count);
  double worst = 0;
  for (const std::int64_t index : {std::int64_t{-11414}, std::int64_t{-1}, std::int64_t{0},
                                   std::int64_t{100}, std::int64_t{11400}}) {
    std::array<Vector, count> positions{};
    sums.at_nodes(index, positions.data());
    for (int k = 0; k < count; ++k) {
      const double tt = j2000 + (static_cast<double>(index) + 0.5) * length +
                        length / 2 * astro::chebyshev::node(k, count);
      const Vector direct = astro::elp82b::geocentric(tt, 3e-8);
      const double off = distance_between(positions[static_cast<std::size_t>(k)], direct);
      worst = std::fmax(worst, off);
      EXPECT_LT(off, 5e-5) << "segment " << index << ", node " << k;
    }
  }
  RecordProperty("worst_km", std::to_string(worst));
}

// A segment's sums do not depend on which segments were asked before.
TEST(Elp82bSegments, SameSegmentGivesTheSameNodesWhicheverCameBefore) {
  astro::elp82b::SegmentSums fresh(3e-8, 32, 32);
  astro::elp82b::SegmentSums used(3e-8, 32, 32);
  std::array<Vector, 32> scratch{};
  for (const std::int64_t index : {5, 900, -70, 6}) used.at_nodes(index, scratch.data());
  std::array<Vector, 32> alone{}, after{};
  fresh.at_nodes(7, alone.data());
  used.at_nodes(7, after.data());
  EXPECT_EQ(alone, after);
}

// The main problem's kernel four nodes at a time (AVX2) gives the scalar
// kernel's sums bit for bit, in sines and in cosines, over a block of powers
// of arguments that make every multiple differ.
TEST(Elp82bKernels, VectorSumsAreTheScalarSumsBitForBit) {
  if (!astro::cosine_series::detail::vector_kernels_available()) {
    GTEST_SKIP() << "no AVX2 here";
  }
  using astro::elp82b::detail::block_lanes;
  using astro::elp82b::detail::most_multiple;
  using astro::elp82b::detail::multiples;
  astro::elp82b::detail::PowerBlock powers{};
  for (std::size_t j = 0; j < 4; ++j) {
    for (std::size_t lane = 0; lane < block_lanes; ++lane) {
      const double x = 0.37 + 1.13 * static_cast<double>(j) + 0.71 * static_cast<double>(lane);
      for (int n = -most_multiple; n <= most_multiple; ++n) {
        const auto at = static_cast<std::size_t>(n + most_multiple);
        powers.cosine[j][at][lane] = std::cos(n * x);
        powers.sine[j][at][lane] = std::sin(n * x);
      }
    }
  }
  std::vector<astro::elp82b::detail::PackedTerm> terms;
  for (int i = 0; i < 97; ++i) {
    terms.push_back({{static_cast<std::uint8_t>((7 * i) % multiples),
                      static_cast<std::uint8_t>((3 * i + 5) % multiples),
                      static_cast<std::uint8_t>((11 * i + 2) % multiples),
                      static_cast<std::uint8_t>((13 * i + 9) % multiples)},
                     1000.0 / (i + 1) - 3.0 * i});
  }
  for (const bool sine : {true, false}) {
    std::array<double, block_lanes> scalar{}, vector{};
    astro::elp82b::detail::main_sums(sine, terms.data(), terms.size(), powers, scalar.data());
    astro::elp82b::detail::main_sums_vector(sine, terms.data(), terms.size(), powers,
                                            vector.data());
    EXPECT_EQ(scalar, vector) << (sine ? "sines" : "cosines");
  }
}

}  // namespace

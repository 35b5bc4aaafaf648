// SPDX-License-Identifier: MIT
#include "astro/cosine_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using astro::cosine_series::NodeSums;
using astro::cosine_series::Term;

// J_n(w) against mpmath's besselj at 40 digits (mpmath 1.3), at arguments from
// nearly zero to beyond the orders asked: each value within its tolerance.
struct BesselValue {
  double w;
  int n;
  double value;
  double tolerance;
};

TEST(Bessel, OrdersAndArgumentsWithinTheirTolerance) {
  const std::vector<BesselValue> table = {
      {1e-9, 0, 0.99999999999999999975, 4e-16},
      {1e-9, 1, 4.9999999999999999994e-10, 4e-16},
      {1e-9, 2, 1.2499999999999999999e-19, 4e-16},
      {1e-9, 5, 2.6041666666666666666e-49, 4e-16},
      {1e-9, 17, 2.1449716601146856408e-173, 4e-16},
      {1e-9, 40, 0, 4e-16},
      {1e-9, 127, 0, 4e-16},
      {0.3, 0, 0.97762624653829608757, 4e-16},
      {0.3, 1, 0.14831881627310400774, 4e-16},
      {0.3, 2, 0.01116586194906396404, 4e-16},
      {0.3, 5, 6.3044326337710722806e-7, 4e-16},
      {0.3, 17, 2.766559422713780778e-29, 4e-16},
      {0.3, 40, 1.3544624208790590931e-81, 4e-16},
      {0.3, 127, 0, 4e-16},
      {2.29, 0, 0.06094740908245955693, 4e-16},
      {2.29, 1, 0.54164638141165536246, 4e-16},
      {2.29, 2, 0.41210619913732678583, 4e-16},
      {2.29, 5, 0.01313449442807336958, 4e-16},
      {2.29, 17, 2.6117530793373448596e-14, 4e-16},
      {2.29, 40, 2.6710499618608731401e-46, 4e-16},
      {2.29, 127, 9.6582467586459372094e-207, 4e-16},
      {11, 0, -0.17119030040719608835, 4e-16},
      {11, 1, -0.17678529895672150114, 4e-16},
      {11, 2, 0.13904751877870126996, 4e-16},
      {11, 5, -0.23828585178317878705, 4e-16},
      {11, 17, 0.0018564321199507127334, 4e-16},
      {11, 40, 2.3963873019971150059e-19, 4e-16},
      {11, 127, 2.782154206614736334e-120, 4e-16},
      {30, 0, -0.086367983581040211336, 4e-16},
      {30, 1, -0.11875106261662293652, 4e-16},
      {30, 2, 0.078451246073265348901, 4e-16},
      {30, 5, -0.14324029551207707699, 4e-16},
      {30, 17, 0.061244320372209438152, 4e-16},
      {30, 40, 0.00036120236088965853089, 4e-16},
      {30, 127, 1.3059724771744654526e-65, 4e-16},
      {150, 0, -0.00077409037539429124695, 1e-15},
      {150, 1, -0.065145163657727360305, 1e-15},
      {150, 2, -0.000094511806708740223781, 1e-15},
      {150, 5, -0.064998631740725846593, 1e-15},
      {150, 17, -0.037886444416347707574, 1e-15},
      {150, 40, -0.053178029743433989334, 1e-15},
      {150, 127, 0.007980493797740433873, 1e-15},
  };
  std::vector<double> values(astro::cosine_series::max_coefficients);
  for (const BesselValue& row : table) {
    astro::cosine_series::bessel_first_kind(row.w, static_cast<int>(values.size()), values.data());
    EXPECT_NEAR(values[static_cast<std::size_t>(row.n)], row.value, row.tolerance)
        << "J_" << row.n << "(" << row.w << ")";
  }
}

// Four arguments at once (eight on AVX2) give each the bits it gets alone,
// at arguments where the recurrence is rescaled on its way down (1e-9: it
// grows by some 1e3000 from its start to J_0) and where it is not (150),
// several of one start as a plan groups them.
TEST(Bessel, TogetherAreEachAloneToTheBit) {
  namespace cs = astro::cosine_series;
  const std::vector<std::vector<double>> eights = {
      {1e-9, 2e-9, 0.5e-9, 7e-10, 3e-10, 9e-10, 1e-12, 4e-9},
      {0.1, 0.3, 0.7, 0.99, 0.01, 0.5, 0.25, 0.9},
      {2.01, 2.29, 2.5, 2.999, 2.7, 2.1, 2.3, 2.8},
      {10.2, 10.5, 10.7, 10.99, 10.01, 10.3, 10.6, 10.9},
      {149.2, 149.5, 149.9, 150, 149.1, 149.3, 149.7, 149.8}};
  for (const int count : {53, 60, 132}) {
    for (const std::vector<double>& w : eights) {
      std::vector<std::vector<double>> alone(8, std::vector<double>(count));
      for (std::size_t l = 0; l < 8; ++l) {
        ASSERT_TRUE(cs::detail::same_bessel_start(w[0], w[l], count));
        cs::bessel_first_kind(w[l], count, alone[l].data());
      }
      std::vector<std::vector<double>> together(8, std::vector<double>(count));
      double* rows[8];
      for (std::size_t l = 0; l < 8; ++l) rows[l] = together[l].data();
      cs::detail::bessel_first_kind_four(w.data(), count, rows);
      cs::detail::bessel_first_kind_four(w.data() + 4, count, rows + 4);
      EXPECT_EQ(together, alone) << "four at once, w " << w[0] << ", " << count;
      if (cs::detail::vector_kernels_available()) {
        for (std::vector<double>& row : together) std::fill(row.begin(), row.end(), -1.0);
        cs::detail::bessel_first_kind_eight_vector(w.data(), count,
                                                   cs::detail::bessel_start(w[0], count), rows);
        EXPECT_EQ(together, alone) << "eight on AVX2, w " << w[0] << ", " << count;
      }
    }
  }
}

// Series of random terms whose frequencies take a segment's half-length from a
// small fraction of a turn to several turns, one with a constant much larger
// than the rest (as a mean longitude), and a second series of other terms.
std::vector<std::vector<Term>> random_series() {
  std::mt19937_64 generator(20261224);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::vector<Term>> series(2);
  series[0].push_back({4.4, 0.3, 0});  // a large constant
  for (int i = 0; i < 300; ++i) {
    const double frequency =
        std::pow(10, -2 + 4.3 * unit(generator)) * (unit(generator) < 0.5 ? -1 : 1);
    series[i % 2].push_back(
        {1e-3 * std::pow(unit(generator), 4), 2 * M_PI * unit(generator), frequency});
  }
  return series;
}

// The sum of `terms` at t, in long double: the reference.
long double direct_sum(const std::vector<Term>& terms, double t) {
  long double sum = 0;
  for (const Term& term : terms) {
    sum += static_cast<long double>(term.amplitude) *
           std::cos(static_cast<long double>(term.phase) +
                    static_cast<long double>(term.frequency) * static_cast<long double>(t));
  }
  return sum;
}

// At every node of segments around the origin and far from it, ahead of an
// anchor and across one, the sums are the direct sums to 1e-15 of the size of
// the series' terms (1e-3, with a constant of 4.4).
TEST(NodeSums, AreTheSeriesAtEveryNode) {
  const auto series = random_series();
  constexpr double length = 0.25;  // in t's unit: the fastest terms turn eight times a segment
  for (const int count : {18, 32}) {
    const auto plan = astro::cosine_series::make_plan(series, length, count, 1e-17);
    ASSERT_NE(plan, nullptr);
    NodeSums sums(plan, 8);
    for (const std::int64_t index : {-401, -1, 0, 1, 5, 7, 8, 9, 400, 401}) {
      std::vector<double> at_nodes(static_cast<std::size_t>(count) * series.size());
      sums.at_nodes(index, at_nodes.data());
      for (int k = 0; k < count; ++k) {
        const double t = (static_cast<double>(index) + 0.5) * length +
                         length / 2 * astro::chebyshev::node(k, count);
        for (std::size_t s = 0; s < series.size(); ++s) {
          EXPECT_NEAR(at_nodes[static_cast<std::size_t>(k) * series.size() + s],
                      static_cast<double>(direct_sum(series[s], t)), 4.4e-15)
              << "segment " << index << " node " << k << " series " << s;
        }
      }
    }
  }
}

// A segment's sums are the same bits whether the segments before it were asked
// or not, and whichever came just before.
TEST(NodeSums, SameSegmentGivesTheSameSumsWhicheverCameBefore) {
  const auto plan = astro::cosine_series::make_plan(random_series(), 0.25, 32, 1e-17);
  ASSERT_NE(plan, nullptr);
  std::vector<double> alone(64);
  NodeSums fresh(plan, 8);
  fresh.at_nodes(13, alone.data());
  NodeSums walked(plan, 8);
  std::vector<double> after(64);
  for (std::int64_t index = -3; index <= 13; ++index) {
    walked.at_nodes(index, after.data());
  }
  EXPECT_EQ(after, alone);
  NodeSums back(plan, 8);
  back.at_nodes(15, after.data());
  back.at_nodes(13, after.data());
  EXPECT_EQ(after, alone);
}

// The vector kernels give the scalar kernels' bits.
TEST(Kernels, VectorGivesTheScalarBits) {
  if (!astro::cosine_series::detail::vector_kernels_available()) {
    GTEST_SKIP() << "no AVX2 on this CPU";
  }
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  constexpr std::size_t terms = 37;
  std::vector<double> phases(2 * terms);
  std::vector<double> steps(2 * terms);
  for (std::size_t j = 0; j < terms; ++j) {
    const double angle = 3 * unit(generator);
    phases[2 * j] = std::cos(angle);
    phases[2 * j + 1] = std::sin(angle);
    steps[2 * j] = std::cos(angle / 7);
    steps[2 * j + 1] = std::sin(angle / 7);
  }
  for (int q = 1; q <= 8; ++q) {
    const std::size_t stride = 4 * static_cast<std::size_t>(q) + 4;
    std::vector<double> rows(terms * stride);
    for (double& r : rows) {
      r = unit(generator);
    }
    std::vector<double> scalar(32, 0.5);
    std::vector<double> vector(32, 0.5);
    astro::cosine_series::detail::accumulate(q, stride, phases.data(), rows.data(), terms,
                                             scalar.data());
    astro::cosine_series::detail::accumulate_vector(q, stride, phases.data(), rows.data(), terms,
                                                    vector.data());
    EXPECT_EQ(scalar, vector) << q;
    std::vector<float> single(rows.begin(), rows.end());
    std::vector<double> scalar_single(32, 0.5);
    std::vector<double> vector_single(32, 0.5);
    astro::cosine_series::detail::accumulate_single(q, stride, phases.data(), single.data(), terms,
                                                    scalar_single.data());
    astro::cosine_series::detail::accumulate_single_vector(q, stride, phases.data(), single.data(),
                                                           terms, vector_single.data());
    EXPECT_EQ(scalar_single, vector_single) << q;
  }
  std::vector<double> turned = phases;
  astro::cosine_series::detail::turn(turned.data(), steps.data(), terms);
  std::vector<double> turned_vector = phases;
  astro::cosine_series::detail::turn_vector(turned_vector.data(), steps.data(), terms);
  EXPECT_EQ(turned, turned_vector);
  // The sums at the nodes from the folded coefficients.
  for (const int count : {1, 7, 18, 32}) {
    const astro::chebyshev::Basis basis = astro::chebyshev::basis(count);
    std::vector<double> folded(astro::chebyshev::max_nodes);
    for (double& f : folded) {
      f = unit(generator);
    }
    std::vector<double> even(astro::chebyshev::max_nodes), odd(astro::chebyshev::max_nodes);
    std::vector<double> even_vector(astro::chebyshev::max_nodes),
        odd_vector(astro::chebyshev::max_nodes);
    astro::cosine_series::detail::node_halves(folded.data(), basis, even.data(), odd.data());
    astro::cosine_series::detail::node_halves_vector(folded.data(), basis, even_vector.data(),
                                                     odd_vector.data());
    for (int k = 0; k < (count + 1) / 2; ++k) {
      EXPECT_EQ(even[static_cast<std::size_t>(k)], even_vector[static_cast<std::size_t>(k)]);
      EXPECT_EQ(odd[static_cast<std::size_t>(k)], odd_vector[static_cast<std::size_t>(k)]);
    }
  }
}

// A segment so long that a term would reach past the most coefficients gets no plan.
TEST(Plan, RefusesASegmentTooLongForItsFastestTerm) {
  const std::vector<std::vector<Term>> series = {{{1, 0, 1000}}};
  EXPECT_NE(astro::cosine_series::make_plan(series, 0.1, 32, 1e-16), nullptr);
  EXPECT_EQ(astro::cosine_series::make_plan(series, 1, 32, 1e-16), nullptr);
}

}  // namespace

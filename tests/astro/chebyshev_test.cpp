// SPDX-License-Identifier: MIT
#include "astro/chebyshev.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/common/case_names.h"

namespace {

using astro::chebyshev::Segment;

// T_j(x) = cos(j acos x): the recurrence and the doublings agree with it to a
// few units of 1e-16 for every order a segment holds, over the whole of -1..+1.
TEST(Polynomials, AreCosinesOfMultiplesOfTheAngle) {
  constexpr int count = astro::chebyshev::max_nodes;
  double t[count];
  for (double x = -1; x <= 1; x += 1.0 / 64 + 1e-7) {
    astro::chebyshev::polynomials(x, count, t);
    for (int j = 0; j < count; ++j) {
      EXPECT_NEAR(t[j], std::cos(j * std::acos(x)), 2e-14) << "T_" << j << "(" << x << ")";
    }
  }
}

// A segment fitted through a function's values at its nodes gives the function
// and its derivative between them: a polynomial of the segment's degree to the
// last bits, smooth functions within what their Chebyshev series leaves beyond
// the count.
struct FitCase {
  std::string name;
  int count;
  double (*function)(double);  // of t in days, over the segment 100..164
  double (*rate)(double);      // its derivative, per day
  double tolerance;            // of the value; the rate's is this per 64 days times count
};

using tarvo::testing::PrintTo;

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, GivesTheFunctionAndItsRateBetweenTheNodes) {
  const FitCase& c = GetParam();
  Segment segment{};
  segment.start = 100;
  segment.length = 64;
  segment.count = c.count;
  segment.components = 3;
  std::array<std::array<double, astro::chebyshev::max_components>, astro::chebyshev::max_nodes>
      values{};
  for (int k = 0; k < c.count; ++k) {
    const double t = segment.start + segment.length * (astro::chebyshev::node(k, c.count) + 1) / 2;
    values[static_cast<std::size_t>(k)] = {c.function(t), -c.function(t), 2 * c.function(t)};
  }
  astro::chebyshev::fit(astro::chebyshev::basis(c.count), values, segment);
  for (double t = segment.start; t <= segment.start + segment.length; t += 0.37) {
    double value[3];
    double rate[3];
    astro::chebyshev::evaluate(segment, t, value, rate);
    EXPECT_NEAR(value[0], c.function(t), c.tolerance) << t;
    EXPECT_NEAR(value[1], -c.function(t), c.tolerance) << t;
    EXPECT_NEAR(value[2], 2 * c.function(t), 2 * c.tolerance) << t;
    const double rate_tolerance = c.tolerance / segment.length * c.count * c.count;
    EXPECT_NEAR(rate[0], c.rate(t), rate_tolerance) << t;
    EXPECT_NEAR(rate[2], 2 * c.rate(t), 2 * rate_tolerance) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, Fit,
    ::testing::ValuesIn(std::vector<FitCase>{
        {"Constant", 1, [](double) { return 2.5; }, [](double) { return 0.0; }, 1e-15},
        {"Line", 2, [](double day) { return 0.5 * day - 3; }, [](double) { return 0.5; }, 1e-13},
        {"Cubic", 4,
         [](double day) {
           const double u = day - 130;
           return 1e-4 * u * u * u - 0.01 * u * u + u;
         },
         [](double day) {
           const double u = day - 130;
           return 3e-4 * u * u - 0.02 * u + 1;
         },
         1e-12},
        {"YearlyOrbit18Nodes", 18, [](double day) { return std::sin(2 * M_PI * day / 365.25); },
         [](double day) { return 2 * M_PI / 365.25 * std::cos(2 * M_PI * day / 365.25); }, 5e-15},
        {"MonthlyTerm32Nodes", 32, [](double day) { return 4.6e-5 * std::cos(0.23 * day + 1); },
         [](double day) { return -4.6e-5 * 0.23 * std::sin(0.23 * day + 1); }, 1e-18},
        {"OrbitOfAMonth32Nodes", 32, [](double day) { return 0.4 * std::sin(2 * M_PI * day / 30); },
         [](double day) { return 0.4 * 2 * M_PI / 30 * std::cos(2 * M_PI * day / 30); }, 5e-15},
    }),
    tarvo::testing::ByName{});

}  // namespace

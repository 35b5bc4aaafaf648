// SPDX-License-Identifier: MIT
#include "astro/search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/common/case_names.h"

namespace {

using tarvo::testing::PrintTo;

struct RootCase {
  std::string name;
  std::function<double(double)> f;
  std::function<double(double)> rate;
  double a, b;  // the bracket
  double root;
};

class Root : public ::testing::TestWithParam<RootCase> {};

// Both root finders end within their tolerance of the root, inside the
// bracket, in few evaluations.
TEST_P(Root, BrentFindsItWithinTheTolerance) {
  const RootCase& c = GetParam();
  int evaluations = 0;
  const auto counted = [&](double t) {
    ++evaluations;
    EXPECT_GE(t, std::fmin(c.a, c.b));
    EXPECT_LE(t, std::fmax(c.a, c.b));
    return c.f(t);
  };
  const double tolerance = 1e-9;
  const double t = astro::search::find_root(counted, c.a, c.f(c.a), c.b, c.f(c.b), tolerance);
  EXPECT_NEAR(t, c.root, tolerance);
  EXPECT_LE(evaluations, 40);
}

TEST_P(Root, NewtonWithinTheBracketFindsItWithinTheTolerance) {
  const RootCase& c = GetParam();
  int evaluations = 0;
  const auto counted = [&](double t) {
    ++evaluations;
    EXPECT_GE(t, std::fmin(c.a, c.b));
    EXPECT_LE(t, std::fmax(c.a, c.b));
    return astro::search::Slope{c.f(t), c.rate(t)};
  };
  const double tolerance = 1e-9;
  const double span = c.b - c.a;
  const double fa = c.f(c.a), fb = c.f(c.b);
  const double guess =
      c.a + span * astro::search::cubic_root(fa, c.rate(c.a) * span, fb, c.rate(c.b) * span);
  const double t = astro::search::find_root_with_rate(counted, c.a, fa, c.b, fb, guess, tolerance);
  EXPECT_NEAR(t, c.root, tolerance);
  EXPECT_LE(evaluations, 40);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, Root,
    ::testing::Values(
        RootCase{"Sine", [](double x) { return std::sin(x) - 0.5; },
                 [](double x) { return std::cos(x); }, 0, 1.5, std::asin(0.5)},
        RootCase{"FallingSine", [](double x) { return std::sin(x) - 0.5; },
                 [](double x) { return std::cos(x); }, 3, 1.6, M_PI - std::asin(0.5)},
        // A root where the rate vanishes beside it: Newton's steps leave the
        // bracket and bisection takes over.
        RootCase{"FlatCubic", [](double x) { return x * x * x - 1e-6; },
                 [](double x) { return 3 * x * x; }, -1, 2, 1e-2},
        RootCase{"RootAtAnEnd", [](double x) { return x - 2; }, [](double) { return 1.0; }, 0, 2,
                 2}),
    tarvo::testing::ByName());

// The cubic through two samples and their rates holds a cubic exactly: its
// root is the cubic's own.
TEST(CubicRoot, IsExactForACubic) {
  const auto p = [](double s) { return (s - 0.3) * (s * s + 1); };
  const auto dp = [](double s) { return (s * s + 1) + 2 * s * (s - 0.3); };
  EXPECT_NEAR(astro::search::cubic_root(p(0), dp(0), p(1), dp(1)), 0.3, 1e-12);
}

}  // namespace

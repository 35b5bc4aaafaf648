// SPDX-License-Identifier: MIT
#include "astro/apparent.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// `steps` counts correction steps: the solver's iterate number k less one, since
// E1 is the start value. A negative `steps` leaves the count unchecked.
struct KeplerCase {
  const char* what;
  double mean_anomaly;  // degrees
  double eccentricity;
  double expected;   // radians
  double tolerance;  // radians
  int steps;
};

const KeplerCase kepler_cases[] = {
    {"circular orbit: E is M itself after one step", 123.4, 0, 123.4 * pi / 180, 0, 1},
    {"M = 0 is a fixed point", 0, 0.2056, 0, 0, 1},
    {"M = 180 is a fixed point", 180, 0.2056, pi, 0, 1},
    {"M = 400 stays in the second revolution", 400, 0.2056, 7.1362, 5e-5, -1},
    {"Mercury-like orbit", 30, 0.2056, 0.6476381729, 5e-11, 9},
    {"Mars-like orbit", 90, 0.0934, 1.6637927404, 5e-11, 4},
    {"Venus, many revolutions back", -4064.65568777, 0.00677524, -70.948168153, 5e-10, -1},
    {"e = 0.9 runs to the 99th iterate", 179, 0.9, 3.1324, 5e-5, 98},
};

TEST(Kepler, SolvesToTheStepToleranceOrStopsAtTheIterateLimit) {
  for (const auto& c : kepler_cases) {
    const astro::KeplerSolution s = astro::solve_kepler(c.mean_anomaly, c.eccentricity);
    EXPECT_NEAR(s.eccentric_anomaly, c.expected, c.tolerance) << c.what;
    if (c.steps >= 0) {
      EXPECT_EQ(s.iterates - 1, c.steps) << c.what;
    }
    EXPECT_EQ(astro::eccentric_anomaly(c.mean_anomaly, c.eccentricity), s.eccentric_anomaly)
        << c.what;
  }
}

}  // namespace

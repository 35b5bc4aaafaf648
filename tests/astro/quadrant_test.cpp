// SPDX-License-Identifier: MIT
// The one rule that puts a principal arctangent back in its quadrant, on doubles
// (the lanes run the same template; tools/lanes_check.cpp compares their lines).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "astro/real.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Marker values for the three cases, so that the test sees which one was taken.
constexpr double first = 1;
constexpr double second_or_third = 2;
constexpr double fourth = 4;

struct QuadrantCase {
  const char* what;
  double x;
  double y;
  double chosen;  // first, second_or_third or fourth
};

const QuadrantCase quadrant_cases[] = {
    {"first quadrant", 3, 4, first},
    {"second quadrant", -3, 4, second_or_third},
    {"third quadrant", -3, -4, second_or_third},
    {"fourth quadrant", 3, -4, fourth},
    {"positive x axis", 3, 0, first},
    {"positive x axis, y negative zero", 3, -0.0, first},
    {"negative x axis", -3, 0, second_or_third},
    {"negative x axis, y negative zero", -3, -0.0, second_or_third},
    {"x negative zero counts as the axis, y above", -0.0, 4, first},
    {"x zero, y below", 0, -4, fourth},
    {"tiny negative x", -5e-324, 4, second_or_third},
    {"tiny negative y", 3, -5e-324, fourth},
    {"x infinite, y below", inf, -4, fourth},
    {"x minus infinity", -inf, 4, second_or_third},
    {"x not a number: the y test decides", nan, -4, fourth},
    {"y not a number", 3, nan, first},
};

TEST(RestoreQuadrant, TakesTheCaseOfTheSignsOfXAndY) {
  for (const QuadrantCase& c : quadrant_cases) {
    EXPECT_EQ(astro::restore_quadrant(c.x, c.y, first, second_or_third, fourth), c.chosen)
        << c.what;
  }
}

// With the candidates a principal value and a half and a full turn on, the
// result is the direction's angle from 0 up to a full turn.
TEST(RestoreQuadrant, GivesTheAngleOfTheDirectionFromZeroToAFullTurn) {
  for (int step = 0; step < 3600; ++step) {
    const double angle = (step + 0.5) * pi / 1800;  // radians, never on an axis
    const double x = std::cos(angle);
    const double y = std::sin(angle);
    const double principal = std::atan(y / x);
    const double restored =
        astro::restore_quadrant(x, y, principal, principal + pi, principal + 2 * pi);
    EXPECT_NEAR(restored, angle, 1e-12) << step;
  }
}

// The solar theory's own rule, alpha0 + pi - (s1 + s2) pi/2 with s1 the sign of
// sin alpha and s2 that of tan alpha (zero counting as positive), and the
// helper with that sum's three cases as candidates: the same bits all round
// the circle, on and next to the axes.
TEST(RestoreQuadrant, KeepsTheBitsOfTheSolarTheorysSignRule) {
  for (int step = -7200; step <= 7200; ++step) {
    const double angle = step * pi / 1800;  // radians, axes included
    const double x = std::cos(angle);
    const double y = 0.9174 * std::sin(angle);
    const double alpha0 = std::atan(y / x);
    const double q = y / std::cos(alpha0);
    const double s1 = q < 0 ? -1 : 1;
    const double s2 = alpha0 < 0 ? -1 : 1;
    const double sign_rule = alpha0 + pi - (s1 + s2) * pi / 2;

    const double half_turn_on = alpha0 + pi;
    const double restored =
        astro::restore_quadrant(x, y, half_turn_on - pi, half_turn_on, half_turn_on + pi);
    EXPECT_EQ(restored, sign_rule) << step;
  }
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "astro/sun_velocity.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "astro/chebyshev.h"
#include "tests/common/case_names.h"

namespace {

using astro::sun_velocity::State;
using astro::sun_velocity::Vector;

double distance(const Vector& a, const Vector& b) {
  return std::hypot(std::hypot(a[0] - b[0], a[1] - b[1]), a[2] - b[2]);
}

// Two-body motion from a perihelion against the ellipse itself: E - e sin E =
// n t solved apart, the place a (cos E - e), b sin E and its derivative.
struct OrbitCase {
  std::string name;
  double semi_major_axis;  // AU
  double eccentricity;
  double elapsed;  // days, either way
};

class TwoBody : public ::testing::TestWithParam<OrbitCase> {};

TEST_P(TwoBody, FollowsTheEllipseFromAnyState) {
  const OrbitCase& orbit = GetParam();
  constexpr double mu = 0.01720209895 * 0.01720209895;  // AU^3/day^2
  const double a = orbit.semi_major_axis;
  const double e = orbit.eccentricity;
  const double b = a * std::sqrt(1 - e * e);
  const double n = std::sqrt(mu / (a * a * a));
  // The state on the ellipse at mean anomaly m: position and velocity.
  const auto on_ellipse = [&](double m) {
    double big_e = m;
    for (int i = 0; i < 100; ++i) {
      big_e = m + e * std::sin(big_e);
    }
    const double rate = n / (1 - e * std::cos(big_e));  // dE/dt
    return State{{a * (std::cos(big_e) - e), b * std::sin(big_e), 0},
                 {-a * std::sin(big_e) * rate, b * std::cos(big_e) * rate, 0}};
  };
  for (const double start : {0.0, 1.0, 2.5, 4.0}) {  // mean anomaly at the start, radians
    const State moved = astro::sun_velocity::two_body(on_ellipse(start), mu, orbit.elapsed);
    const State expected = on_ellipse(start + n * orbit.elapsed);
    EXPECT_LT(distance(moved.position, expected.position), 1e-13 * a) << start;
    EXPECT_LT(distance(moved.velocity, expected.velocity), 1e-13 * a * n) << start;
  }
}

INSTANTIATE_TEST_SUITE_P(Orbits, TwoBody,
                         ::testing::ValuesIn(std::vector<OrbitCase>{
                             {"CircleQuarterTurn", 1, 0, 91.3},
                             {"MercuryBackward", 0.387, 0.2056, -256},
                             {"MercuryForward", 0.387, 0.2056, 256},
                             {"MarsHalfOrbit", 1.524, 0.0934, 343},
                             {"VenusTenDays", 0.723, 0.0068, 10},
                         }),
                         tarvo::testing::ByName{});

// The inner planets' pull at the nodes of segments of 512 days, each planet on
// the ellipse of its state at the centre, is eraPlan94's at the nodes' instants
// within 5e-11 AU/day, at segments over the whole range.
TEST(InnerPlanetsPull, AtTheNodesIsEachPlanetsOwn) {
  constexpr int count = 32;
  constexpr double length = 512;
  for (double start = 2086307.5; start < 2816787.5; start += 36524.25 * 1.03) {
    std::vector<Vector> at_nodes(count);
    astro::sun_velocity::inner_planets_pull_at_nodes(start, length, count, at_nodes.data());
    for (int k = 0; k < count; ++k) {
      const double day = start + length * (astro::chebyshev::node(k, count) + 1) / 2;
      EXPECT_LT(distance(at_nodes[static_cast<std::size_t>(k)],
                         astro::sun_velocity::inner_planets_pull(day)),
                5e-11)
          << day << " node " << k;
    }
  }
}

// Minus the planets' pull is the Sun's barycentric velocity of ERFA's eraEpv00
// within 1e-8 AU/day (the sum of eraPlan94's errors, each weighed by its
// planet's mass), every 41.3 days over the years 1000 to 3000.
TEST(SunVelocity, MinusThePlanetsPullIsErfasSunVelocity) {
  double worst = 0;
  for (double day = 2086307.5 + 0.37; day < 2816787.5; day += 41.3) {
    const Vector inner = astro::sun_velocity::inner_planets_pull(day);
    const Vector giant = astro::sun_velocity::giant_planets_pull(day);
    const Vector sun = {-(inner[0] + giant[0]), -(inner[1] + giant[1]), -(inner[2] + giant[2])};
    double heliocentric[2][3];
    double barycentric[2][3];
    eraEpv00(day, 0, heliocentric, barycentric);
    const Vector erfa = {barycentric[1][0] - heliocentric[1][0],
                         barycentric[1][1] - heliocentric[1][1],
                         barycentric[1][2] - heliocentric[1][2]};
    worst = std::fmax(worst, distance(sun, erfa));
  }
  EXPECT_LT(worst, 1e-8);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The lane routines against the doubles, the reference. The lanes' vector
// functions may differ from the C library's in the last bits, so values are
// compared with a tolerance far below what a printed line shows; where the
// iteration stops is compared exactly.
#include "astro/lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "astro/apparent.h"
#include "astro/calendar.h"
#include "astro/elements.h"
#include "astro/sun.h"

namespace {

using Batch = std::vector<double>;  // at most lane_count values
using InLanes = std::array<double, astro::lane_count>;

// A batch's values in every lane, dealt out from the first again when the batch
// has fewer values than there are lanes, so that no lane is left at zero.
InLanes in_every_lane(const Batch& values) {
  InLanes lanes{};
  for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = values.at(i % values.size());
  return lanes;
}

class Lanes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!astro::lanes_available()) GTEST_SKIP() << "this CPU has no AVX2 with FMA";
  }
};

struct KeplerBatch {
  const char* what;
  Batch mean_anomalies;  // degrees
  Batch eccentricities;
};

// Lanes that stop at very different iterates share one batch: each must keep the
// iterate it stopped at while the others go on.
const KeplerBatch kepler_batches[] = {
    {"one step, nine steps, the iterate limit, four steps; Mercury far back and far ahead",
     {123.4, 30, 179, 90, -149295.67481, 4.9e7, -4.9e7, 252.25},
     {0, 0.2056, 0.9, 0.0934, 0.2056, 0.2056, 0.2056, 0.2056}},
    {"fixed points, a mean anomaly of no revolutions, the outer planets' eccentricities",
     {0, 180, -180, 400, 1e6, -3e6, 45, 300},
     {0.2056, 0.2056, 0.05, 0.2056, 0.009, 0.0068, 0.0555, 0.0485}},
};

TEST_F(Lanes, KeplerLaneStopsAtTheIterateTheDoubleStopsAt) {
  for (const KeplerBatch& q : kepler_batches) {
    ASSERT_LE(q.mean_anomalies.size(), static_cast<std::size_t>(astro::lane_count));
    const InLanes mean_anomalies = in_every_lane(q.mean_anomalies);
    const InLanes eccentricities = in_every_lane(q.eccentricities);
    const auto in_lanes = astro::solve_kepler_in_lanes(mean_anomalies, eccentricities);
    for (std::size_t i = 0; i < in_lanes.size(); ++i) {
      const astro::KeplerSolution one = astro::solve_kepler(mean_anomalies[i], eccentricities[i]);
      EXPECT_EQ(in_lanes[i].iterates, one.iterates) << q.what << ", lane " << i;
      EXPECT_NEAR(in_lanes[i].eccentric_anomaly, one.eccentric_anomaly,
                  1e-15 * std::max(1.0, std::abs(one.eccentric_anomaly)))
          << q.what << ", lane " << i;
    }
  }
}

struct PlaceBatch {
  const char* what;
  astro::PlanetIndex planet;
  Batch julian_days;
};

double jd(int year, int month, int day) {
  return astro::julian_day(0, 0, 0, 0, static_cast<std::int16_t>(day),
                           static_cast<std::int16_t>(month), static_cast<std::int16_t>(year), 0);
}

const PlaceBatch place_batches[] = {
    {"Mercury, eight days of 2000",
     1,
     {jd(2000, 1, 1), jd(2000, 1, 2), jd(2000, 1, 3), jd(2000, 1, 4), jd(2000, 1, 5),
      jd(2000, 1, 6), jd(2000, 1, 7), jd(2000, 1, 8)}},
    {"Venus, days far apart in one batch",
     2,
     {jd(-32768, 1, 1), jd(-2000, 3, 1), jd(1992, 12, 20), jd(32767, 12, 31), jd(-15000, 7, 7),
      jd(800, 4, 4), jd(2500, 10, 10), jd(20000, 2, 2)}},
    {"Mars through the calendar reform",
     3,
     {jd(1582, 10, 4), jd(1582, 10, 15), jd(1582, 10, 16), jd(1582, 10, 17), jd(1582, 10, 5),
      jd(1582, 10, 10), jd(1582, 10, 14), jd(1582, 10, 31)}},
    {"Jupiter, Saturn's and Neptune's eras",
     4,
     {jd(-10000, 6, 15), jd(500, 2, 29), jd(9000, 7, 1), jd(25000, 11, 30), jd(-32000, 1, 1),
      jd(1610, 1, 7), jd(1979, 3, 5), jd(32000, 12, 31)}},
    {"Saturn",
     5,
     {jd(2000, 1, 1), jd(-20000, 1, 1), jd(20000, 1, 1), jd(30000, 1, 1), jd(1610, 7, 25),
      jd(-30000, 6, 6), jd(1900, 2, 29), jd(12000, 12, 12)}},
    {"Uranus",
     6,
     {jd(1781, 3, 13), jd(1900, 1, 1), jd(-5000, 8, 8), jd(15000, 4, 4), jd(-25000, 3, 3),
      jd(1986, 1, 24), jd(5000, 5, 5), jd(28000, 8, 8)}},
    {"Neptune",
     7,
     {jd(1846, 9, 23), jd(2024, 1, 1), jd(-30000, 5, 5), jd(31000, 5, 5), jd(1989, 8, 25),
      jd(-1000, 1, 1), jd(10000, 10, 10), jd(-12000, 12, 12)}},
};

TEST_F(Lanes, PlacesAgreeWithTheDoublesFarBelowWhatALineShows) {
  for (const PlaceBatch& q : place_batches) {
    ASSERT_LE(q.julian_days.size(), static_cast<std::size_t>(astro::lane_count));
    const InLanes julian_days = in_every_lane(q.julian_days);
    const auto in_lanes = astro::apparent_places_in_lanes(julian_days, q.planet);
    for (std::size_t i = 0; i < in_lanes.size(); ++i) {
      const double t = julian_days[i];
      astro::ElementTables tables{};
      astro::mean_elements(t, q.planet, tables);
      const astro::ApparentPlace one = astro::apparent_place(astro::planet_slot(tables, q.planet),
                                                             t, astro::solar_position(t), q.planet);
      // A line shows minutes of time and of arc, and tenths or hundredths.
      EXPECT_NEAR(in_lanes[i].right_ascension, one.right_ascension, 1e-11) << q.what << i;
      EXPECT_NEAR(in_lanes[i].declination, one.declination, 1e-10) << q.what << i;
      EXPECT_NEAR(in_lanes[i].phase_angle, one.phase_angle, 1e-9) << q.what << i;
      EXPECT_NEAR(in_lanes[i].magnitude, one.magnitude, 1e-11) << q.what << i;
      EXPECT_NEAR(in_lanes[i].geocentric_distance, one.geocentric_distance, 1e-12) << q.what << i;
    }
  }
}

}  // namespace

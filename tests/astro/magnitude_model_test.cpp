// SPDX-License-Identifier: MIT
#include "astro/magnitude_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "astro/calendar.h"
#include "astro/precise.h"
#include "tests/common/case_names.h"

namespace {

// V(1,0), the magnitude at 1 AU from the Sun and the Earth at zero phase, as
// Mallama and Hilton 2018 give it (their table 1; Saturn's with the rings edge-on,
// Uranus at a sub-latitude of 0, Neptune's after 2000 and before 1980).
struct UnitMagnitude {
  std::string name;
  astro::PlanetIndex planet;
  double year;
  double magnitude;
};

class UnitDistance : public ::testing::TestWithParam<UnitMagnitude> {};

TEST_P(UnitDistance, GivesThePublishedMagnitudeAtZeroPhase) {
  const astro::Illumination sight{1, 1, 0, 0, 0, GetParam().year};
  EXPECT_NEAR(astro::visual_magnitude(GetParam().planet, sight), GetParam().magnitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Planets, UnitDistance,
                         ::testing::ValuesIn(std::vector<UnitMagnitude>{
                             {"Mercury", 1, 2000, -0.613},
                             {"Venus", 2, 2000, -4.384},
                             {"Mars", 3, 2000, -1.601},
                             {"Jupiter", 4, 2000, -9.395},
                             {"Saturn", 5, 2000, -8.914},
                             {"Uranus", 6, 2000, -7.110},
                             {"NeptuneAfter2000", 7, 2010, -7.00},
                             {"NeptuneBefore1980", 7, 1970, -6.89},
                             {"NeptuneIn1990", 7, 1990, -6.944},
                         }),
                         tarvo::testing::ByName{});

TEST(Saturn, RingsBrightenOnlyWhenTheSunAndTheEarthLightTheSameFace) {
  const astro::Illumination same_face{9, 8, 3, -20, -25, 2000};
  const astro::Illumination opposite_faces{9, 8, 3, 2, -3, 2000};
  const astro::Illumination edge_on{9, 8, 3, 0, 0, 2000};
  EXPECT_LT(astro::visual_magnitude(5, same_face), astro::visual_magnitude(5, edge_on) - 0.5);
  EXPECT_DOUBLE_EQ(astro::visual_magnitude(5, opposite_faces), astro::visual_magnitude(5, edge_on));
}

// Skyfield's documentation of its planetary_magnitude (the same model), on DE421:
// Jupiter on 2020 July 31 at 0h UTC, printed -2.73.
TEST(Jupiter, MatchesSkyfieldsPublishedExample) {
  astro::precise::Ephemeris jupiter(4);
  const double day = astro::julian_day(0, 0, 0, 0, 31, 7, 2020, 0);
  EXPECT_NEAR(jupiter.place(day).magnitude, -2.73, 0.006);
}

}  // namespace

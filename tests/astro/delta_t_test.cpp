// SPDX-License-Identifier: MIT
#include "astro/delta_t.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/case_names.h"

namespace {

// Delta T as measured (telescopic timings to 1955, atomic time after), seconds,
// as Espenak and Meeus tabulate it beside their polynomials ("Five Millennium
// Canon of Solar Eclipses", NASA/TP-2006-214141; Morrison and Stephenson 2004
// before 1955): the polynomials follow them to a second, and to half a second
// in the era of atomic time.
struct Measured {
  std::string name;
  double year;
  double delta_t;    // s
  double tolerance;  // s
};

class DeltaT : public ::testing::TestWithParam<Measured> {};

TEST_P(DeltaT, FollowsTheMeasuredValues) {
  EXPECT_NEAR(astro::delta_t_seconds(GetParam().year), GetParam().delta_t, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Years, DeltaT,
                         ::testing::ValuesIn(std::vector<Measured>{
                             {"Y1700", 1700, 9, 1},
                             {"Y1750", 1750, 13, 1},
                             {"Y1800", 1800, 14, 1},
                             {"Y1850", 1850, 7, 1},
                             {"Y1900", 1900, -3, 1},
                             {"Y1950", 1950, 29, 0.5},
                             {"Y1960", 1960, 33.2, 0.5},
                             {"Y1970", 1970, 40.2, 0.5},
                             {"Y1980", 1980, 50.5, 0.5},
                             {"Y1990", 1990, 56.9, 0.5},
                             {"Y2000", 2000, 63.8, 0.5},
                             {"Y2005", 2005, 64.7, 0.5},
                         }),
                         tarvo::testing::ByName{});

// The pieces meet: at each boundary the two neighbouring polynomials agree to
// within the authors' stated continuity (a fraction of a second, and 2 s at 1961
// where the series changes from telescopic to atomic time; at 2150 the
// extrapolations meet exactly by construction).
TEST(DeltaT, PiecesMeetAtTheirBoundaries) {
  const double boundaries[] = {-500, 500,  1600, 1700, 1800, 1860, 1900,
                               1920, 1941, 1961, 1986, 2005, 2050, 2150};
  for (const double year : boundaries) {
    const double before = astro::delta_t_seconds(year - 1e-9);
    const double after = astro::delta_t_seconds(year);
    EXPECT_NEAR(before, after, year < 1600 ? 5.0 : 1.0) << year;
  }
}

TEST(DecimalYear, CountsJulianYearsFromTheStartOf2000) {
  EXPECT_DOUBLE_EQ(astro::decimal_year(2451544.5), 2000.0);
  EXPECT_NEAR(astro::decimal_year(2451544.5 + 365.25 * 25), 2025.0, 1e-12);
}

}  // namespace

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
// before 1955): Delta T follows them to a second, and to half a second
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

// Delta T in the middle of the year (July 1), between the yearly values the
// function interpolates: the monthly values of USNO's table of Delta T
// (IERS Rapid Service/Prediction Centre, deltat.data), seconds. The daily values
// bend by a few hundredths of a second between the yearly ones.
INSTANTIATE_TEST_SUITE_P(MidYears, DeltaT,
                         ::testing::ValuesIn(std::vector<Measured>{
                             {"Y1975", 1975.5, 45.982, 0.1},
                             {"Y1985", 1985.5, 54.635, 0.1},
                             {"Y1995", 1995.5, 61.245, 0.1},
                             {"Y2005", 2005.5, 64.799, 0.1},
                             {"Y2012", 2012.5, 66.771, 0.1},
                             {"Y2016", 2016.5, 68.396, 0.1},
                             {"Y2020", 2020.5, 69.424, 0.1},
                             {"Y2023", 2023.5, 69.155, 0.1},
                         }),
                         tarvo::testing::ByName{});

// After the last measured year the Earth's rotation has run near 69 s since
// 2016; a forecast drifting like the 2006 polynomials (93 s by 2050) would
// move the fast planets by seconds of arc within decades.
TEST(DeltaT, ForecastStaysNearTheMeasuredValueForDecades) {
  for (double year = 2024; year <= 2060; year += 0.25) {
    EXPECT_NEAR(astro::delta_t_seconds(year), 69.5, 3.5) << year;
  }
}

// The forecast ends on the long-term parabola of Stephenson, Morrison and
// Hohenkerk (2016), -320 s + 32.5 s ((year - 1825) / 100)^2, value and slope.
TEST(DeltaT, ForecastMeetsTheLongTermParabola) {
  const auto parabola = [](double year) {
    const double u = (year - 1825) / 100;
    return -320 + 32.5 * u * u;
  };
  for (const double year : {2800.0, 2900.0, 3000.0}) {
    EXPECT_NEAR(astro::delta_t_seconds(year), parabola(year), 1e-9 * parabola(year)) << year;
  }
  const double step = 0.5;  // years
  const double slope_before =
      (astro::delta_t_seconds(2800) - astro::delta_t_seconds(2800 - step)) / step;
  const double slope_after = (parabola(2800 + step) - parabola(2800)) / step;
  EXPECT_NEAR(slope_before, slope_after, 0.05);
}

// The pieces meet: at each boundary the two neighbouring polynomials agree to
// within the authors' stated continuity (a fraction of a second, and 2 s at 1961
// where the series changes from telescopic to atomic time; at 1948 the
// polynomials give way to the measured values within 0.01 s, and the forecast
// leaves the last measured value and meets the parabola exactly).
TEST(DeltaT, PiecesMeetAtTheirBoundaries) {
  const double boundaries[] = {-500, 500,  1600, 1700, 1800, 1860, 1900, 1920, 1941,
                               1948, 1961, 1986, 2005, 2023, 2050, 2150, 2800};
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

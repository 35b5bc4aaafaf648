// SPDX-License-Identifier: MIT
#include "astro/delta_t.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/case_names.h"

namespace {

struct Published {
  std::string name;
  double year;
  double delta_t;    // s
  double tolerance;  // s
};

class DeltaT : public ::testing::TestWithParam<Published> {};

TEST_P(DeltaT, FollowsThePublishedValues) {
  EXPECT_NEAR(astro::delta_t_seconds(GetParam().year), GetParam().delta_t, GetParam().tolerance);
}

// Delta T of the model as its authors tabulate it: Morrison, Stephenson,
// Hohenkerk and Zawilski (2021), Proc. R. Soc. A 477: 20200776, supplementary
// table "DT and lod -2000 to +2500 (v 2020)", computed from their spline
// coefficients. The table rounds to 10 s before 1600, to 1 s to 1790, to 0.1 s
// to 1850 and to 0.01 s after: the tolerance is half the last digit. Most
// years fall inside a piece of the spline, where a wrong knot, a coefficient
// in the wrong place or the wrong variable moves Delta T by more.
INSTANTIATE_TEST_SUITE_P(Spline, DeltaT,
                         ::testing::ValuesIn(std::vector<Published>{
                             {"Y720BC", -720, 20370, 5},
                             {"Y501BC", -500, 16940, 5},
                             {"Y1BC", 0, 10440, 5},
                             {"Y500", 500, 5590, 5},
                             {"Y900", 900, 2230, 5},
                             {"Y1000", 1000, 1650, 5},
                             {"Y1100", 1100, 1220, 5},
                             {"Y1200", 1200, 910, 5},
                             {"Y1300", 1300, 680, 5},
                             {"Y1400", 1400, 480, 5},
                             {"Y1500", 1500, 290, 5},
                             {"Y1600", 1600, 109, 0.5},
                             {"Y1650", 1650, 44, 0.5},
                             {"Y1690", 1690, 17, 0.5},
                             {"Y1740", 1740, 15, 0.5},
                             {"Y1780", 1780, 21, 0.5},
                             {"Y1800", 1800, 18.4, 0.05},
                             {"Y1815", 1815, 16.4, 0.05},
                             {"Y1833", 1833, 9.3, 0.05},
                             {"Y1846", 1846, 8.2, 0.05},
                             {"Y1857", 1857, 9.88, 0.005},
                             {"Y1866", 1866, 7.38, 0.005},
                             {"Y1877", 1877, -2.01, 0.005},
                             {"Y1893", 1893, -4.69, 0.005},
                             {"Y1903", 1903, 2.06, 0.005},
                             {"Y1912", 1912, 13.75, 0.005},
                             {"Y1927", 1927, 24.20, 0.005},
                             {"Y1937", 1937, 24.04, 0.005},
                             {"Y1944", 1944, 26.51, 0.005},
                             {"Y1952H", 1952.5, 29.86, 0.005},
                             {"Y1954H", 1954.5, 30.30, 0.005},
                         }),
                         tarvo::testing::ByName{});

// Delta T as measured in the era of atomic time, seconds, as Espenak and Meeus
// tabulate it ("Five Millennium Canon of Solar Eclipses", NASA/TP-2006-214141):
// to half a second.
INSTANTIATE_TEST_SUITE_P(Years, DeltaT,
                         ::testing::ValuesIn(std::vector<Published>{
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
                         ::testing::ValuesIn(std::vector<Published>{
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

// The forecast and the years before 720 BC against the authors' own
// extrapolation in the same table, within their error estimate of it. Their
// forecast leaves 2020's 69.0 s on a falling trend (67 s in 2030); the
// measured values have since stayed near 69 s, so the years before 2050 are
// held by the test below instead.
INSTANTIATE_TEST_SUITE_P(Extrapolated, DeltaT,
                         ::testing::ValuesIn(std::vector<Published>{
                             {"Y2001BC", -2000, 46000, 1000},
                             {"Y1501BC", -1500, 34800, 700},
                             {"Y1001BC", -1000, 25500, 700},
                             {"Y801BC", -800, 22000, 400},
                             {"Y2050", 2050, 70, 6},
                             {"Y2100", 2100, 80, 10},
                             {"Y2200", 2200, 160, 20},
                             {"Y2300", 2300, 330, 30},
                             {"Y2400", 2400, 610, 50},
                             {"Y2500", 2500, 1000, 100},
                         }),
                         tarvo::testing::ByName{});

// Outside the measured years Delta T grows as the authors' length of day says:
// a day longer by lod milliseconds makes Delta T grow by 0.36525 lod seconds a
// year. Their table's lod column, in milliseconds, rounded to 1 ms (3 ms
// before 720 BC, where it is given to 1 ms too): to half a millisecond.
TEST(DeltaT, GrowsAsThePublishedLengthOfDayOutsideTheMeasuredYears) {
  struct LengthOfDay {
    double year;
    double lod;  // ms
  };
  const LengthOfDay published[] = {{-2000, -69}, {-1600, -57}, {-1000, -49}, {-800, -48},
                                   {2100, 1},    {2200, 3},    {2300, 6},    {2400, 9},
                                   {2500, 12}};
  for (const auto& [year, lod] : published) {
    const double step = 0.5;  // years
    const double slope =
        (astro::delta_t_seconds(year + step) - astro::delta_t_seconds(year - step)) / (2 * step);
    EXPECT_NEAR(slope / 0.36525, lod, 0.5) << year;
  }
}

// After the last measured year the Earth's rotation has run near 69 s since
// 2016; a forecast drifting like the 2006 polynomials (93 s by 2050) would
// move the fast planets by seconds of arc within decades.
TEST(DeltaT, ForecastStaysNearTheMeasuredValueForDecades) {
  for (double year = 2024; year <= 2050; year += 0.25) {
    EXPECT_NEAR(astro::delta_t_seconds(year), 69.5, 3.5) << year;
  }
}

// The pieces meet: the spline's knots (the published coefficients are
// continuous to their last digit, 1e-3 s, but for a few rounded ones), 720 BC
// where the long-term rule takes over, 1955 where the measured values do, the
// yearly values among themselves, and 2023 where the forecast begins.
TEST(DeltaT, PiecesMeetAtTheirBoundaries) {
  const double knots[] = {-100, 400,  1000, 1150, 1300, 1500, 1600, 1650, 1720, 1800,
                          1810, 1820, 1830, 1840, 1850, 1855, 1860, 1865, 1870, 1875,
                          1880, 1885, 1890, 1895, 1900, 1905, 1910, 1915, 1920, 1925,
                          1930, 1935, 1940, 1945, 1950, 1953};
  for (const double year : knots) {
    EXPECT_NEAR(astro::delta_t_seconds(year - 1e-9), astro::delta_t_seconds(year), 0.01)
        << year;
  }
  for (const double year : {-720.0, 1955.0, 1973.0, 2023.0}) {
    EXPECT_NEAR(astro::delta_t_seconds(year - 1e-9), astro::delta_t_seconds(year), 1e-3)
        << year;
  }
}

TEST(DecimalYear, CountsJulianYearsFromTheStartOf2000) {
  EXPECT_DOUBLE_EQ(astro::decimal_year(2451544.5), 2000.0);
  EXPECT_NEAR(astro::decimal_year(2451544.5 + 365.25 * 25), 2025.0, 1e-12);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "astro/constellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/astro/constellation_reference.h"

namespace {

namespace ref = constellation_reference;

// Equinox 1950.0, the equinox of Roman's examples: Besselian epoch 1950.0 as a
// Julian Day, TT.
constexpr double b1950_tt = 2433282.4234590507;

struct NamedPlace {
  double right_ascension;  // hours
  double declination;      // degrees
  const char* constellation;
};

// The example run of Roman's program, positions of equinox 1950.0, as the
// ReadMe of CDS catalogue VI/42 prints them. Each lies 299" (5') or more from a
// boundary, so the difference between the FK4 equinox of 1950 and the IAU 2006
// mean equinox of that date (about 1") cannot move one across.
const NamedPlace roman_examples[] = {
    {9.0000, 65.0000, "UMa"},   {23.5000, -20.0000, "Aqr"}, {5.1200, 9.1200, "Ori"},
    {9.4555, -19.9000, "Hya"},  {12.8888, 22.0000, "Com"},  {15.6687, -12.1234, "Lib"},
    {19.0000, -40.0000, "CrA"}, {6.2222, -81.1234, "Men"},
};

TEST(Constellation, RomansExamplesOfEquinox1950) {
  for (const auto& c : roman_examples) {
    EXPECT_EQ(
        astro::constellation_of_mean_place_of_date({c.right_ascension, c.declination}, b1950_tt),
        c.constellation)
        << c.right_ascension << " h " << c.declination << " deg";
  }
}

TEST(Constellation, TableRunsFromNorthPoleToSouthPoleOverWholeArcs) {
  const auto table = astro::constellation_boundaries();
  ASSERT_EQ(table.size(), 357u);
  EXPECT_EQ(std::string(table.front().abbreviation), "UMi");
  EXPECT_EQ(table.front().dec_lower, 88.0);
  EXPECT_EQ(std::string(table.back().abbreviation), "Oct");
  EXPECT_EQ(table.back().dec_lower, -90.0);
  EXPECT_EQ(table.back().ra_lower, 0.0);
  EXPECT_EQ(table.back().ra_upper, 24.0);
  std::set<std::string> names;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const auto& line = table[k];
    names.insert(line.abbreviation);
    EXPECT_EQ(std::string(line.abbreviation).size(), 3u) << "line " << k + 1;
    EXPECT_LE(0.0, line.ra_lower) << "line " << k + 1;
    EXPECT_LT(line.ra_lower, line.ra_upper) << "line " << k + 1;
    EXPECT_LE(line.ra_upper, 24.0) << "line " << k + 1;
    if (k > 0) {
      EXPECT_LE(line.dec_lower, table[k - 1].dec_lower) << "line " << k + 1;
    }
  }
  EXPECT_EQ(names.size(), 88u);
}

// A figure to the table's four decimals, as an integer to compare exactly.
long long ten_thousandths(double figure) {
  return std::llround(figure * 1e4);
}

// Each right ascension and declination the table uses is one of the lines of
// Skyfield's grid, made independently from the same catalogue, and each of its
// lines is one of the table's figures: a figure mistyped in either shows here.
TEST(Constellation, EveryFigureIsALineOfSkyfieldsGridAndEveryLineAFigure) {
  std::set<long long> grid_ra, grid_dec, table_ra, table_dec;
  for (double ra : ref::grid_right_ascensions) grid_ra.insert(ten_thousandths(ra));
  for (double dec : ref::grid_declinations) grid_dec.insert(ten_thousandths(dec));
  for (const auto& line : astro::constellation_boundaries()) {
    for (double ra : {line.ra_lower, line.ra_upper}) {
      if (ra != 0 && ra != 24) {
        table_ra.insert(ten_thousandths(ra));
        EXPECT_TRUE(grid_ra.count(ten_thousandths(ra))) << line.abbreviation << " " << ra << " h";
      }
    }
    if (line.dec_lower != -90) {
      table_dec.insert(ten_thousandths(line.dec_lower));
      EXPECT_TRUE(grid_dec.count(ten_thousandths(line.dec_lower)))
          << line.abbreviation << " " << line.dec_lower << " deg";
    }
  }
  EXPECT_EQ(table_ra, grid_ra);
  EXPECT_EQ(table_dec, grid_dec);
}

// Every cell of Skyfield's grid, at its centre, is in the constellation
// Skyfield gives it. The narrowest cell is 0.0033 h wide, 0.083 deg high, and
// the table's figures lie within 0.00005 of the grid's, so no centre is near
// a boundary.
TEST(Constellation, EveryCellOfSkyfieldsGridLiesInTheSameConstellation) {
  std::vector<double> ra_lines{0.0};
  ra_lines.insert(ra_lines.end(), std::begin(ref::grid_right_ascensions),
                  std::end(ref::grid_right_ascensions));
  ra_lines.push_back(24.0);
  std::vector<double> dec_lines{-90.0};
  dec_lines.insert(dec_lines.end(), std::begin(ref::grid_declinations),
                   std::end(ref::grid_declinations));
  dec_lines.push_back(90.0);
  ASSERT_EQ(std::size(ref::grid_bands), dec_lines.size() - 1);

  int cells = 0;
  std::vector<std::string> differing;
  for (std::size_t j = 0; j + 1 < dec_lines.size(); ++j) {
    const double dec = (dec_lines[j] + dec_lines[j + 1]) / 2;
    std::istringstream runs(ref::grid_bands[j]);
    std::string name;
    int count = 0;
    std::size_t i = 0;
    while (runs >> name >> count) {
      for (int n = 0; n < count; ++n, ++i) {
        ASSERT_LT(i + 1, ra_lines.size()) << "band " << j;
        const double ra = (ra_lines[i] + ra_lines[i + 1]) / 2;
        ++cells;
        const std::string_view found = astro::constellation_of_b1875_place({ra, dec});
        if (found != name && differing.size() < 10) {
          differing.push_back(std::to_string(ra) + " h " + std::to_string(dec) +
                              " deg: " + std::string(found) + ", Skyfield " + name);
        }
      }
    }
    EXPECT_EQ(i + 1, ra_lines.size()) << "band " << j;
  }
  EXPECT_EQ(cells, 236 * 200);
  for (const auto& d : differing) ADD_FAILURE() << d;
}

// Angle between two directions, arcseconds.
double separation_arcsec(double ra1_h, double dec1_deg, double ra2_h, double dec2_deg) {
  const double to_rad = M_PI / 180;
  const double a1 = ra1_h * 15 * to_rad, d1 = dec1_deg * to_rad;
  const double a2 = ra2_h * 15 * to_rad, d2 = dec2_deg * to_rad;
  const double x = std::cos(d1) * std::cos(a1) - std::cos(d2) * std::cos(a2);
  const double y = std::cos(d1) * std::sin(a1) - std::cos(d2) * std::sin(a2);
  const double z = std::sin(d1) - std::sin(d2);
  return 2 * std::asin(std::sqrt(x * x + y * y + z * z) / 2) / to_rad * 3600;
}

// ERFA's IAU 2006 precession against Skyfield's own, the same model written
// twice: Fukushima-Williams angles in ERFA, Capitaine's four rotations in
// Skyfield. Their matrices agree to 1e-7 mas at B1875.0 and part by 1.9 mas
// ten centuries from J2000 (the years 1000 and 3000 below). A wrong epoch (a
// Julian 1875, 0.3 day off, moves 0.04"), the frame bias left out (0.02") or
// nutation let in (up to 20") are all far outside.
constexpr double same_model_arcsec_at_b1875 = 0.0001;
constexpr double same_model_arcsec_over_ten_centuries = 0.005;

// A few hundred places in the ICRS: the B1875.0 place as Skyfield's precession
// gives it, and the constellation Skyfield's own lookup gives (only places
// where its nutation cannot change the answer).
TEST(Constellation, IcrsPlacesAgreeWithSkyfield) {
  for (const auto& p : ref::icrs_places) {
    const astro::EquatorialPlace b1875 =
        astro::b1875_place_from_icrs({p.right_ascension, p.declination});
    EXPECT_LT(separation_arcsec(b1875.right_ascension, b1875.declination, p.b1875_right_ascension,
                                p.b1875_declination),
              same_model_arcsec_at_b1875)
        << p.right_ascension << " h " << p.declination << " deg";
    EXPECT_GE(b1875.right_ascension, 0.0);
    EXPECT_LT(b1875.right_ascension, 24.0);
    EXPECT_EQ(astro::constellation_of_icrs_place({p.right_ascension, p.declination}),
              p.constellation)
        << p.right_ascension << " h " << p.declination << " deg";
  }
}

TEST(Constellation, MeanPlacesOfDateReachSkyfieldsB1875Place) {
  for (const auto& p : ref::mean_places_of_date) {
    const astro::EquatorialPlace b1875 =
        astro::b1875_place_from_mean_of_date({p.right_ascension, p.declination}, p.julian_day_tt);
    EXPECT_LT(separation_arcsec(b1875.right_ascension, b1875.declination, p.b1875_right_ascension,
                                p.b1875_declination),
              same_model_arcsec_over_ten_centuries)
        << "JD " << p.julian_day_tt << ", " << p.right_ascension << " h " << p.declination
        << " deg";
  }
}

double below(double x) {
  return std::nextafter(x, -std::numeric_limits<double>::infinity());
}

// Places exactly on a boundary, and the nearest doubles beside them, of B1875.0.
const NamedPlace boundary_cases[] = {
    // The meridian 18.6622 h between Ophiuchus (west) and Aquila (east), at +7:
    // on it, the eastern one.
    {18.6622, 7.0, "Aql"},
    {below(18.6622), 7.0, "Oph"},
    // The parallel +15.5 at 5.5 h, Taurus's southern edge over Orion: on it,
    // the northern one.
    {5.5, 15.5, "Tau"},
    {5.5, below(15.5), "Ori"},
    // 0 h at +10: Pisces east of it, Pegasus west (23.8333 h to 24 h); 24 h is
    // 0 h, and a right ascension is taken modulo 24.
    {0.0, 10.0, "Psc"},
    {24.0, 10.0, "Psc"},
    {below(24.0), 10.0, "Peg"},
    {-0.1, 10.0, "Peg"},
    {-24.0, 10.0, "Psc"},
    // A hair below 0 h: modulo 24 it rounds to 24 itself, which is 0 h.
    {-1e-17, 10.0, "Psc"},
    {48.0 + 5.5, 15.5, "Tau"},
    // The poles, at any right ascension.
    {0.0, 90.0, "UMi"},
    {12.0, 90.0, "UMi"},
    {below(24.0), 90.0, "UMi"},
    {0.0, -90.0, "Oct"},
    {12.0, -90.0, "Oct"},
    {below(24.0), -90.0, "Oct"},
    // The caps' edges: +88 is Ursa Minor's, -85 at 5 h Mensa's over Octans.
    {3.0, 88.0, "UMi"},
    {3.0, below(88.0), "Cep"},
    {5.0, -85.0, "Men"},
    {5.0, below(-85.0), "Oct"},
};

TEST(Constellation, PlacesOnABoundaryGoToTheNorthernOrEasternSide) {
  for (const auto& c : boundary_cases) {
    EXPECT_EQ(astro::constellation_of_b1875_place({c.right_ascension, c.declination}),
              c.constellation)
        << std::hexfloat << c.right_ascension << " h " << c.declination << " deg";
  }
}

TEST(Constellation, IcrsPolesAreInUrsaMinorAndOctans) {
  for (double ra : {0.0, 6.0, 12.0, 18.0, below(24.0)}) {
    EXPECT_EQ(astro::constellation_of_icrs_place({ra, 90.0}), "UMi") << ra;
    EXPECT_EQ(astro::constellation_of_icrs_place({ra, -90.0}), "Oct") << ra;
    EXPECT_EQ(astro::constellation_of_mean_place_of_date({ra, 90.0}, b1950_tt), "UMi") << ra;
    EXPECT_EQ(astro::constellation_of_mean_place_of_date({ra, -90.0}, b1950_tt), "Oct") << ra;
  }
}

TEST(Constellation, PlacesOffTheSphereHaveNone) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const astro::EquatorialPlace off[] = {
      {0.0, std::nextafter(90.0, inf)},
      {0.0, std::nextafter(-90.0, -inf)},
      {0.0, 91.0},
      {0.0, -180.0},
      {nan, 0.0},
      {0.0, nan},
      {inf, 0.0},
      {-inf, 0.0},
      {0.0, inf},
  };
  for (const auto& p : off) {
    EXPECT_TRUE(astro::constellation_of_b1875_place(p).empty())
        << p.right_ascension << " " << p.declination;
    EXPECT_TRUE(astro::constellation_of_icrs_place(p).empty())
        << p.right_ascension << " " << p.declination;
    EXPECT_TRUE(astro::constellation_of_mean_place_of_date(p, b1950_tt).empty())
        << p.right_ascension << " " << p.declination;
  }
  EXPECT_TRUE(astro::constellation_of_mean_place_of_date({5.0, 10.0}, nan).empty());
  EXPECT_TRUE(astro::constellation_of_mean_place_of_date({5.0, 10.0}, inf).empty());
}

}  // namespace

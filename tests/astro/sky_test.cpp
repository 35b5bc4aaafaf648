// SPDX-License-Identifier: MIT
// What an observer looks up besides the place: the routines against published
// values, and the precise theory's quantities against JPL's DE405 and Horizons.
#include "astro/sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "astro/constellation.h"
#include "astro/elements.h"
#include "astro/precise.h"
#include "astro/sun.h"
#include "tests/common/case_names.h"

namespace {

using tarvo::testing::PrintTo;

constexpr double radians_per_degree = M_PI / 180;

TEST(IlluminatedFraction, OfPhaseAngles) {
  EXPECT_DOUBLE_EQ(astro::illuminated_fraction(0), 1);
  EXPECT_NEAR(astro::illuminated_fraction(60), 0.75, 1e-15);
  EXPECT_NEAR(astro::illuminated_fraction(90), 0.5, 1e-15);
  EXPECT_NEAR(astro::illuminated_fraction(180), 0, 1e-15);
  // Meeus, Astronomical Algorithms, example 41.a: Venus on 1992 December 20,
  // phase angle 72.96 degrees, k = 0.647.
  EXPECT_NEAR(astro::illuminated_fraction(72.96), 0.647, 0.0005);
}

TEST(Separation, KeepsItsPrecisionNearZeroAndHalfATurn) {
  const double tiny = 1e-9;  // radians, 0.2 milliarcseconds
  EXPECT_NEAR(astro::separation({1, 0, 0}, {std::cos(tiny), std::sin(tiny), 0}),
              tiny / radians_per_degree, 1e-20);
  EXPECT_NEAR(astro::separation({1, 0, 0}, {-std::cos(tiny), std::sin(tiny), 0}),
              180 - tiny / radians_per_degree, 1e-12);
  EXPECT_NEAR(astro::separation({2, 0, 0}, {0, 0, 5}), 90, 1e-13);
}

// Meeus, Astronomical Algorithms, example 13.a: Pollux, alpha 116.328942 deg,
// delta 28.026183 deg, epsilon 23.4392911 deg: lambda 113.215630, beta
// 6.684170 degrees.
TEST(EclipticPlace, OfPolluxAsMeeusGivesIt) {
  const double a = 116.328942 * radians_per_degree;
  const double d = 28.026183 * radians_per_degree;
  const astro::EclipticPlace place =
      astro::ecliptic_place({std::cos(d) * std::cos(a), std::cos(d) * std::sin(a), std::sin(d)},
                            23.4392911 * radians_per_degree);
  EXPECT_NEAR(place.longitude, 113.215630, 1e-6);
  EXPECT_NEAR(place.latitude, 6.684170, 1e-6);
}

TEST(EclipticPlace, LongitudeFrom0UpTo360) {
  EXPECT_NEAR(astro::ecliptic_place({1, -1e-3, 0}, 0).longitude,
              360 - std::atan(1e-3) / radians_per_degree, 1e-12);
  EXPECT_EQ(astro::ecliptic_place({1, 0, 0}, 0.4).longitude, 0);
}

// Horizons' angular diameters (DE405, ephem/tests/jpl/<planet>.txt, first rows,
// 0h UT; to 0.001"), from the precise theory's light-time distance.
struct DiameterCase {
  std::string name;
  astro::PlanetIndex planet;
  double julian_day;       // UT
  double horizons;         // arcseconds
  double astrometric_ra;   // hours, Horizons' ICRF/J2000 column
  double astrometric_dec;  // degrees
};

class HorizonsSky : public ::testing::TestWithParam<DiameterCase> {};

TEST_P(HorizonsSky, DiameterAndAstrometricPlace) {
  const DiameterCase& c = GetParam();
  astro::precise::Ephemeris ephemeris(c.planet);
  const astro::SkyQuantities sky =
      astro::precise::sky_quantities(ephemeris.sighting(c.julian_day), c.planet);
  EXPECT_NEAR(sky.apparent_diameter, c.horizons, 0.0015);
  const double dra = (sky.astrometric_right_ascension - c.astrometric_ra) * 15 *
                     std::cos(c.astrometric_dec * radians_per_degree);
  EXPECT_NEAR(dra * 3600, 0, c.planet >= 6 ? 3.5 : 1.0);
  EXPECT_NEAR((sky.astrometric_declination - c.astrometric_dec) * 3600, 0,
              c.planet >= 6 ? 3.5 : 1.0);
}

double hms(double h, double m, double s) {
  return h + m / 60 + s / 3600;
}
double dms(double sign, double d, double m, double s) {
  return sign * (d + m / 60 + s / 3600);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HorizonsSky,
    ::testing::Values(
        DiameterCase{"Mars", 3, 2452989.5, 9.635, hms(23, 59, 12.53), dms(-1, 0, 29, 9.0)},
        DiameterCase{"Jupiter", 4, 2454592.5, 41.801, hms(19, 36, 3.67), dms(-1, 21, 38, 32.4)},
        DiameterCase{"Saturn", 5, 2457001.5, 15.284, hms(15, 45, 52.75), dms(-1, 17, 54, 30.8)},
        DiameterCase{"Uranus", 6, 2458513.5, 3.520, hms(1, 46, 56.46), dms(1, 10, 28, 54.9)},
        DiameterCase{"Neptune", 7, 2455190.5, 2.229, hms(21, 46, 46.75), dms(-1, 13, 50, 0.6)}),
    tarvo::testing::ByName{});

// DE405 through Skyfield (the SPK file of tools/accuracy/de405.py) at the TT
// the precise theory computes each instant for, as tools/accuracy/columns.py
// computes them: the astrometric place, the elongation between the apparent
// planet and Sun, the apparent place in the true ecliptic and equinox of date,
// the illuminated fraction from the phase angle where the light left the
// planet, its distance from the Sun there, the light time.
struct De405Case {
  std::string name;
  astro::PlanetIndex planet;
  double julian_day;           // UT, 0h
  double ra, dec;              // hours, degrees, ICRS
  double elongation;           // degrees
  double longitude, latitude;  // degrees
  double fraction;
  double heliocentric_distance;  // AU
  double light_time;             // minutes
};

class De405Sky : public ::testing::TestWithParam<De405Case> {};

TEST_P(De405Sky, EveryQuantityWithinItsGoal) {
  const De405Case& c = GetParam();
  astro::precise::Ephemeris ephemeris(c.planet);
  const astro::SkyQuantities sky =
      astro::precise::sky_quantities(ephemeris.sighting(c.julian_day), c.planet);
  // Arcseconds: the theory's own accuracy, VSOP87 for Uranus and Neptune the
  // coarsest; AU: VSOP87's radius vectors, Saturn's off DE405's by up to 3.7e-6.
  const double angle = c.planet >= 6 ? 3.5 : 1.0;
  const double distance = c.planet >= 6 ? 1e-4 : c.planet == 5 ? 4e-6 : 2e-6;
  const double cos_dec = std::cos(c.dec * radians_per_degree);
  EXPECT_NEAR((sky.astrometric_right_ascension - c.ra) * 15 * cos_dec * 3600, 0, angle);
  EXPECT_NEAR((sky.astrometric_declination - c.dec) * 3600, 0, angle);
  EXPECT_NEAR((sky.elongation - c.elongation) * 3600, 0, angle);
  EXPECT_NEAR(
      (sky.ecliptic_longitude - c.longitude) * std::cos(c.latitude * radians_per_degree) * 3600, 0,
      angle);
  EXPECT_NEAR((sky.ecliptic_latitude - c.latitude) * 3600, 0, angle);
  EXPECT_NEAR(sky.illuminated_fraction, c.fraction, 1e-5);
  EXPECT_NEAR(sky.heliocentric_distance, c.heliocentric_distance, distance);
  EXPECT_NEAR(sky.light_time, c.light_time, 1e-3);  // minutes: 0.06 s
  EXPECT_EQ(sky.constellation,
            astro::constellation_of_icrs_place(astro::EquatorialPlace{c.ra, c.dec}));
}

INSTANTIATE_TEST_SUITE_P(
    Instants, De405Sky,
    ::testing::Values(De405Case{"Mercury2023", 1, 2460000.5, 21.527647601576483,
                                -16.736440247291476, 16.05707289656183, 320.16911948410296,
                                -1.9791727648671609, 0.8994103314496221, 0.4550649423564223,
                                10.93333118078685},
                      De405Case{"MercuryNearTheSun1962", 1, 2438000.5, 16.798109452480666,
                                -23.651039741415637, 3.877048030438143, 252.9992763261251,
                                -1.2320865060574544, 0.9948656523771504, 0.46637736386056683,
                                12.019902263904232},
                      De405Case{"Venus2009", 2, 2455000.5, 2.6587774884559163, 12.679756459092273,
                                45.38528880595924, 41.58503122484534, -2.7184666157123463,
                                0.558127731027204, 0.7282146339648952, 6.638695360451085},
                      De405Case{"Mars2025", 3, 2461000.5, 16.663311814562217, -22.73991168454083,
                                13.012806562494548, 251.92290257877545, -0.5779029567207284,
                                0.9942933669982994, 1.4766784689207417, 20.146973304460044},
                      De405Case{"Jupiter2008", 4, 2454592.5, 19.601018726704485, -21.64233612022221,
                                113.49656087195004, 292.3489044016032, -0.03809108956602141,
                                0.9920274600764505, 5.20164295053595, 39.22455780150888},
                      De405Case{"Saturn2014", 5, 2457000.5, 15.75679920475508, -17.883572853946138,
                                18.551053253573986, 238.3602214878357, 1.9116019677830876,
                                0.9997519620339562, 9.950116048902602, 90.47767667605191},
                      De405Case{"Uranus2019", 6, 2458513.5, 1.7823499128544307, 10.481922888405148,
                                79.04655380607417, 28.83226905743751, -0.5170883864418755,
                                0.9994068283371368, 19.858704724453528, 166.52110796479354},
                      De405Case{"Neptune2009", 7, 2455190.5, 21.779652743908258, -13.83349210154161,
                                51.06797571566751, 324.3865911528386, -0.41824262182321076,
                                0.9998376476905992, 30.024698903501804, 254.76722292322503}),
    tarvo::testing::ByName{});

// The classical theory's distance from the Sun is its elements' radius vector,
// a (1 - e cos E), and its elongation closes the triangle Sun-Earth-planet.
TEST(ClassicalSky, DistanceFromTheElementsAndElongationFromTheTriangle) {
  for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
    for (double julian_day : {2415020.5, 2451545.0, 2469807.5}) {
      const astro::SunPlace sun = astro::solar_position(julian_day);
      astro::ElementTables tables{};
      astro::mean_elements(julian_day, planet, tables);
      const astro::PlanetElements elements = astro::planet_slot(tables, planet);
      const astro::ApparentPlace place = astro::apparent_place(elements, julian_day, sun, planet);
      const astro::SkyQuantities sky = astro::classical_sky(place, sun, julian_day, planet);
      const double big_e = astro::eccentric_anomaly(elements.mean_anomaly, elements.eccentricity);
      const double r = elements.semi_major_axis * (1 - elements.eccentricity * std::cos(big_e));
      EXPECT_NEAR(sky.heliocentric_distance, r, 1e-12 * r) << int{planet} << " " << julian_day;
      const double big_r = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
      const double delta = place.geocentric_distance;
      const double cosine = (big_r * big_r + delta * delta - r * r) / (2 * big_r * delta);
      EXPECT_NEAR(sky.elongation, std::acos(cosine) / radians_per_degree, 1e-8)
          << int{planet} << " " << julian_day;
      EXPECT_TRUE(std::isnan(sky.astrometric_right_ascension));
      EXPECT_TRUE(std::isnan(sky.light_time));
      EXPECT_EQ(sky.constellation.size(), 3u);
    }
  }
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "astro/elements.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>

namespace {

struct ElementCase {
  const char* what;
  double julian_day;  // days
  astro::PlanetIndex planet;
  // Expected value and tolerance of each element; a tolerance below 0 skips it.
  struct {
    double value;
    double tolerance;
  } node, inclination, eccentricity, axis, perihelion, anomaly;
};

constexpr double skip = -1;
constexpr double j2000 = 2451545.0;

// clang-format off
const ElementCase element_cases[] = {
    {"Mercury at J2000: every element is its constant term", j2000, 1,
     {48.330893055555556, 0}, {7.004986388888889, 0}, {0.205631752, 0}, {0.38709830982, 0},
     {29.1252261111, 5e-11}, {174.7947863889, 5e-11}},
    {"Venus at J2000",   j2000, 2, {0, skip}, {0, skip}, {0, skip}, {0, skip},
     {54.8837869444, 5e-11}, {50.4160936111, 5e-11}},
    {"Mars at J2000",    j2000, 3, {0, skip}, {0, skip}, {0, skip}, {0, skip},
     {286.5021405556, 5e-11}, {19.3730408333, 5e-11}},
    {"Jupiter at J2000: negative perihelion argument kept", j2000, 4,
     {0, skip}, {0, skip}, {0, skip}, {0, skip},
     {-86.1331313889, 5e-11}, {20.0201747222, 5e-11}},
    {"Saturn at J2000: negative angles kept", j2000, 5,
     {0, skip}, {0, skip}, {0, skip}, {0, skip},
     {-20.6087363889, 5e-11}, {-42.9793158333, 5e-11}},
    {"Uranus at J2000",  j2000, 6, {0, skip}, {0, skip}, {0, skip}, {0, skip},
     {98.9992119444, 5e-11}, {141.0498458333, 5e-11}},
    {"Neptune at J2000", j2000, 7, {0, skip}, {0, skip}, {0, skip}, {0, skip},
     {-83.6603663889, 5e-11}, {256.2249750000, 5e-11}},
    {"Mars on 2024 January 1: mean anomaly unreduced", 2460310.5, 3,
     {49.7433866534, 5e-11}, {1.8495828648, 5e-11}, {0.0934223299, 5e-11},
     {1.52367934192, 5e-12}, {286.7586804183, 5e-11}, {4612.6763439504, 5e-11}},
    {"Mercury on 1900 January 1: negative mean anomaly unreduced", 2415020.5, 1,
     {0, skip}, {0, skip}, {0, skip}, {0, skip},
     {28.7550627, 5e-8}, {-149295.67481, 5e-6}},
};
// clang-format on

void expect_near(double actual, double value, double tolerance, const char* what,
                 const char* element) {
  if (tolerance < 0) return;
  EXPECT_NEAR(actual, value, tolerance) << what << ": " << element;
}

TEST(MeanElements, ReproducesReferenceElements) {
  for (const auto& c : element_cases) {
    astro::ElementTables tables{};
    astro::mean_elements(c.julian_day, c.planet, tables);
    const astro::PlanetElements p = astro::planet_slot(tables, c.planet);
    expect_near(p.ascending_node, c.node.value, c.node.tolerance, c.what, "node");
    expect_near(p.inclination, c.inclination.value, c.inclination.tolerance, c.what, "i");
    expect_near(p.eccentricity, c.eccentricity.value, c.eccentricity.tolerance, c.what, "e");
    expect_near(p.semi_major_axis, c.axis.value, c.axis.tolerance, c.what, "a");
    expect_near(p.perihelion_argument, c.perihelion.value, c.perihelion.tolerance, c.what,
                "perihelion");
    expect_near(p.mean_anomaly, c.anomaly.value, c.anomaly.tolerance, c.what, "mean anomaly");
  }
}

// A distinct value in every slot of every array, so that any stray write or a
// copy from the wrong array or slot shows.
astro::ElementTables sentinel_tables() {
  astro::ElementTables t{};
  std::array<double, astro::element_slots>* arrays[] = {&t.ascending_node,      &t.inclination,
                                                        &t.eccentricity,        &t.semi_major_axis,
                                                        &t.perihelion_argument, &t.mean_anomaly};
  for (std::size_t a = 0; a < 6; ++a) {
    for (std::size_t s = 0; s < astro::element_slots; ++s) {
      (*arrays[a])[s] = -1000.0 * static_cast<double>(a + 1) - static_cast<double>(s) - 0.125;
    }
  }
  return t;
}

bool same_bits(const astro::ElementTables& a, const astro::ElementTables& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(MeanElements, PlanetOutsideOneToSevenWritesNothing) {
  const astro::ElementTables before = sentinel_tables();
  const astro::PlanetIndex outside[] = {0, 8, -1, 10};
  for (const astro::PlanetIndex planet : outside) {
    astro::ElementTables tables = before;
    astro::mean_elements(2460310.5, planet, tables);
    EXPECT_TRUE(same_bits(tables, before)) << "planet " << planet;
  }
}

TEST(MeanElements, WritesOnlyTheChosenPlanetsSlot) {
  const astro::ElementTables before = sentinel_tables();
  astro::ElementTables tables = before;
  astro::mean_elements(2460310.5, 2, tables);

  for (astro::PlanetIndex slot = 1; slot <= astro::element_slots; ++slot) {
    const astro::PlanetElements now = astro::planet_slot(tables, slot);
    const astro::PlanetElements was = astro::planet_slot(before, slot);
    if (slot == 2) {
      EXPECT_NE(now.ascending_node, was.ascending_node);
      EXPECT_NE(now.inclination, was.inclination);
      EXPECT_NE(now.eccentricity, was.eccentricity);
      EXPECT_EQ(now.semi_major_axis, 0.72332981996);
      EXPECT_NE(now.perihelion_argument, was.perihelion_argument);
      EXPECT_NE(now.mean_anomaly, was.mean_anomaly);
      continue;
    }
    EXPECT_EQ(std::memcmp(&now, &was, sizeof now), 0) << "slot " << slot;
  }
}

TEST(PlanetSlot, CopiesEachArrayFromItsOwnSlot) {
  const astro::ElementTables t = sentinel_tables();
  for (astro::PlanetIndex slot = 1; slot <= astro::element_slots; ++slot) {
    const auto i = static_cast<std::size_t>(slot - 1);
    const astro::PlanetElements p = astro::planet_slot(t, slot);
    EXPECT_EQ(p.ascending_node, t.ascending_node[i]) << slot;
    EXPECT_EQ(p.inclination, t.inclination[i]) << slot;
    EXPECT_EQ(p.eccentricity, t.eccentricity[i]) << slot;
    EXPECT_EQ(p.semi_major_axis, t.semi_major_axis[i]) << slot;
    EXPECT_EQ(p.perihelion_argument, t.perihelion_argument[i]) << slot;
    EXPECT_EQ(p.mean_anomaly, t.mean_anomaly[i]) << slot;
  }
}

TEST(MeanElements, InnerPlanetsSemiMajorAxesDoNotChangeWithTime) {
  for (const double jd : {2305447.5, 2415020.5, 2451545.0, 2597641.5}) {
    astro::ElementTables tables{};
    astro::mean_elements(jd, 1, tables);
    astro::mean_elements(jd, 2, tables);
    EXPECT_EQ(tables.semi_major_axis[0], 0.38709830982) << jd;
    EXPECT_EQ(tables.semi_major_axis[1], 0.72332981996) << jd;
  }
}

}  // namespace

namespace {

struct ArcsecondCase {
  const char* what;
  double arcseconds;  // as tabulated
  double degrees;     // the double nearest to arcseconds / 3600
};

// Each of these but zero is missed by dividing the decimal by 3600 in doubles.
const ArcsecondCase arcsecond_cases[] = {
    {"Mars, c0 of L", 1279559.789, 355.4332747222222},
    {"Jupiter, c0 of L", 123665.342, 34.351483888888886},
    {"Venus, c1 of varpi", 5047.994, 1.4022205555555556},
    {"Venus, c0 of Omega", 276047.713, 76.67992027777778},
    {"Uranus, c3 of Omega", 0.0666, 1.85e-05},
    {"0.0001 of a c3", 0.0001, 2.7777777777777777e-08},
    {"Mars, c1 of i: a negative rate", -2.164, -0.0006011111111111111},
    {"zero", 0, 0},
};

TEST(MeanElements, ArcsecondsBecomeTheNearestDoubleInDegrees) {
  for (const ArcsecondCase& c : arcsecond_cases) {
    EXPECT_EQ(astro::generic::coefficients::degrees_from_arcseconds(c.arcseconds), c.degrees)
        << c.what;
  }
}

// The tables hold the degrees of the arcseconds, not the arcseconds.
TEST(MeanElements, AngularTablesAreHeldInDegrees) {
  using namespace astro::generic::coefficients;
  EXPECT_EQ(mean_longitude[0].c0, 252.25090555555556);
  EXPECT_EQ(mean_longitude[0].c1, 149474.07224916667);
  EXPECT_EQ(perihelion_longitude[1].c3, -5.25e-06);
  EXPECT_EQ(node_longitude[2].c2, 1.6055555555555557e-05);
  EXPECT_EQ(inclination[6].c0, 1.7699522222222221);
  EXPECT_EQ(eccentricity[6].c2, -2.2222222222222222e-13);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "astro/apparent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Value {
  double expected;
  double tolerance;  // half a unit in the last quoted digit
};

struct PlaceCase {
  const char* what;
  astro::PlanetIndex planet;
  double julian_day;  // days
  astro::PlanetElements elements;
  astro::SunPlace sun;
  Value right_ascension;  // hours
  Value declination;      // degrees
  Value distance;         // AU
  Value phase_angle;      // degrees
  Value magnitude;
};

// Elements are listed as {node, inclination, eccentricity, a, perihelion argument,
// mean anomaly}, the order of PlanetElements.
const PlaceCase place_cases[] = {
    {"Venus, fourth quadrant",
     2,
     2448976.5,
     {76.61655398, 3.39459136, 0.00677524, 0.72332982, 54.84854141, -4064.65568777},
     {-0.02822126, -0.90225891, -0.39118658},
     {21.078175561, 5e-10},
     {-18.887753815, 5e-10},
     {0.910888697, 5e-10},
     {72.958176, 5e-7},
     {-3.772741, 5e-7}},
    {"Mercury beyond quadrature, cosine of the phase below zero",
     1,
     2447892.5,
     {48.21227595, 7.00480407, 0.20562971, 0.38709831, 29.08819845, -14772.45679072},
     {0.17590535, -0.88762068, -0.38488968},
     {19.845242601, 5e-10},
     {-20.522549534, 5e-10},
     {0.782084217, 5e-10},
     {122.223061, 5e-7},
     {0.667919, 5e-7}},
    {"Mars, second quadrant",
     3,
     2448976.5,
     {49.50379834, 1.84976872, 0.09339426, 1.52367934, 286.42697086, -1326.57408146},
     {-0.02822126, -0.90225891, -0.39118658},
     {7.805953379, 5e-10},
     {24.603634822, 5e-10},
     {0.648127873, 5e-10},
     {15.937059, 5e-7},
     {-0.996790, 5e-7}},
    {"Saturn, first quadrant, negative angles",
     5,
     2451544.5,
     {113.6655116, 2.48887811, 0.05550863, 9.5549096, -20.60875126, -42.9960379},
     {0.16835061, -0.88887012, -0.38534506},
     {2.572346238, 5e-10},
     {12.549387959, 5e-10},
     {8.645825933, 5e-10},
     {5.304537, 5e-7},
     {1.832006, 5e-7}},
};

TEST(ApparentPlace, ReproducesReferencePlaces) {
  for (const auto& c : place_cases) {
    const astro::ApparentPlace p = astro::apparent_place(c.elements, c.julian_day, c.sun, c.planet);
    EXPECT_NEAR(p.right_ascension, c.right_ascension.expected, c.right_ascension.tolerance)
        << c.what;
    EXPECT_NEAR(p.declination, c.declination.expected, c.declination.tolerance) << c.what;
    EXPECT_NEAR(p.geocentric_distance, c.distance.expected, c.distance.tolerance) << c.what;
    EXPECT_NEAR(p.phase_angle, c.phase_angle.expected, c.phase_angle.tolerance) << c.what;
    EXPECT_NEAR(p.magnitude, c.magnitude.expected, c.magnitude.tolerance) << c.what;
  }
}

// A circular, uninclined orbit with node, perihelion and mean anomaly all zero puts
// the planet exactly at (a, 0, 0) from the Sun, whatever the obliquity; placing the
// Sun at (geocentric - heliocentric) then yields any chosen geocentric vector
// exactly, when the numbers are small integers.
astro::ApparentPlace probe(double a, double xi, double eta, double zeta,
                           astro::PlanetIndex planet = 4) {
  const astro::PlanetElements elements{0, 0, 0, a, 0, 0};
  return astro::apparent_place(elements, 2451545.0, astro::SunPlace{xi - a, eta, zeta}, planet);
}

struct DirectionCase {
  const char* what;
  double xi, eta, zeta;   // AU, geocentric
  Value right_ascension;  // hours
  Value declination;      // degrees
};

const DirectionCase direction_cases[] = {
    {"on the equinox", 2, 0, 0, {0, 0}, {0, 0}},
    {"first quadrant", 4, 3, 0, {2.457993176389601, 1e-12}, {0, 0}},
    {"on the 6 h axis", 0, 2, 0, {6, 0}, {0, 0}},
    {"second quadrant", -3, 4, 0, {8.457993176389602, 1e-12}, {0, 0}},
    {"opposite the equinox", -2, 0, 0, {12, 0}, {0, 0}},
    {"third quadrant", -4, -3, 0, {14.457993176389602, 1e-12}, {0, 0}},
    {"on the 18 h axis", 0, -2, 0, {18, 0}, {0, 0}},
    {"fourth quadrant", 3, -4, 0, {20.457993176389603, 1e-12}, {0, 0}},
    {"north of the equator", 4, 3, 5, {2.457993176389601, 1e-12}, {45, 1e-12}},
    {"south of the equator on the 18 h axis", 0, -2, -2, {18, 0}, {-45, 1e-12}},
    {"at the north pole", 0, 0, 2, {0, 0}, {90, 0}},
    {"at the south pole", 0, 0, -2, {0, 0}, {-90, 0}},
};

TEST(ApparentPlace, RightAscensionFollowsTheQuadrantOfTheGeocentricVector) {
  for (const auto& c : direction_cases) {
    const astro::ApparentPlace p = probe(3, c.xi, c.eta, c.zeta);
    EXPECT_NEAR(p.right_ascension, c.right_ascension.expected, c.right_ascension.tolerance)
        << c.what;
    EXPECT_NEAR(p.declination, c.declination.expected, c.declination.tolerance) << c.what;
  }
}

struct PhaseCase {
  const char* what;
  double a;         // AU, Sun-planet distance
  double xi, eta;   // AU, geocentric
  double expected;  // degrees
};

const PhaseCase phase_cases[] = {
    {"planet beyond the Sun, in line: cosine 1", 3, 4, 0, 0},
    {"right angle at the planet: cosine 0", 3, 0, 4, 90},
    {"planet between Earth and Sun, in line: cosine -1", 3, -2, 0, 180},
    // Collinear geometries where rounding takes the cosine just past +-1.
    {"rounding past cosine 1", 0.001, 0.027, 0, 0},
    {"rounding past cosine -1", 0.002, -0.013, 0, 180},
};

TEST(ApparentPlace, PhaseAngleIsExactAndFiniteAtTheLimitsOfItsCosine) {
  for (const auto& c : phase_cases) {
    const astro::ApparentPlace p = probe(c.a, c.xi, c.eta, 0);
    EXPECT_EQ(p.phase_angle, c.expected) << c.what;
  }
}

// The term each planet adds to 5 log10(r Delta), worked out by hand from its
// formula at the phase angles 0, 90 and 180 degrees.
struct MagnitudeCase {
  const char* what;
  astro::PlanetIndex planet;
  double term_at_0, term_at_90, term_at_180;
};

const MagnitudeCase magnitude_cases[] = {
    // 1.16 + 0.02838 (p - 50) + 0.000102 (p - 50)^2
    {"Mercury", 1, -0.004, 2.4584, 6.5732},
    // -4 + 0.01322 p + 4.247e-7 p^3
    {"Venus", 2, -4, -2.5005937, 0.8564504},
    // -1.3 + 0.01486 p
    {"Mars", 3, -1.3, 0.0374, 1.3748},
    {"Jupiter, whatever the phase", 4, -8.93, -8.93, -8.93},
    // -9.62 + 0.35188 p + 0.003086 p^2
    {"Saturn", 5, -9.62, 47.0458, 153.7048},
    {"Uranus, whatever the phase", 6, -6.85, -6.85, -6.85},
    {"Neptune, whatever the phase", 7, -7.05, -7.05, -7.05},
    {"an index below 1 gets no term", 0, 0, 0, 0},
    {"an index above 7 gets no term", 8, 0, 0, 0},
};

TEST(ApparentPlace, MagnitudeIsTheDistanceTermPlusThePlanetsPhaseTerm) {
  // r = 3 and Delta = 4 in each geometry, with phase angles 0, 90 and 180.
  const double m0 = 5 * std::log10(12.0);
  for (const auto& c : magnitude_cases) {
    const struct {
      double xi, eta, term;
    } geometries[] = {{4, 0, c.term_at_0}, {0, 4, c.term_at_90}, {-4, 0, c.term_at_180}};
    for (const auto& g : geometries) {
      EXPECT_NEAR(probe(3, g.xi, g.eta, 0, c.planet).magnitude, m0 + g.term, 1e-12)
          << c.what << " at (" << g.xi << ", " << g.eta << ")";
    }
  }
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "astro/sun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double rad(double degrees) {
  return degrees * pi / 180;
}

struct Expectation {
  const char* what;
  double (*get)(const astro::SolarTheory&);
  double value;
  double tolerance;  // half a unit in the last quoted digit
};

double lambda(const astro::SolarTheory& s) {
  return s.apparent_longitude;
}
double radius(const astro::SolarTheory& s) {
  return s.radius_vector;
}
double obliquity(const astro::SolarTheory& s) {
  return s.obliquity;
}
double ra_degrees(const astro::SolarTheory& s) {
  return s.right_ascension * 180 / pi;
}
double ra_hours(const astro::SolarTheory& s) {
  return s.right_ascension * 12 / pi;
}
double dec_degrees(const astro::SolarTheory& s) {
  return s.declination * 180 / pi;
}
double x(const astro::SolarTheory& s) {
  return s.place.x;
}
double y(const astro::SolarTheory& s) {
  return s.place.y;
}
double z(const astro::SolarTheory& s) {
  return s.place.z;
}

struct SolarCase {
  const char* what;
  double julian_day;  // days
  std::vector<Expectation> expected;
};

const SolarCase solar_cases[] = {
    {"1900 January 0.5, T = 0",
     2415020,
     {{"lambda", lambda, 279.640796, 5e-7},
      {"R", radius, 0.983266, 5e-7},
      {"obliquity", obliquity, 23.451813, 5e-7},
      {"right ascension", ra_degrees, 280.49038, 5e-6},
      {"declination", dec_degrees, -23.101241, 5e-7},
      {"x", x, 0.164668, 5e-7},
      {"y", y, -0.889304, 5e-7},
      {"z", z, -0.385791, 5e-7}}},
    {"1992 October 13, 0h: lambda stays unreduced",
     2448908.5,
     {{"lambda", lambda, 33679.905, 5e-4},
      {"R", radius, 0.99760, 5e-6},
      {"right ascension", ra_degrees, 198.377, 5e-4},
      {"right ascension, hours", ra_hours, 13.2251, 5e-5},
      {"declination", dec_degrees, -7.7836, 5e-5},
      {"x", x, -0.938001, 5e-7},
      {"y", y, -0.311617, 5e-7},
      {"z", z, -0.135107, 5e-7}}},
    {"2000 January 1, 0h",
     2451544.5,
     {{"x", x, 0.168351, 5e-7}, {"y", y, -0.888870, 5e-7}, {"z", z, -0.385345, 5e-7}}},
};

TEST(SolarTheory, ReproducesReferenceDates) {
  for (const auto& c : solar_cases) {
    const astro::SolarTheory theory = astro::solar_theory(c.julian_day);
    for (const auto& e : c.expected) {
      EXPECT_NEAR(e.get(theory), e.value, e.tolerance) << c.what << ": " << e.what;
    }
  }
}

TEST(SolarTheory, PositionIsTheTheorysPlace) {
  for (const auto& c : solar_cases) {
    const astro::SunPlace place = astro::solar_position(c.julian_day);
    const astro::SunPlace full = astro::solar_theory(c.julian_day).place;
    EXPECT_EQ(place.x, full.x) << c.what;
    EXPECT_EQ(place.y, full.y) << c.what;
    EXPECT_EQ(place.z, full.z) << c.what;
  }
}

// The quadrant rule must reproduce the plain rotation of (R, lambda) about the
// equinox by the obliquity, whatever multiple of 360 degrees lambda carries.
TEST(SolarTheory, PlaceIsTheEclipticVectorTurnedByTheObliquity) {
  constexpr double first_day = 2305447.5;  // 1600 January 1
  constexpr double last_day = 2597641.5;   // 2400 January 1
  constexpr double tolerance = 1e-12;      // AU
  for (double jd = first_day; jd <= last_day; jd += 997) {
    const astro::SolarTheory s = astro::solar_theory(jd);
    const double r = s.radius_vector;
    const double k = rad(s.obliquity);

    const double l = rad(s.apparent_longitude);
    EXPECT_NEAR(s.place.x, r * std::cos(l), tolerance) << jd;
    EXPECT_NEAR(s.place.y, r * std::cos(k) * std::sin(l), tolerance) << jd;
    EXPECT_NEAR(s.place.z, r * std::sin(k) * std::sin(l), tolerance) << jd;

    double reduced = std::fmod(s.apparent_longitude, 360.0);
    if (reduced < 0) reduced += 360;
    const double lr = rad(reduced);
    EXPECT_NEAR(s.place.x, r * std::cos(lr), tolerance) << jd;
    EXPECT_NEAR(s.place.y, r * std::cos(k) * std::sin(lr), tolerance) << jd;
    EXPECT_NEAR(s.place.z, r * std::sin(k) * std::sin(lr), tolerance) << jd;

    EXPECT_GE(s.right_ascension, 0) << jd;
    EXPECT_LT(s.right_ascension, 2 * pi) << jd;
  }
}

}  // namespace

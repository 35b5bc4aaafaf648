// SPDX-License-Identifier: MIT
#include "astro/observer.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "astro/calendar.h"
#include "astro/delta_t.h"
#include "astro/precise.h"
#include "tests/astro/skyfield_observer.h"
#include "tests/common/case_names.h"

namespace {

using tarvo::testing::PrintTo;

constexpr double radians_per_degree = M_PI / 180;
constexpr double arcseconds_per_radian = 180 / M_PI * 3600;
constexpr double seconds_per_radian = 86400 / (2 * M_PI);  // of time

double julian_day_of(int year, int month, int day, int hour = 0, int minute = 0,
                     double second = 0) {
  return astro::julian_day(static_cast<std::int16_t>(hour), static_cast<std::int16_t>(minute), 0,
                           0, static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                           static_cast<std::int16_t>(year), second);
}

// Angle between two directions given as (longitude-like, latitude-like)
// degrees, arcseconds: right ascension and declination (the first in hours
// when `hours`), or azimuth and altitude.
double separation(double a1, double b1, double a2, double b2, bool hours) {
  const double scale = hours ? 15 : 1;
  return eraSeps(a1 * scale * radians_per_degree, b1 * radians_per_degree,
                 a2 * scale * radians_per_degree, b2 * radians_per_degree) *
         arcseconds_per_radian;
}

// The site's geocentric vector: Meeus's worked example (Palomar, on the
// IAU 1976 ellipsoid, whose radius is 3 m more than WGS84's: 5e-7 of it),
// and ERFA's own eraPvtob, which turns the same model with the Earth.
TEST(SiteGeometry, PalomarAsMeeusWorksIt) {
  // Meeus, Astronomical Algorithms, 2nd ed., example 11.a: latitude
  // +33 21' 22", height 1706 m: rho sin(phi') = +0.546861, rho cos(phi') =
  // +0.836339, in equatorial radii.
  const astro::Site palomar{33 + 21 / 60.0 + 22 / 3600.0, -116.8625, 1706};
  const astro::SiteGeometry site = astro::site_geometry(palomar);
  constexpr double equatorial_radius = 6378137 / ERFA_DAU;  // AU, WGS84
  EXPECT_NEAR(site.axial_height / equatorial_radius, 0.546861, 2e-6);
  EXPECT_NEAR(site.axis_distance / equatorial_radius, 0.836339, 2e-6);
}

struct SiteCase {
  std::string name;
  astro::Site site;
  double sidereal_time;  // radians
};

class SiteVector : public ::testing::TestWithParam<SiteCase> {};

TEST_P(SiteVector, IsErfaPvtobInAuAndAuPerDay) {
  const SiteCase& c = GetParam();
  const astro::PositionVelocity pv =
      astro::site_position_velocity(astro::site_geometry(c.site), c.sidereal_time);
  double erfa_pv[2][3];  // m, m/s
  eraPvtob(c.site.longitude * radians_per_degree, c.site.latitude * radians_per_degree,
           c.site.height, 0, 0, 0, c.sidereal_time, erfa_pv);
  for (int i = 0; i < 3; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_NEAR(pv.position[k] * ERFA_DAU, erfa_pv[0][i], 1e-6) << "position " << i;  // m
    EXPECT_NEAR(pv.velocity[k] * ERFA_DAU / ERFA_DAYSEC, erfa_pv[1][i], 1e-9)
        << "velocity " << i;  // m/s
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sites, SiteVector,
    ::testing::Values(SiteCase{"Equator", {0, 0, 0}, 0.3},
                      SiteCase{"MidLatitude", {45, 10, 0}, 2.0},
                      SiteCase{"Svalbard", {78, 15, 0}, 4.0},
                      SiteCase{"NorthPole", {90, 0, 0}, 1.0},
                      SiteCase{"SouthPoleHigh", {-90, 0, 2835}, 5.5},
                      SiteCase{"DateLineEast", {-17, 180, 0}, 6.0},
                      SiteCase{"DateLineWest", {-17, -180, 0}, 6.0},
                      SiteCase{"HighSite", {19.8, -155.5, 4000}, 3.1}),
    tarvo::testing::ByName());

// Greenwich sidereal time: Meeus's worked examples, in the IAU 1982
// expression with the 1980 nutation. The IAU 2006 expression, on the
// precession as IAU 2000 corrected it, parts from it by 3 ms of time in 1987.
struct SiderealCase {
  std::string name;
  double julian_day;     // UT
  double mean_seconds;   // of time, after 0h
  double apparent_seconds;  // NaN where the example gives none
};

class SiderealTimeOf : public ::testing::TestWithParam<SiderealCase> {};

TEST_P(SiderealTimeOf, MatchesMeeus) {
  const SiderealCase& c = GetParam();
  astro::SiderealClock clock(astro::Equator::true_of_date);
  const astro::SiderealTime st = clock.at(c.julian_day);
  EXPECT_NEAR(st.mean * seconds_per_radian, c.mean_seconds, 5e-3);
  EXPECT_DOUBLE_EQ(st.mean, astro::mean_sidereal_time(c.julian_day));
  if (!std::isnan(c.apparent_seconds)) {
    EXPECT_NEAR((st.mean + st.equation_of_the_equinoxes) * seconds_per_radian,
                c.apparent_seconds, 5e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SiderealTimeOf,
    ::testing::Values(
        // Example 12.a: 1987 April 10, 0h UT: 13h10m46.3668s mean,
        // 13h10m46.1351s apparent (example 12.a continued, 22.a's nutation).
        SiderealCase{"Meeus12a", julian_day_of(1987, 4, 10), 13 * 3600 + 10 * 60 + 46.3668,
                     13 * 3600 + 10 * 60 + 46.1351},
        // Example 12.b: 1987 April 10, 19h21m00s UT: 8h34m57.0896s.
        SiderealCase{"Meeus12b", julian_day_of(1987, 4, 10, 19, 21), 8 * 3600 + 34 * 60 + 57.0896,
                     std::nan("")}),
    tarvo::testing::ByName());

// The clock's segments against the equation of the equinoxes evaluated in
// full, over the precise theory's years: within the 4 mas its doc block says.
TEST(SiderealClock, SegmentsKeepWithinFourMilliarcsecondsOfTheFullEquation) {
  astro::SiderealClock clock(astro::Equator::true_of_date);
  double worst = 0;
  for (double jd = astro::precise::first_julian_day; jd < astro::precise::last_julian_day;
       jd += 97.37) {
    for (double offset : {0.0, 0.21, 13.7, 31.9, 47.05, 63.99}) {
      const double t = jd + offset;
      const double tt = t + astro::delta_t_seconds(astro::decimal_year(t)) / 86400;
      worst = std::fmax(worst, std::abs(clock.equation_of_the_equinoxes_at(t) -
                                        astro::equation_of_the_equinoxes(tt)));
    }
  }
  EXPECT_LT(worst * arcseconds_per_radian, 0.004);
  EXPECT_GT(worst * arcseconds_per_radian, 0);
}

TEST(SiderealClock, MeanEquatorHasNoEquationOfTheEquinoxes) {
  astro::SiderealClock clock(astro::Equator::mean_of_date);
  const double jd = julian_day_of(2024, 3, 1, 5);
  EXPECT_EQ(clock.at(jd).equation_of_the_equinoxes, 0);
  EXPECT_EQ(clock.at(jd).mean, astro::mean_sidereal_time(jd));
}

// Near J2000 the equation of the equinoxes of the IAU 2006 frame is the
// classical series (the nutation in longitude times the cosine of the mean
// obliquity, and the complementary terms: eraEe00), to a few tenths of a
// milliarcsecond; a thousand years away it parts from it by 7 and 12 mas.
TEST(EquationOfTheEquinoxes, IsTheClassicalSeriesNearJ2000) {
  struct Instant {
    double tt;
    double tolerance;  // arcseconds
  };
  for (const Instant& i : {Instant{2451545.0, 2e-4}, Instant{2433282.5, 2e-4},
                           Instant{2469807.5, 2e-4}, Instant{2086400.0, 0.015},
                           Instant{2816700.0, 0.015}}) {
    double dpsi = 0, deps = 0;
    eraNut00b(i.tt, 0, &dpsi, &deps);
    const double classical = eraEe00(i.tt, 0, eraObl06(i.tt, 0), dpsi);
    EXPECT_NEAR(astro::equation_of_the_equinoxes(i.tt) * arcseconds_per_radian,
                classical * arcseconds_per_radian, i.tolerance)
        << i.tt;
  }
}

// Saemundsson's refraction against Bennett's, the formula it inverts
// (R = 1' / tan(h0 + 7.31 / (h0 + 4.4)) at the apparent altitude h0,
// J. Navigation 35, 255, 1982): the two published models agree within 0.07'
// from the horizon up.
TEST(Refraction, AgreesWithBennettAtTheApparentAltitude) {
  for (double h = -0.5; h <= 89.5; h += 0.25) {
    const double r = astro::refraction(h);
    const double h0 = h + r;
    const double bennett = 1 / std::tan((h0 + 7.31 / (h0 + 4.4)) * radians_per_degree) / 60;
    EXPECT_NEAR(r * 60, bennett * 60, 0.07) << "airless altitude " << h;
  }
}

TEST(Refraction, LiftsTheStandardHorizonAndVanishesAtTheZenith) {
  // A body 34' below the airless horizon stands within a minute of arc of
  // the apparent one: the standard refraction of the risings and settings.
  EXPECT_NEAR((-34.0 / 60 + astro::refraction(-34.0 / 60)) * 60, 0, 1);
  EXPECT_NEAR(astro::refraction(90) * 3600, 0, 1e-3);
  // Pressure scales it; no air, no refraction; a colder air refracts more.
  const double standard = astro::refraction(5);
  EXPECT_DOUBLE_EQ(astro::refraction(5, {505, 10}), standard / 2);
  EXPECT_EQ(astro::refraction(5, {0, 10}), 0);
  EXPECT_GT(astro::refraction(5, {1010, -20}), standard);
  EXPECT_TRUE(std::isnan(astro::refraction(5, {1010, -273})));
}

TEST(Refraction, RefractedAltitudeKeepsRisingBelowTheHorizon) {
  EXPECT_EQ(astro::refraction(-7), astro::refraction(-1));
  double previous = -90 + astro::refraction(-90);
  for (double h = -89.9; h <= 90; h += 0.1) {
    const double refracted = h + astro::refraction(h);
    EXPECT_GT(refracted, previous) << h;
    previous = refracted;
  }
}

// What Skyfield computes over DE405 (tests/astro/skyfield_observer.h, made by
// tools/accuracy/observer.py).
const astro::Site& site_of(const skyfield_fixture::Place& p, astro::Site& out) {
  const auto& s = skyfield_fixture::sites[p.site];
  out = {s.latitude, s.longitude, s.height};
  return out;
}

std::string describe(const skyfield_fixture::Place& p) {
  return std::string(skyfield_fixture::sites[p.site].name) + " planet " +
         std::to_string(p.planet) + " JD " + std::to_string(p.julian_day);
}

// The reduction alone: Skyfield's own geocentric place, seen from the site by
// tarvo, against Skyfield's topocentric one. What differs is the nutation
// model under the sidereal time (IAU 2000B here, 2000A there) and the order of
// parallax and aberration: a few milliarcseconds.
TEST(TopocentricPlace, ReducesSkyfieldsGeocentricPlaceToItsTopocentricOne) {
  for (const auto& p : skyfield_fixture::places) {
    astro::Site site;
    astro::Observer observer(site_of(p, site), astro::Equator::true_of_date);
    const astro::ApparentPlace geocentric{p.geocentric_ra, p.geocentric_dec, 0, 0,
                                          p.geocentric_distance};
    const astro::TopocentricPlace t = observer.place(geocentric, p.julian_day);
    EXPECT_LT(separation(t.right_ascension, t.declination, p.topocentric_ra, p.topocentric_dec,
                         true),
              0.01)
        << describe(p);
    EXPECT_LT(separation(t.azimuth, t.altitude, p.azimuth, p.altitude, false), 0.01)
        << describe(p);
    EXPECT_LT(std::abs(std::remainder(t.hour_angle - p.hour_angle, 24)) * 15 * 3600 *
                  std::cos(p.topocentric_dec * radians_per_degree),
              0.01)
        << describe(p);
    EXPECT_GE(t.hour_angle, -12);
    EXPECT_LE(t.hour_angle, 12);
    EXPECT_NEAR(t.distance, p.topocentric_distance, 1e-8) << describe(p);
    // Skyfield refracts by Bennett's formula at the apparent altitude, and not
    // at all below -1 degree or above 89.9.
    if (p.altitude > -1 && p.refracted_altitude > -1 && p.refracted_altitude < 89.9) {
      EXPECT_NEAR(t.refracted_altitude * 3600, p.refracted_altitude * 3600, 6) << describe(p);
    }
  }
}

// The whole chain: the precise theory's geocentric place, then the site.
// Within the precise theory's own accuracy against DE405: 1", 3.5" for
// Uranus and Neptune.
TEST(TopocentricPlace, PreciseTheoryFromTheSiteMatchesDe405) {
  for (const auto& p : skyfield_fixture::places) {
    astro::Site site;
    astro::Observer observer(site_of(p, site), astro::Equator::true_of_date);
    astro::precise::Ephemeris ephemeris(static_cast<astro::PlanetIndex>(p.planet));
    const astro::TopocentricPlace t = observer.place(ephemeris.place(p.julian_day), p.julian_day);
    const double tolerance = p.planet >= 6 ? 3.5 : 1.0;  // arcseconds
    EXPECT_LT(separation(t.right_ascension, t.declination, p.topocentric_ra, p.topocentric_dec,
                         true),
              tolerance)
        << describe(p);
    EXPECT_LT(separation(t.azimuth, t.altitude, p.azimuth, p.altitude, false), tolerance)
        << describe(p);
  }
}

// The same place from a longitude of +180 and of -180 degrees: one site.
TEST(TopocentricPlace, DateLineFromEitherSideIsOneSite) {
  astro::Observer east({-17, 180, 0}, astro::Equator::true_of_date);
  astro::Observer west({-17, -180, 0}, astro::Equator::true_of_date);
  const astro::ApparentPlace mars{7.25, 23.5, 0, 0, 0.62};
  for (double jd = 2460000.5; jd < 2460001.5; jd += 0.0625) {
    const astro::TopocentricPlace a = east.place(mars, jd);
    const astro::TopocentricPlace b = west.place(mars, jd);
    EXPECT_LT(separation(a.azimuth, a.altitude, b.azimuth, b.altitude, false), 1e-6);
    EXPECT_NEAR(std::remainder(a.hour_angle - b.hour_angle, 24), 0, 1e-10);
  }
}

// The classical theory's places are of the mean equator: the same place read
// against the mean equator has its hour angle less the equation of the
// equinoxes, and nothing else moves.
TEST(TopocentricPlace, MeanEquatorCountsTheHourAngleFromMeanSiderealTime) {
  const astro::Site site{45, 10, 0};
  astro::Observer true_equator(site, astro::Equator::true_of_date);
  astro::Observer mean_equator(site, astro::Equator::mean_of_date);
  const astro::ApparentPlace venus{2.5, 12.25, 0, 0, 1.1};
  const double jd = julian_day_of(2030, 7, 14, 3, 30);
  const astro::SiderealTime st = true_equator.clock().at(jd);
  ASSERT_GT(std::abs(st.equation_of_the_equinoxes * arcseconds_per_radian), 1);
  const astro::TopocentricPlace a = true_equator.place(venus, jd);
  const astro::TopocentricPlace b = mean_equator.place(venus, jd);
  // The parallax, a function of the hour angle, moves by 1e-5 of that.
  EXPECT_NEAR(std::remainder(a.hour_angle - b.hour_angle, 24) * 15 * 3600,
              st.equation_of_the_equinoxes * arcseconds_per_radian, 1e-3);
  EXPECT_NEAR(a.declination * 3600, b.declination * 3600, 1e-3);
}

// A near body on the geocentric horizon: the parallax lowers it by the angle
// the site's radius makes seen from it (the Moon's by a degree).
TEST(TopocentricPlace, ParallaxLowersANearBodyOnTheHorizonByTheSitesRadius) {
  const astro::Site equator{0, 0, 0};
  astro::Observer observer(equator, astro::Equator::true_of_date);
  const double jd = 2460000.5;
  const astro::SiderealTime st = observer.clock().at(jd);
  // On the equator, 6 hours east of the meridian: geocentric altitude 0.
  const double ra_hours = (st.mean + st.equation_of_the_equinoxes) * 12 / M_PI + 6;
  constexpr double moon_distance = 0.00257;  // AU
  const astro::ApparentPlace moon{std::fmod(ra_hours, 24.0), 0, 0, 0, moon_distance};
  const astro::TopocentricPlace t = observer.place(moon, jd);
  const double radius = 6378137 / ERFA_DAU;  // AU
  // The diurnal aberration moves it by 5 mas (v/c times the parallax's sine).
  EXPECT_NEAR(t.altitude, -std::atan(radius / moon_distance) / radians_per_degree, 1e-5);
  EXPECT_NEAR(t.azimuth, 90, 1e-6);
  EXPECT_NEAR(t.distance, std::hypot(moon_distance, radius), 1e-12);
}

}  // namespace

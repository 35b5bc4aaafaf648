// SPDX-License-Identifier: MIT
#include "astro/rise_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "astro/precise.h"
#include "tests/astro/skyfield_observer.h"
#include "tests/common/case_names.h"

namespace {

using astro::HorizonEventKind;
using tarvo::testing::PrintTo;

constexpr double radians_per_degree = M_PI / 180;
constexpr double seconds_per_day = 86400;

astro::PlaceFunction precise_theory(astro::PlanetIndex planet) {
  auto ephemeris = std::make_shared<astro::precise::Ephemeris>(planet);
  return [ephemeris](double jd) { return ephemeris->place(jd); };
}

std::vector<astro::HorizonEvent> events_of(const astro::HorizonDay& day) {
  return {day.events.begin(), day.events.begin() + day.count};
}

std::vector<astro::HorizonEvent> without_transits(std::vector<astro::HorizonEvent> events) {
  std::erase_if(events, [](const astro::HorizonEvent& e) { return e.kind == HorizonEventKind::transit; });
  return events;
}

// A star: the same place at every instant, far enough for no parallax.
astro::PlaceFunction fixed_star(double ra_hours, double dec_degrees) {
  return [=](double) { return astro::ApparentPlace{ra_hours, dec_degrees, 0, 0, 1e9}; };
}

// What the search must find for a star, from the spherical triangle: its hour
// angle at the horizon altitude h0, cos H0 = (sin h0 - sin phi sin dec) /
// (cos phi cos dec), and the hour angle's line through the day (the mean
// sidereal time at the day's ends, as the search takes it).
struct StarCase {
  std::string name;
  double latitude;   // degrees
  double longitude;  // degrees
  double dec;        // degrees
  double horizon;    // degrees
  double transit_after_0h;  // minutes: where the right ascension puts the first transit
};

class Star : public ::testing::TestWithParam<StarCase> {};

TEST_P(Star, RisesTransitsAndSetsWhereTheSphericalTriangleSays) {
  const StarCase& c = GetParam();
  const double day = 2460400.5;
  const double theta0 = astro::mean_sidereal_time(day) + c.longitude * radians_per_degree;
  const double theta1 = astro::mean_sidereal_time(day + 1) + c.longitude * radians_per_degree;
  const double rate = astro::earth_rotation_rate +
                      std::remainder(theta1 - theta0 - astro::earth_rotation_rate, 2 * M_PI);
  const double ra = theta0 + c.transit_after_0h / 1440 * rate;  // radians
  astro::RiseSetSearch search({c.latitude, c.longitude, 0}, astro::Equator::mean_of_date,
                              fixed_star(std::fmod(ra * 12 / M_PI + 48, 24), c.dec));
  const astro::HorizonDay found = search.day(day, c.horizon);

  // Every instant in the day where the hour angle is `hour_angle`.
  std::vector<astro::HorizonEvent> expected;
  const auto at_hour_angle = [&](HorizonEventKind kind, double hour_angle) {
    const double from_start = std::remainder(hour_angle - (theta0 - ra), 2 * M_PI);
    for (double t = day + (from_start < 0 ? from_start + 2 * M_PI : from_start) / rate;
         t < day + 1; t += 2 * M_PI / rate) {
      expected.push_back({kind, t, 0, 0});
    }
  };
  const double phi = c.latitude * radians_per_degree;
  const double dec = c.dec * radians_per_degree;
  const double cos_h0 = (std::sin(c.horizon * radians_per_degree) - std::sin(phi) * std::sin(dec)) /
                        (std::cos(phi) * std::cos(dec));
  at_hour_angle(HorizonEventKind::transit, 0);
  if (std::abs(cos_h0) < 1) {
    at_hour_angle(HorizonEventKind::rise, -std::acos(cos_h0));
    at_hour_angle(HorizonEventKind::set, std::acos(cos_h0));
  }
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.julian_day < b.julian_day; });

  const std::vector<astro::HorizonEvent> events = events_of(found);
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    // The diurnal aberration, which the triangle leaves out, moves a star by
    // 0.3" at most: a few hundredths of a second.
    EXPECT_NEAR(events[i].julian_day * seconds_per_day, expected[i].julian_day * seconds_per_day,
                0.15)
        << i;
    if (events[i].kind != HorizonEventKind::transit) {
      EXPECT_NEAR(events[i].altitude, c.horizon, 5e-4) << i;
    }
  }
  const bool crosses = std::abs(cos_h0) < 1;
  EXPECT_EQ(found.up_all_day, !crosses && cos_h0 < -1);
  EXPECT_EQ(found.down_all_day, !crosses && cos_h0 > 1);
}

// The culmination altitude of a star is 90 - |phi - dec| degrees: the
// grazing cases put it a hundredth of a degree either side of the horizon's.
constexpr double h0 = astro::standard_horizon;

INSTANTIATE_TEST_SUITE_P(
    Stars, Star,
    ::testing::Values(
        StarCase{"MidLatitude", 45, 10, 20, h0, 400},
        StarCase{"South", -33.9, 18.4, -40, h0, 1000},
        // Transits a minute after 0h and again four minutes before 24h; so
        // too its rising and setting come twice or once.
        StarCase{"TwoTransitsInADay", 45, 10, 20, h0, 1},
        StarCase{"TransitAtTheDaysLastMinute", 45, 10, 20, h0, 1439},
        StarCase{"GrazesAboveAt78North", 78, 15, -12 + h0 + 0.01, h0, 700},
        StarCase{"GrazesBelowAt78North", 78, 15, -12 + h0 - 0.01, h0, 700},
        // Circumpolar but for a hundredth of a degree at its lower culmination.
        StarCase{"DipsAtLowerCulmination", 78, 15, 12 + h0 - 0.01, h0, 700},
        StarCase{"CircumpolarAt78North", 78, 15, 12 + h0 + 0.01, h0, 700},
        StarCase{"NorthPoleUp", 90, 0, 5, h0, 300},
        StarCase{"NorthPoleDown", 90, 0, -5, h0, 300},
        StarCase{"SouthPole", -90, 0, -5, h0, 300},
        StarCase{"DateLine", -17, -180, -30, h0, 200},
        StarCase{"AstronomicalTwilightHorizon", 52, 0, 10, -18, 800},
        StarCase{"AboveTheHorizon", 30, 0, -10, 10, 600}),
    tarvo::testing::ByName());

// Against Skyfield's almanac over DE405 (tests/astro/skyfield_observer.h):
// the same events in the same order, within 2 s. At the poles, where the
// altitude moves by thousandths of an arcsecond a second, a time says little:
// there the altitude (of a rising or setting) or the hour angle (of a
// transit) at Skyfield's instant is held, within the precise theory's 1" (3.5"
// for Uranus and Neptune). Skyfield finds no transit at the poles themselves
// (see tools/accuracy/observer.py); the hour angle tarvo counts there is from
// the site's meridian.
TEST(RiseSet, MatchesSkyfieldsAlmanacOverDe405) {
  std::vector<std::vector<const skyfield_fixture::Event*>> reference(
      std::size(skyfield_fixture::days));
  for (const auto& e : skyfield_fixture::events) {
    reference[static_cast<std::size_t>(e.day)].push_back(&e);
  }
  for (std::size_t d = 0; d < std::size(skyfield_fixture::days); ++d) {
    const auto& day = skyfield_fixture::days[d];
    const auto& site = skyfield_fixture::sites[day.site];
    SCOPED_TRACE(day.name);
    const auto planet = static_cast<astro::PlanetIndex>(day.planet);
    astro::RiseSetSearch search({site.latitude, site.longitude, site.height},
                                astro::Equator::true_of_date, precise_theory(planet));
    const astro::HorizonDay found = search.day(day.start);
    const bool pole = std::abs(site.latitude) == 90;
    const std::vector<astro::HorizonEvent> events =
        pole ? without_transits(events_of(found)) : events_of(found);
    ASSERT_EQ(events.size(), reference[d].size());

    const double tolerance = planet >= 6 ? 3.5 : 1.0;  // arcseconds
    for (std::size_t i = 0; i < events.size(); ++i) {
      const skyfield_fixture::Event& r = *reference[d][i];
      ASSERT_EQ(static_cast<int>(events[i].kind), r.kind) << i;
      if (std::abs(site.latitude) <= 80) {
        EXPECT_NEAR(events[i].julian_day * seconds_per_day, r.julian_day * seconds_per_day, 2)
            << i;
      }
      const astro::TopocentricPlace there = search.place(day.start, r.julian_day);
      if (events[i].kind == HorizonEventKind::transit) {
        EXPECT_NEAR(there.hour_angle * 15 * 3600 * std::cos(there.declination * radians_per_degree),
                    0, tolerance)
            << i;
      } else {
        EXPECT_NEAR(there.altitude * 3600, astro::standard_horizon * 3600, tolerance) << i;
      }
      EXPECT_NEAR(std::remainder(there.azimuth - r.azimuth, 360) * 3600, 0,
                  tolerance / std::cos(r.altitude * radians_per_degree))
          << i;
    }
    if (without_transits(events).empty()) {
      EXPECT_EQ(found.up_all_day, day.up_at_start);
      EXPECT_EQ(found.down_all_day, !day.up_at_start);
    } else {
      EXPECT_FALSE(found.up_all_day || found.down_all_day);
    }
  }
}

// One site, whichever sign its longitude of 180 degrees has.
TEST(RiseSet, DateLineFromEitherSideGivesTheSameEvents) {
  for (double start : {2440000.5, 2455555.5, 2470001.5}) {
    astro::RiseSetSearch east({-17, 180, 0}, astro::Equator::true_of_date, precise_theory(5));
    astro::RiseSetSearch west({-17, -180, 0}, astro::Equator::true_of_date, precise_theory(5));
    const auto a = events_of(east.day(start));
    const auto b = events_of(west.day(start));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].kind, b[i].kind);
      EXPECT_NEAR(a[i].julian_day * seconds_per_day, b[i].julian_day * seconds_per_day, 1e-3);
    }
  }
}

// Day after day, each rising once and only once: over a year of Saturn at
// 45 degrees north, where once the rising comes twice in a UT day, the
// risings of consecutive days follow each other a day less four minutes or
// so apart, none lost or counted twice at midnight.
TEST(RiseSet, ConsecutiveDaysHoldEachRisingOnce) {
  astro::RiseSetSearch search({45, 10, 0}, astro::Equator::true_of_date, precise_theory(5));
  std::vector<double> risings;
  int days_with_two = 0;
  for (double day = 2459215.5; day < 2459215.5 + 400; day += 1) {
    int today = 0;
    for (const auto& e : events_of(search.day(day))) {
      if (e.kind == HorizonEventKind::rise) {
        risings.push_back(e.julian_day);
        ++today;
      }
    }
    days_with_two += today == 2;
  }
  EXPECT_EQ(days_with_two, 1);
  for (std::size_t i = 1; i < risings.size(); ++i) {
    const double hours = (risings[i] - risings[i - 1]) * 24;
    EXPECT_GT(hours, 23.7) << i;
    EXPECT_LT(hours, 24.1) << i;
  }
}

// At the precise theory's first and last days the theory is asked nothing
// outside them, and the days come out whole.
TEST(RiseSet, TheTheorysFirstAndLastDaysStayWithinIt) {
  double earliest = INFINITY, latest = -INFINITY;
  auto ephemeris = std::make_shared<astro::precise::Ephemeris>(3);
  const astro::PlaceFunction watched = [&, ephemeris](double jd) {
    earliest = std::fmin(earliest, jd);
    latest = std::fmax(latest, jd);
    return ephemeris->place(jd);
  };
  astro::RiseSetSearch search({45, 10, 0}, astro::Equator::true_of_date, watched,
                              astro::planet_track_spacing, astro::precise::first_julian_day,
                              astro::precise::last_julian_day + 1);
  for (double day : {astro::precise::first_julian_day, astro::precise::last_julian_day}) {
    const astro::HorizonDay found = search.day(day);
    EXPECT_EQ(without_transits(events_of(found)).size(), 2u) << day;
    for (const auto& e : events_of(found)) {
      EXPECT_GE(e.julian_day, day);
      EXPECT_LE(e.julian_day, day + 1);
    }
  }
  EXPECT_GE(earliest, astro::precise::first_julian_day);
  EXPECT_LE(latest, astro::precise::last_julian_day + 1);
}

}  // namespace

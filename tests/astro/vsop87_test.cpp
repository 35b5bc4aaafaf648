// SPDX-License-Identifier: MIT
#include "astro/vsop87.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libnova/vsop87.h>

#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "astro/precise.h"
#include "tests/common/case_names.h"

namespace {

using astro::vsop87::Spherical;
using astro::vsop87::Summation;

constexpr double radians_per_degree = M_PI / 180;

struct BodyCase {
  std::string name;
  int body;
};

void PrintTo(const BodyCase& c, std::ostream* out) {
  *out << c.name;
}

const std::vector<BodyCase> bodies = {
    {"Earth", 0},   {"Mercury", 1}, {"Venus", 2},  {"Mars", 3},
    {"Jupiter", 4}, {"Saturn", 5},  {"Uranus", 6}, {"Neptune", 7},
};

// Instants across the precise theory's years and a little beyond, at odd hours,
// and two far outside where the powers of t weigh most.
std::vector<double> table_days() {
  std::vector<double> days;
  for (double day = 2086307.5; day <= 2816787.5; day += 7304.871) {
    days.push_back(day);
  }
  days.push_back(2451545.0);
  days.push_back(1000000.5);
  days.push_back(3500000.25);
  return days;
}

// The program's ln_calc_series is the one libnova's functions call, and it sums
// what libnova's own (the next definition, in libnova) sums, bit for bit, over
// terms of every size and arguments far beyond a turn.
TEST(Interposition, ProgramsSeriesSumIsLibnovasBitForBit) {
  using Sum = double (*)(const ln_vsop*, int, double);
  const auto ours = reinterpret_cast<Sum>(dlsym(RTLD_DEFAULT, "ln_calc_series"));
  const auto theirs = reinterpret_cast<Sum>(dlsym(RTLD_NEXT, "ln_calc_series"));
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(ours, &ln_calc_series);
  EXPECT_NE(ours, theirs);
  std::vector<ln_vsop> terms;
  for (int i = 0; i < 997; ++i) {
    terms.push_back({std::ldexp(1.0 + i % 7 * 0.13, -(i % 40)), 0.37 * i, 52.9 * i * i});
  }
  for (const double t : {-1.3, -0.37, 0.0, 0.0251, 0.99, 1.4}) {
    EXPECT_EQ(ours(terms.data(), static_cast<int>(terms.size()), t),
              theirs(terms.data(), static_cast<int>(terms.size()), t))
        << t;
  }
  EXPECT_EQ(ours(terms.data(), 0, 0.5), 0.0);
}

class Series : public ::testing::TestWithParam<BodyCase> {};

TEST_P(Series, TablesAreTakenFromTheInstalledLibnova) {
  EXPECT_TRUE(astro::vsop87::sums_itself(GetParam().body));
  EXPECT_GT(astro::vsop87::term_count(GetParam().body), 1000u);
}

// The C library's cosine in libnova's order of summation and combination: the
// tables, their order and the powers of t are libnova's exactly when every bit is.
TEST_P(Series, SummedTermAfterTermGiveLibnovasBits) {
  const int body = GetParam().body;
  for (const double day : table_days()) {
    const Spherical own = astro::vsop87::heliocentric(body, day, Summation::libm);
    const Spherical theirs = astro::vsop87::from_libnova(body, day);
    EXPECT_EQ(own.longitude, theirs.longitude) << day;
    EXPECT_EQ(own.latitude, theirs.latitude) << day;
    EXPECT_EQ(own.radius, theirs.radius) << day;
  }
}

// The vector summation within 1e-13 radian (0.02 microarcsecond) and 1e-13 AU
// of libnova's, including 3000 years outside the theory's range; its longitude
// keeps libnova's roundings of the mean motion, which alone would be 2e-11.
TEST_P(Series, VectorSumsAgreeWithLibnovaToATenthOfAMicroarcsecond) {
  const int body = GetParam().body;
  constexpr double tolerance = 1e-13;  // radians, AU
  for (const double day : table_days()) {
    const Spherical own = astro::vsop87::heliocentric(body, day, Summation::vector);
    const Spherical theirs = astro::vsop87::from_libnova(body, day);
    EXPECT_NEAR(std::remainder(own.longitude - theirs.longitude, 360.0) * radians_per_degree, 0,
                tolerance)
        << day;
    EXPECT_NEAR((own.latitude - theirs.latitude) * radians_per_degree, 0, tolerance) << day;
    EXPECT_NEAR(own.radius, theirs.radius, tolerance) << day;
    EXPECT_GE(own.longitude, 0) << day;
    EXPECT_LT(own.longitude, 360) << day;
  }
}

INSTANTIATE_TEST_SUITE_P(Bodies, Series, ::testing::ValuesIn(bodies), tarvo::testing::ByName{});

// Great-circle separation, microarcseconds, of two places (RA hours, Dec degrees).
double separation_microarcseconds(const astro::ApparentPlace& a, const astro::ApparentPlace& b) {
  const double a1 = a.right_ascension * 15 * radians_per_degree;
  const double a2 = b.right_ascension * 15 * radians_per_degree;
  const double d1 = a.declination * radians_per_degree;
  const double d2 = b.declination * radians_per_degree;
  const double h = std::pow(std::sin((d2 - d1) / 2), 2) +
                   std::cos(d1) * std::cos(d2) * std::pow(std::sin((a2 - a1) / 2), 2);
  return 2 * std::asin(std::sqrt(h)) / radians_per_degree * 3600e6;
}

// libnova's own places, as where the tables cannot be taken, give the program's
// places within 2 microarcseconds and 5e-12 AU over 7 years. libnova sums at a
// node's Julian day, whose last bit is 40 microseconds (in which the Earth moves
// 8e-12 AU, 5 microarcseconds seen at Venus' nearest, and Mercury as much
// again), and its places are moved back to the nodes' own instants; what is
// left is how the sums round: libnova adds each term onto a mean motion of
// thousands of radians, the program's sums add the mean motion last.
TEST(Fallback, LibnovaAloneGivesTheSamePlaces) {
  const double start = 2460676.5;  // 2025 January 1
  for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
    astro::precise::Ephemeris own(planet);
    std::vector<astro::ApparentPlace> places;
    for (int i = 0; i < 2000; ++i) {
      places.push_back(own.place(start + 1.3 * i));
    }
    astro::vsop87::use_libnova_only(true);
    astro::precise::Ephemeris libnova(planet);
    for (int i = 0; i < 2000; ++i) {
      const astro::ApparentPlace place = libnova.place(start + 1.3 * i);
      const astro::ApparentPlace& expected = places[static_cast<std::size_t>(i)];
      ASSERT_LT(separation_microarcseconds(place, expected), 2) << planet << " " << i;
      ASSERT_NEAR(place.geocentric_distance, expected.geocentric_distance, 5e-12)
          << planet << " " << i;
      ASSERT_NEAR(place.phase_angle, expected.phase_angle, 2e-6 / 3600) << planet << " " << i;
      ASSERT_NEAR(place.magnitude, expected.magnitude, 1e-10) << planet << " " << i;
    }
    astro::vsop87::use_libnova_only(false);
  }
}

// The nodes summed together are the places summed one by one, within what the
// two summations' instants differ by (above: Mercury at perihelion moves 5e-11
// radian in the last bit of a Julian day), to 1e-10 radian and 1e-11 AU, at
// every node of segments of the program's lengths and counts, a century apart.
TEST(Nodes, TogetherAreThePlacesOneByOne) {
  for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
    const astro::precise::Spacing spacing = astro::precise::spacing(planet);
    for (const auto& [body, length, count] :
         {std::tuple<int, double, int>{planet, spacing.planet_days, spacing.planet_nodes},
          std::tuple<int, double, int>{0, spacing.earth_days, spacing.earth_nodes}}) {
      const astro::vsop87::NodeSampler sampler(body, length, count);
      EXPECT_TRUE(sampler.together()) << body;
      for (double start = 2086307.5; start < 2816787.5; start += 36524.25 * 1.01) {
        std::vector<Spherical> places(static_cast<std::size_t>(count));
        sampler.at_nodes(start, places.data());
        for (int k = 0; k < count; ++k) {
          const double day = start + length * (std::cos(M_PI * (k + 0.5) / count) + 1) / 2;
          const Spherical alone = astro::vsop87::heliocentric(body, day);
          const Spherical& together = places[static_cast<std::size_t>(k)];
          constexpr double tolerance = 1e-10;  // radians
          EXPECT_NEAR(
              std::remainder(together.longitude - alone.longitude, 360.0) * radians_per_degree, 0,
              tolerance)
              << body << " " << day;
          EXPECT_NEAR((together.latitude - alone.latitude) * radians_per_degree, 0, tolerance)
              << body << " " << day;
          EXPECT_NEAR(together.radius, alone.radius, 1e-11) << body << " " << day;
        }
      }
    }
  }
}

// Every planet's object on its own thread at once, two of each, the Earth's
// series shared by all: the places one object alone gives, bit for bit. The
// threads run first, so where this test has its own process (ctest) they also
// take the tables and make the node offsets at once.
TEST(Threads, EveryPlanetAtOnceGivesThePlacesOfEachAlone) {
  constexpr int days = 120;
  const double start = 2457023.5;  // 2015 January 1
  const auto walk = [start](astro::PlanetIndex planet) {
    std::vector<double> values;
    astro::precise::Ephemeris ephemeris(planet);
    for (int i = 0; i < days; ++i) {
      const astro::ApparentPlace place = ephemeris.place(start + 2 * i);
      values.push_back(place.right_ascension);
      values.push_back(place.declination);
      values.push_back(place.geocentric_distance);
    }
    return values;
  };
  std::vector<std::vector<double>> together(14);
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < together.size(); ++t) {
    workers.emplace_back(
        [&together, &walk, t] { together[t] = walk(static_cast<astro::PlanetIndex>(1 + t % 7)); });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  std::vector<std::vector<double>> alone;
  for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
    alone.push_back(walk(planet));
  }
  for (std::size_t t = 0; t < together.size(); ++t) {
    EXPECT_EQ(together[t], alone[t % 7]) << t;
  }
}

}  // namespace

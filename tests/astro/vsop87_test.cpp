// SPDX-License-Identifier: MIT
#include "astro/vsop87.h"

#include <gtest/gtest.h>
#include <libnova/libnova.h>

#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "astro/precise.h"
#include "astro/vsop87_sum.h"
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

using HelioFunction = void (*)(double, ln_helio_posn*);

// libnova's own place of `body`, which the program's tables were taken from.
Spherical libnova_place(int body, double julian_day) {
  constexpr HelioFunction functions[astro::vsop87::body_count] = {
      ln_get_earth_helio_coords,  ln_get_mercury_helio_coords, ln_get_venus_helio_coords,
      ln_get_mars_helio_coords,   ln_get_jupiter_helio_coords, ln_get_saturn_helio_coords,
      ln_get_uranus_helio_coords, ln_get_neptune_helio_coords,
  };
  ln_helio_posn place{};
  functions[body](julian_day, &place);
  return Spherical{place.L, place.B, place.R};
}

// 400 instants across the precise theory's years and a little beyond, at odd
// hours, and two far outside where the powers of t weigh most.
std::vector<double> table_days() {
  std::vector<double> days;
  for (double day = 2086307.5; day <= 2816787.5; day += 1826.2179) {
    days.push_back(day);
  }
  days.push_back(2451545.0);
  days.push_back(1000000.5);
  days.push_back(3500000.25);
  return days;
}

// The program's term-after-term sum is libnova's ln_calc_series, bit for bit,
// over terms of every size and arguments far beyond a turn, whatever the
// number of terms in the last group of four.
TEST(TermAfterTerm, SumIsLibnovasSeriesSumBitForBit) {
  std::vector<ln_vsop> terms;
  std::vector<astro::vsop87::detail::Four> fours(250);
  for (int i = 0; i < 997; ++i) {
    const ln_vsop term{std::ldexp(1.0 + i % 7 * 0.13, -(i % 40)), 0.37 * i, 52.9 * i * i};
    terms.push_back(term);
    astro::vsop87::detail::Four& four = fours[static_cast<std::size_t>(i / 4)];
    four.a[i % 4] = term.A;
    four.b[i % 4] = term.B;
    four.c[i % 4] = term.C;
  }
  for (const int count : {997, 996, 3, 1}) {
    for (const double t : {-1.3, -0.37, 0.0, 0.0251, 0.99, 1.4}) {
      EXPECT_EQ(astro::vsop87::detail::libm_sum(fours.data(), static_cast<std::size_t>(count), t),
                ln_calc_series(terms.data(), count, t))
          << count << " " << t;
    }
  }
  EXPECT_EQ(astro::vsop87::detail::libm_sum(fours.data(), 0, 0.5), 0.0);
}

class Series : public ::testing::TestWithParam<BodyCase> {};

// The full series, a thousand terms and more for every body (libnova 0.16's
// Venus has the fewest, 1710), not a truncation such as Meeus' tables.
TEST_P(Series, CarryTheFullSeries) {
  EXPECT_GT(astro::vsop87::term_count(GetParam().body), 1000u);
}

// The C library's cosine in libnova's order of summation and combination: the
// tables, their order and the powers of t are libnova's exactly when every bit is.
TEST_P(Series, SummedTermAfterTermGiveLibnovasBits) {
  const int body = GetParam().body;
  for (const double day : table_days()) {
    const Spherical own = astro::vsop87::heliocentric(body, day, Summation::libm);
    const Spherical theirs = libnova_place(body, day);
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
    const Spherical theirs = libnova_place(body, day);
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
// make the node offsets at once.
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

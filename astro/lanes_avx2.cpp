// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma. Only the templates' Lanes instantiations are made
// here; the double ones come from the other files of astro/, built for every
// x86-64, so the linker can never pick an AVX2 copy for the reference path.
#include <cstddef>

#include "astro/lanes.h"
#include "astro/lanes_avx2.h"

namespace astro {

// Runs the generic astronomy templates once for twelve inputs: load packs an array into three
// registers, the templates work on those, and store unpacks each result for regrouping into one
// struct per input. Lane i comes from element i of the input and ends in element i of the output.
// The CPU test here has to succeed before either of the other public functions is called, as they
// don't repeat it.
bool lanes_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

namespace {

using avx2::Lanes;
using Doubles = std::array<double, lane_count>;
// load and store spell out the offsets 0, 4 and 8, so a different count would skip elements or run
// past the array.
static_assert(lane_count == 12, "three registers of four lanes");

Lanes load(const Doubles& values) {
  return {_mm256_loadu_pd(values.data()), _mm256_loadu_pd(values.data() + 4),
          _mm256_loadu_pd(values.data() + 8)};
}

void store(Lanes lanes, Doubles& values) {
  _mm256_storeu_pd(values.data(), lanes.r0);
  _mm256_storeu_pd(values.data() + 4, lanes.r1);
  _mm256_storeu_pd(values.data() + 8, lanes.r2);
}

}  // namespace

std::array<ApparentPlace, lane_count> apparent_places_in_lanes(const Doubles& julian_days,
                                                               PlanetIndex planet) {
  const Lanes jd = load(julian_days);
  const BasicSunPlace<Lanes> sun = generic::solar_theory(jd).place;
  const BasicPlanetElements<Lanes> elements = generic::mean_elements(jd, planet);
  const BasicApparentPlace<Lanes> place = generic::apparent_place(elements, jd, sun, planet);

  // The stores give one array per quantity and the loop turns them into one struct per instant, so
  // the index of each store must match its position in the braces below.
  std::array<Doubles, 5> fields;
  store(place.right_ascension, fields[0]);
  store(place.declination, fields[1]);
  store(place.phase_angle, fields[2]);
  store(place.magnitude, fields[3]);
  store(place.geocentric_distance, fields[4]);
  std::array<ApparentPlace, lane_count> places;
  for (std::size_t i = 0; i < places.size(); ++i) {
    places[i] = {fields[0][i], fields[1][i], fields[2][i], fields[3][i], fields[4][i]};
  }
  return places;
}

std::array<KeplerSolution, lane_count> solve_kepler_in_lanes(const Doubles& mean_anomalies,
                                                             const Doubles& eccentricities) {
  const BasicKeplerSolution<Lanes> solution =
      generic::solve_kepler(load(mean_anomalies), load(eccentricities));
  Doubles anomalies;
  Doubles iterates;
  store(solution.eccentric_anomaly, anomalies);
  store(solution.iterates, iterates);
  std::array<KeplerSolution, lane_count> solutions;
  for (std::size_t i = 0; i < solutions.size(); ++i) {
    // The count travels through the lanes as a double, since Lanes holds nothing else, and is cast
    // back here: 5.0 becomes 5.
    solutions[i] = {anomalies[i], static_cast<int>(iterates[i])};
  }
  return solutions;
}

}  // namespace astro

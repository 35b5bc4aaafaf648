// SPDX-License-Identifier: MIT
// Builds without the lane routines (not x86-64): the double path only.
#include <cstdlib>

#include "astro/lanes.h"

namespace astro {

bool lanes_available() {
  return false;
}

std::array<ApparentPlace, lane_count> apparent_places_in_lanes(
    const std::array<double, lane_count>&, PlanetIndex) {
  std::abort();
}

std::array<KeplerSolution, lane_count> solve_kepler_in_lanes(
    const std::array<double, lane_count>&, const std::array<double, lane_count>&) {
  std::abort();
}

}  // namespace astro

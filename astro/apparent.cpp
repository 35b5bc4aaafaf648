// SPDX-License-Identifier: MIT
#include "astro/apparent.h"

namespace astro {

KeplerSolution solve_kepler(double mean_anomaly, double eccentricity) {
  const BasicKeplerSolution<double> solution = generic::solve_kepler(mean_anomaly, eccentricity);
  // The template counts in Real so that each lane can keep its own count; here it is a whole
  // number from 2 to 99, so the cast loses nothing.
  return KeplerSolution{solution.eccentric_anomaly, static_cast<int>(solution.iterates)};
}

double eccentric_anomaly(double mean_anomaly, double eccentricity) {
  return solve_kepler(mean_anomaly, eccentricity).eccentric_anomaly;
}

ApparentPlace apparent_place(const PlanetElements& elements, double julian_day, const SunPlace& sun,
                             PlanetIndex planet) {
  // Real is deduced as double from `julian_day`, so Kepler's equation is solved with a single
  // lane's stopping test.
  return generic::apparent_place(elements, julian_day, sun, planet);
}

}  // namespace astro

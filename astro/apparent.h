// Kepler's equation and the planet's geocentric place.
#pragma once

#include "astro/elements.h"
#include "astro/sun.h"

namespace astro {

// The eccentric anomaly with the number of iterates the solver made.
struct KeplerSolution {
  double eccentric_anomaly;  // radians, not reduced: within e of M*pi/180
  int iterates;              // k of the last iterate, 2..99 (E1 is the start value)
};

// Solves E - e*sin E = M by plain fixed-point iteration from E1 = M*pi/180,
// stopping when a step is at most 1e-7 rad or at the 99th iterate.
//   mean_anomaly  M, degrees, any value (not reduced)
//   eccentricity  e, no unit; converges for the planets' 0 <= e < 0.25
KeplerSolution solve_kepler(double mean_anomaly, double eccentricity);

// The eccentric anomaly E in radians: solve_kepler(...).eccentric_anomaly.
double eccentric_anomaly(double mean_anomaly, double eccentricity);

struct ApparentPlace {
  double right_ascension;      // hours, 0 up to 24
  double declination;          // degrees, -90..+90
  double phase_angle;          // degrees, 0..180, angle Sun-planet-Earth at the planet
  double magnitude;            // apparent visual magnitude
  double geocentric_distance;  // AU, Earth to planet
};

// The planet's geocentric place for one instant, without light time, aberration
// or nutation.
//   elements     the planet's mean elements at the instant (degrees, AU)
//   julian_day   the instant (days); used only for the obliquity
//   sun          the Sun's geocentric place at the instant (AU)
//   planet       1..7, selects the magnitude formula; outside, none is added
// Undefined where the planet coincides with the Sun or the Earth (r or Delta zero),
// which never happens for the real planets. A geocentric vector on the pole's axis
// gives 0 h and +-90 degrees.
ApparentPlace apparent_place(const PlanetElements& elements, double julian_day, const SunPlace& sun,
                             PlanetIndex planet);

}  // namespace astro

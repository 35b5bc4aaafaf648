// SPDX-License-Identifier: MIT
#include "astro/elements.h"

#include <cstddef>

namespace astro {

void mean_elements(double julian_day, PlanetIndex planet, ElementTables& tables) {
  if (planet < first_planet || planet > last_planet) return;

  const PlanetElements elements = generic::mean_elements(julian_day, planet);
  // Slot k of each table lives at [k - 1].
  const auto slot = static_cast<std::size_t>(planet - 1);
  tables.ascending_node[slot] = elements.ascending_node;
  tables.inclination[slot] = elements.inclination;
  tables.eccentricity[slot] = elements.eccentricity;
  tables.semi_major_axis[slot] = elements.semi_major_axis;
  tables.perihelion_argument[slot] = elements.perihelion_argument;
  tables.mean_anomaly[slot] = elements.mean_anomaly;
}

PlanetElements planet_slot(const ElementTables& tables, PlanetIndex planet) {
  const auto slot = static_cast<std::size_t>(planet - 1);
  return PlanetElements{
      tables.ascending_node[slot],  tables.inclination[slot],         tables.eccentricity[slot],
      tables.semi_major_axis[slot], tables.perihelion_argument[slot], tables.mean_anomaly[slot],
  };
}

}  // namespace astro

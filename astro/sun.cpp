// SPDX-License-Identifier: MIT
#include "astro/sun.h"

namespace astro {

SolarTheory solar_theory(double julian_day) {
  return generic::solar_theory(julian_day);
}

SunPlace solar_position(double julian_day) {
  return solar_theory(julian_day).place;
}

}  // namespace astro

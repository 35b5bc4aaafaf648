// SPDX-License-Identifier: MIT
// The planets' names as the lines print them, indexed by PlanetIndex - 1.
#pragma once

#include <array>
#include <string_view>

#include "astro/elements.h"

namespace tarvo {

inline constexpr std::array<std::string_view, astro::last_planet> planet_names = {
    "Mercur", "Venus", "Marte", "Jupiter", "Saturn", "Uranus", "Neptun"};

// The English names, for the command line, where either language names a planet.
inline constexpr std::array<std::string_view, astro::last_planet> planet_english_names = {
    "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune"};

// The name of a planet 1..7; undefined outside.
constexpr std::string_view planet_name_of(astro::PlanetIndex planet) {
  return planet_names[static_cast<std::size_t>(planet - 1)];
}

}  // namespace tarvo

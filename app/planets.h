// SPDX-License-Identifier: MIT
// The bodies' names as the lines print them: the planets 1..7 (PlanetIndex),
// then the Sun and the Moon.
#pragma once

#include <array>
#include <string_view>

#include "astro/elements.h"

namespace tarvo {

// A body of a run: a planet 1..7 (astro/elements.h), the Sun or the Moon.
using Body = astro::PlanetIndex;
inline constexpr Body sun_body = 8;
inline constexpr Body moon_body = 9;
inline constexpr Body last_body = moon_body;

inline constexpr std::array<std::string_view, last_body> body_names = {
    "Mercur", "Venus", "Marte", "Jupiter", "Saturn", "Uranus", "Neptun", "Soare", "Luna"};

// The English names, for the command line, where either language names a body.
inline constexpr std::array<std::string_view, last_body> body_english_names = {
    "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Sun", "Moon"};

// The planets alone, as the dialogue offers them.
inline constexpr std::array<std::string_view, astro::last_planet> planet_names = {
    "Mercur", "Venus", "Marte", "Jupiter", "Saturn", "Uranus", "Neptun"};

// Whether `body` is one of the planets 1..7 the classical elements hold.
constexpr bool is_planet(Body body) {
  return body >= astro::first_planet && body <= astro::last_planet;
}

// The name of a body 1..last_body; undefined outside.
constexpr std::string_view body_name_of(Body body) {
  return body_names[static_cast<std::size_t>(body - 1)];
}

// The name of a planet 1..7; undefined outside.
constexpr std::string_view planet_name_of(astro::PlanetIndex planet) {
  return body_name_of(planet);
}

}  // namespace tarvo

// Mean orbital elements of the seven planets, from polynomials in time counted
// from J2000.0, referred to the mean ecliptic and equinox of date.
#pragma once

#include <array>
#include <cstdint>

namespace astro {

// 1 Mercury, 2 Venus, 3 Mars, 4 Jupiter, 5 Saturn, 6 Uranus, 7 Neptune.
using PlanetIndex = std::int16_t;

inline constexpr PlanetIndex first_planet = 1;
inline constexpr PlanetIndex last_planet = 7;

// Slots 1 to 10 of each array, stored at [index - 1]; slots 8 to 10 exist and are
// never written. Only slot [PlanetIndex] is written by mean_elements.
inline constexpr int element_slots = 10;

struct ElementTables {
  std::array<double, element_slots> ascending_node;       // degrees, not reduced
  std::array<double, element_slots> inclination;          // degrees
  std::array<double, element_slots> eccentricity;         // no unit
  std::array<double, element_slots> semi_major_axis;      // AU
  std::array<double, element_slots> perihelion_argument;  // degrees, not reduced
  std::array<double, element_slots> mean_anomaly;         // degrees, not reduced
};

// One planet's six elements: one slot of ElementTables.
struct PlanetElements {
  double ascending_node;       // degrees, not reduced
  double inclination;          // degrees
  double eccentricity;         // no unit
  double semi_major_axis;      // AU
  double perihelion_argument;  // degrees, not reduced
  double mean_anomaly;         // degrees, not reduced
};

// Fills slot [planet] of each array of `tables` with that planet's mean elements
// at `julian_day` (days). A planet outside 1..7 writes nothing; other slots are
// never touched. Any Julian Day is accepted.
void mean_elements(double julian_day, PlanetIndex planet, ElementTables& tables);

// Copies slot [planet] (1..10) of each array into one PlanetElements.
PlanetElements planet_slot(const ElementTables& tables, PlanetIndex planet);

}  // namespace astro

// SPDX-License-Identifier: MIT
// The reference day: one date's Julian Day, Sun, elements and place, computed
// on their own in doubles, step by step as the day loop was first written.
// Every way the program computes days must print what this prints; the
// golden runs, the CSV check and the benchmarks hold the program to it.
#pragma once

#include <cstdint>
#include <string_view>

#include "astro/apparent.h"
#include "astro/calendar.h"
#include "astro/elements.h"
#include "astro/sun.h"

namespace tarvo::testing {

// The date being computed, the planet, and the records of one day's results:
// compute_day fills the records from the date.
struct DayState {
  std::int16_t year = 0;          // arithmetic count, as typed then stepped
  std::int16_t month = 0;         // 1..12
  std::int16_t day = 0;           // day of the month
  astro::PlanetIndex planet = 0;  // 1..7
  std::string_view planet_name;
  std::int16_t offset_hours_1 = 0;  // hours, 0 for the whole run
  std::int16_t offset_hours_2 = 0;  // hours, 0 for the whole run

  double julian_day = 0;             // days, of 0h of the date
  astro::SunPlace sun{};             // AU
  astro::ElementTables tables{};     // only the planet's slot is filled
  astro::PlanetElements elements{};  // degrees, AU: the planet's slot, copied out
  astro::ApparentPlace place{};      // hours, degrees, magnitudes, AU
};

// The day's Julian Day (0h of the date), the Sun, the planet's elements (its slot
// of the tables, then copied out) and the planet's apparent place, in that order.
inline void compute_day(DayState& state) {
  state.julian_day = astro::julian_day(0, 0, state.offset_hours_1, state.offset_hours_2, state.day,
                                       state.month, state.year, 0);
  state.sun = astro::solar_position(state.julian_day);
  astro::mean_elements(state.julian_day, state.planet, state.tables);
  state.elements = astro::planet_slot(state.tables, state.planet);
  state.place = astro::apparent_place(state.elements, state.julian_day, state.sun, state.planet);
}

}  // namespace tarvo::testing

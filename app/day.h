// One day of the ephemeris: its date, what is computed for it, and its two lines.
//
// The day loop of the driver runs these once per day; the benchmarks run the
// very same code, so what they measure is what the program does.
#pragma once

#include <cstdint>
#include <string_view>

#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/sun.h"
#include "platform/output.h"

namespace tarvo {

// The date being computed, the planet, and the records of the day's results.
// The driver steps the date; compute_day fills the records anew each day.
struct DayState {
  std::int16_t year = 0;
  std::int16_t month = 0;
  std::int16_t day = 0;
  astro::PlanetIndex planet = 0;
  std::string_view planet_name;
  std::int16_t offset_hours_1 = 0;
  std::int16_t offset_hours_2 = 0;

  double julian_day = 0;
  astro::SunPlace sun{};
  astro::ElementTables tables{};
  astro::PlanetElements elements{};
  astro::ApparentPlace place{};
};

// The day's Julian Day (0h of the date), the Sun, the planet's elements (its slot
// of the tables, then copied out) and the planet's apparent place, in that order.
void compute_day(DayState& state);

// Writes the day's screen line and file line into the two buffers, flushing both
// first when either has less room than the longest line. Throws IoFailure.
void write_result_line(const astro::ApparentPlace& place, std::string_view planet_name,
                       std::int16_t day, std::int16_t month, std::int16_t year,
                       platform::Screen& screen, platform::ResultsFile& results);

}  // namespace tarvo

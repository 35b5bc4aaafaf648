// tarvo-places: the astronomy core's full-precision apparent places for one
// planet over a span of Julian Days, one line per instant, for comparing the
// theory with other ephemerides (tools/accuracy/compare.py).
//
//   tarvo-places PLANET FIRST_JD DAYS STEP
//
// The instants are FIRST_JD + n*STEP for n = 0, 1, 2, ... while n*STEP < DAYS;
// a FIRST_JD ending in .5 gives 0h of a date, as the program computes. Each line
// holds the Julian Day, right ascension (hours), declination (degrees), phase
// angle (degrees), magnitude and geocentric distance (AU), written with %.17g so
// that every bit of each double survives the trip through text.
//
// The computation is the program's own, step for step: Sun, mean elements, the
// planet's slot, apparent place.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/sun.h"

namespace {

constexpr int status_bad_arguments = 2;
constexpr int status_write_failed = 1;

// More instants than this is surely a typing slip (a million years of days is
// about 3.7e8); refusing it keeps a mistake from filling a disk.
constexpr double max_instants = 1e9;

constexpr const char* usage = "usage: tarvo-places PLANET FIRST_JD DAYS STEP";

// The whole of `text` as a finite double, or nothing.
std::optional<double> parse_real(std::string_view text) {
  double value = 0.0;
  const char* const first = text.data();
  const char* const last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The whole of `text` as a planet index 1..7, or nothing.
std::optional<astro::PlanetIndex> parse_planet(std::string_view text) {
  int value = 0;
  const char* const first = text.data();
  const char* const last = first + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end != last) return std::nullopt;
  if (value < astro::first_planet || value > astro::last_planet) return std::nullopt;
  return static_cast<astro::PlanetIndex>(value);
}

int refuse(const char* what, const char* argument) {
  std::fprintf(stderr, "tarvo-places: %s, got '%s' (%s)\n", what, argument, usage);
  return status_bad_arguments;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "tarvo-places: expected 4 arguments, got %d (%s)\n", argc - 1, usage);
    return status_bad_arguments;
  }
  const std::optional<astro::PlanetIndex> planet = parse_planet(argv[1]);
  if (!planet) return refuse("PLANET must be a whole number from 1 to 7", argv[1]);
  const std::optional<double> first_jd = parse_real(argv[2]);
  if (!first_jd) return refuse("FIRST_JD must be a finite number", argv[2]);
  const std::optional<double> days = parse_real(argv[3]);
  if (!days || *days <= 0.0) return refuse("DAYS must be a number above 0", argv[3]);
  const std::optional<double> step = parse_real(argv[4]);
  if (!step || *step <= 0.0) return refuse("STEP must be a number above 0", argv[4]);
  if (*days / *step > max_instants) {
    std::fprintf(stderr, "tarvo-places: DAYS / STEP asks for more than %.0f instants (%s)\n",
                 max_instants, usage);
    return status_bad_arguments;
  }

  // Each instant is computed from FIRST_JD afresh, so no rounding piles up.
  for (long n = 0; static_cast<double>(n) * *step < *days; ++n) {
    const double jd = *first_jd + static_cast<double>(n) * *step;
    const astro::SunPlace sun = astro::solar_position(jd);
    astro::ElementTables tables{};
    astro::mean_elements(jd, *planet, tables);
    const astro::PlanetElements elements = astro::planet_slot(tables, *planet);
    const astro::ApparentPlace place = astro::apparent_place(elements, jd, sun, *planet);
    if (std::printf("%.17g %.17g %.17g %.17g %.17g %.17g\n", jd, place.right_ascension,
                    place.declination, place.phase_angle, place.magnitude,
                    place.geocentric_distance) < 0) {
      std::fprintf(stderr, "tarvo-places: writing the results failed\n");
      return status_write_failed;
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tarvo-places: writing the results failed\n");
    return status_write_failed;
  }
  return EXIT_SUCCESS;
}

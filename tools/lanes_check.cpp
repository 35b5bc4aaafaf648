// SPDX-License-Identifier: MIT
// tarvo-lanes-check: do the days computed in vector lanes print as the days
// computed in doubles? Compares, byte for byte, the screen line and the file
// line of every day on both paths and counts the days whose lines differ.
//
//   tarvo-lanes-check [DAYS]      (default 10000000)
//
// The days are runs of consecutive days, as the program computes them, spread
// evenly over the whole calendar from year -32768 to 31.12.32767 (the last run
// ends there) and dealt out to the seven planets in turn; each run starts on a
// different month and day so that the batches meet every place of the
// calendar. Prints the days compared and the count that differ, and the first
// few differing lines; exits 0 when none differ, 1 when some do, 2 on a bad
// argument, 77 when this CPU has no vector path to check.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/day.h"
#include "app/planets.h"
#include "app/result_line.h"
#include "astro/lanes.h"

namespace {

constexpr long days_per_run = 4000;  // about eleven years
constexpr int differences_shown = 10;

struct Lines {
  std::array<char, tarvo::max_result_line> screen;
  std::array<char, tarvo::max_result_line> file;
  tarvo::ResultLineSizes sizes;

  bool operator==(const Lines& other) const {
    return sizes.screen == other.sizes.screen && sizes.file == other.sizes.file &&
           std::equal(screen.begin(), screen.begin() + static_cast<long>(sizes.screen),
                      other.screen.begin()) &&
           std::equal(file.begin(), file.begin() + static_cast<long>(sizes.file),
                      other.file.begin());
  }
};

void format(const tarvo::Day& day, std::string_view planet_name, Lines& lines) {
  lines.sizes = tarvo::format_result_lines(day.place, planet_name, day.date.day, day.date.month,
                                           day.date.year, lines.screen.data(), lines.file.data());
}

struct Tally {
  long compared = 0;
  long differing = 0;
};

// One run of `days` consecutive days from `start`, shorter where the calendar
// ends first: the program's day sequence on both paths, line against line.
void check_run(astro::PlanetIndex planet, tarvo::LoopDate start, long days, Tally& tally) {
  const tarvo::DaySpan span{.planet = planet, .start = start, .days = days};
  tarvo::DaySequence in_doubles(span, {.path = tarvo::DayPath::doubles});
  tarvo::DaySequence in_lanes(span, {.path = tarvo::DayPath::lanes});
  const std::string_view planet_name = tarvo::planet_name_of(planet);
  Lines expected{};
  Lines got{};
  while (const tarvo::Day* expected_day = in_doubles.next()) {
    const tarvo::Day* got_day = in_lanes.next();
    format(*expected_day, planet_name, expected);
    format(*got_day, planet_name, got);
    ++tally.compared;
    if (!(expected == got) && tally.differing++ < differences_shown) {
      std::printf("differs, planet %d:\n  doubles: %.*s  lanes:   %.*s", planet,
                  static_cast<int>(expected.sizes.screen), expected.screen.data(),
                  static_cast<int>(got.sizes.screen), got.screen.data());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long total = 10'000'000;
  if (argc > 2) {
    std::fprintf(stderr, "usage: tarvo-lanes-check [DAYS]\n");
    return 2;
  }
  if (argc == 2) {
    std::string_view text = argv[1];
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), total);
    if (error != std::errc{} || end != text.data() + text.size() || total < 1) {
      std::fprintf(stderr, "tarvo-lanes-check: DAYS must be a whole number above 0\n");
      return 2;
    }
  }
  if (!astro::lanes_available()) {
    std::printf("this CPU has no AVX2 with FMA: only the doubles path runs, nothing to check\n");
    return 77;
  }

  const long runs = std::max(1L, (total + days_per_run - 1) / days_per_run);
  constexpr long first_year = -32768;
  constexpr long last_start_year = 32767 - days_per_run / 365 - 1;
  Tally tally;
  for (long run = 0; run < runs; ++run) {
    const auto planet = static_cast<astro::PlanetIndex>(run % 7 + 1);
    const long span = last_start_year - first_year;
    const tarvo::LoopDate start{
        static_cast<std::int16_t>(runs == 1 ? 2000 : first_year + span * run / (runs - 1)),
        static_cast<std::int16_t>(run % 12 + 1), static_cast<std::int16_t>(run % 28 + 1)};
    check_run(planet, start, std::min(days_per_run, total - tally.compared), tally);
  }
  // The calendar's last days, where the last batch is short.
  check_run(3, {32767, 12, 20}, 12, tally);

  std::printf("days compared: %ld, days whose lines differ: %ld\n", tally.compared,
              tally.differing);
  return tally.differing == 0 ? 0 : 1;
}

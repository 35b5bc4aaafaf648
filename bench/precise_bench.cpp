// SPDX-License-Identifier: MIT
// What a day of the precise theory costs, per planet, over consecutive days from
// 2000 January 1 as a run of the program asks them: the series calls at the nodes
// of each Chebyshev segment spread over the segment's days, plus each day's
// light time, deflection, aberration and nutation. bench/precise_vs_pyephem
// puts these beside PyEphem computing the same five quantities.
#include <benchmark/benchmark.h>

#include "astro/calendar.h"
#include "astro/precise.h"

namespace {

void BM_PrecisePlace(benchmark::State& state) {
  const auto planet = static_cast<astro::PlanetIndex>(state.range(0));
  const double start = astro::julian_day(0, 0, 0, 0, 1, 1, 2000, 0);
  const double step = static_cast<double>(state.range(1));  // days
  constexpr double span = 100000;                           // days, then from the start again
  astro::precise::Ephemeris ephemeris(planet);
  double jd = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ephemeris.place(jd));
    jd += step;
    if (jd >= start + span) {
      jd = start;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// Planet 1..7, one day apart; and a step of 10 days, where each segment serves
// fewer days.
BENCHMARK(BM_PrecisePlace)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7}, {1, 10}})
    ->ArgNames({"planet", "step"})
    ->MinTime(1.0);

}  // namespace

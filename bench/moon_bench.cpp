// SPDX-License-Identifier: MIT
// What a day of the Moon costs, over consecutive days from 2000 January 1 as a
// run of the program asks them: libnova's ELP 2000-82B at the nodes of each
// 32-day Chebyshev segment spread over the segment's days, plus each day's
// light time, aberration and nutation (astro/moon.h); and one call of the
// theory itself, at the program's truncation and with every term.
#include <benchmark/benchmark.h>

#include "astro/calendar.h"
#include "astro/moon.h"

namespace {

void BM_MoonPlace(benchmark::State& state) {
  const double start = astro::julian_day(0, 0, 0, 0, 1, 1, 2000, 0);
  const double step = static_cast<double>(state.range(0));  // days
  constexpr double span = 100000;                           // days, then from the start again
  astro::moon::Track track;
  double jd = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::moon::apparent_place_at_ut(track, jd));
    jd += step;
    if (jd >= start + span) {
      jd = start;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// One day apart, as a run of the program; and 10 days apart, where each
// segment serves fewer days.
BENCHMARK(BM_MoonPlace)->Arg(1)->Arg(10)->ArgName("step")->MinTime(2.0);

// The theory's share of a day: the track's state, one day apart.
void BM_MoonTrack(benchmark::State& state) {
  astro::moon::Track track;
  double tt = 2451545.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(track.at(tt));
    tt += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoonTrack)->MinTime(2.0);

// The reductions alone, the geometric state given: eraEpv00's Earth at every
// instant is most of it.
void BM_MoonReductions(benchmark::State& state) {
  astro::moon::Track track;
  const double tt = 2451545.0;
  const astro::moon::State geometric = track.at(tt);
  double offset = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::moon::apparent_place_of_date(geometric, tt + offset));
    offset += 1e-3;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoonReductions);

// One call of the theory: at the program's truncation (state.range(0) == 1)
// and with every term (0).
void BM_Elp2000_82b(benchmark::State& state) {
  const double truncation = state.range(0) != 0 ? astro::moon::truncation_radians : 0.0;
  double tt = 2451545.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::moon::elp2000_82b(tt, truncation));
    tt += 0.7;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Elp2000_82b)->Arg(1)->Arg(0)->ArgName("truncated")->Unit(benchmark::kMicrosecond);

}  // namespace

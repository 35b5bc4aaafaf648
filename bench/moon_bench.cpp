// SPDX-License-Identifier: MIT
// What a day of the Moon costs, over consecutive days from 2000 January 1 as a
// run of the program asks them: the ELP 2000-82B series summed at the nodes of
// each 32-day Chebyshev segment, spread over the segment's days, plus each
// day's light time, aberration and precession-nutation from the precise
// theory's tracks (astro/moon.h's Ephemeris, the program's); the same with
// ERFA's Earth and nutation at every instant (the reference); and one sum of
// the theory at an instant, at the program's truncation and with every term.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "astro/calendar.h"
#include "astro/elp82b.h"
#include "astro/moon.h"

namespace {

const double start = astro::julian_day(0, 0, 0, 0, 1, 1, 2000, 0);
constexpr double span = 100000;  // days, then from the start again

void BM_MoonPlace(benchmark::State& state) {
  const double step = static_cast<double>(state.range(0));  // days
  astro::moon::Ephemeris moon;
  double jd = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(moon.place_at_ut(jd));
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

// The same days with ERFA's Earth (eraEpv00) and nutation (eraNut00b) at
// every instant.
void BM_MoonPlaceErfa(benchmark::State& state) {
  astro::moon::Track track;
  double jd = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::moon::apparent_place_at_ut(track, jd));
    jd += 1;
    if (jd >= start + span) {
      jd = start;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoonPlaceErfa);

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

// The reductions alone, the geometric state given, one day apart: from the
// precise theory's tracks (the program's), and with ERFA's Earth and nutation
// at every instant, where eraEpv00 is most of it.
void BM_MoonReductions(benchmark::State& state) {
  astro::moon::Ephemeris moon;
  const double tt = 2451545.0;
  const astro::moon::State geometric = moon.track().at(tt);
  double offset = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(moon.place_of_date(geometric, tt + offset));
    offset += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoonReductions);

void BM_MoonReductionsErfa(benchmark::State& state) {
  astro::moon::Track track;
  const double tt = 2451545.0;
  const astro::moon::State geometric = track.at(tt);
  double offset = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::moon::apparent_place_of_date(geometric, tt + offset));
    offset += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoonReductionsErfa);

// A segment's 32 nodes summed at once (elp82b::SegmentSums) at the
// truncations of astro/moon.h's table (0, 1e-9, 3e-9, 1e-8, 3e-8, 1e-7 by the
// argument), per day of the segment: what the choice of truncation costs the
// track.
void BM_SegmentSumsPerDay(benchmark::State& state) {
  constexpr std::array<double, 6> truncations = {0, 1e-9, 3e-9, 1e-8, 3e-8, 1e-7};
  const double truncation = truncations[static_cast<std::size_t>(state.range(0))];
  astro::elp82b::SegmentSums sums(truncation, astro::moon::segment_days,
                                  astro::moon::segment_nodes);
  std::array<std::array<double, 3>, astro::moon::segment_nodes> positions{};
  std::int64_t index = 0;
  for (auto _ : state) {
    sums.at_nodes(index++, positions.data());
    benchmark::DoNotOptimize(positions);
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(astro::moon::segment_days));
}
BENCHMARK(BM_SegmentSumsPerDay)->DenseRange(0, 5)->ArgName("truncation");

// One sum of the theory at an instant, term after term (the reference): at
// the program's truncation (state.range(0) == 1) and with every term (0).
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

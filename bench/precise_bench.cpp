// SPDX-License-Identifier: MIT
// What a day of the precise theory costs, per planet, over consecutive days from
// 2000 January 1 as a run of the program asks them: the sums of the series (and
// of the nutation, and the Sun's velocity) over each Chebyshev segment spread
// over the segment's days, plus each day's evaluations of the segments, light
// time, deflection, aberration and turn to the equator and equinox of date.
// bench/precise_vs_pyephem puts these beside PyEphem computing the same five
// quantities.
#include <benchmark/benchmark.h>
#include <libnova/libnova.h>

#include <array>

#include "astro/calendar.h"
#include "astro/precise.h"
#include "astro/vsop87.h"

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

// The same days with what --columns adds to a place: the sighting (the Sun's
// light time and aberration on top of the place) and the quantities made of
// it, the constellation's search among them.
void BM_PreciseSky(benchmark::State& state) {
  const auto planet = static_cast<astro::PlanetIndex>(state.range(0));
  const double start = astro::julian_day(0, 0, 0, 0, 1, 1, 2000, 0);
  constexpr double span = 100000;  // days, then from the start again
  astro::precise::Ephemeris ephemeris(planet);
  double jd = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::precise::sky_quantities(ephemeris.sighting(jd), planet));
    jd += 1;
    if (jd >= start + span) {
      jd = start;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PreciseSky)->Arg(1)->Arg(3)->Arg(7)->ArgName("planet")->MinTime(1.0);

}  // namespace

namespace {

using HelioFunction = void (*)(double, ln_helio_posn*);

// libnova's own place of body 0..7, the one the program's tables were taken from.
ln_helio_posn libnova_place(int body, double julian_day) {
  constexpr HelioFunction functions[astro::vsop87::body_count] = {
      ln_get_earth_helio_coords,  ln_get_mercury_helio_coords, ln_get_venus_helio_coords,
      ln_get_mars_helio_coords,   ln_get_jupiter_helio_coords, ln_get_saturn_helio_coords,
      ln_get_uranus_helio_coords, ln_get_neptune_helio_coords,
  };
  ln_helio_posn place{};
  functions[body](julian_day, &place);
  return place;
}

// One body's VSOP87 place (body 0 the Earth, 1..7 the planets) at a new instant
// each time: summed by the program (astro/vsop87.h), and by libnova itself.
void BM_Vsop87Place(benchmark::State& state) {
  const auto body = static_cast<int>(state.range(0));
  const bool libnova = state.range(1) != 0;
  double jd = 2451545.0;
  for (auto _ : state) {
    if (libnova) {
      benchmark::DoNotOptimize(libnova_place(body, jd));
    } else {
      benchmark::DoNotOptimize(astro::vsop87::heliocentric(body, jd));
    }
    jd += 0.7;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Vsop87Place)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}})
    ->ArgNames({"body", "libnova"});

// A body's places at all the nodes of one segment of the precise theory's
// spacing, consecutive segments (as a run takes them): its series' sums over the
// segment and the places made from them; body 0 the Earth. Per node.
void BM_SeriesSegment(benchmark::State& state) {
  const auto body = static_cast<int>(state.range(0));
  const astro::precise::Spacing spacing =
      astro::precise::spacing(static_cast<astro::PlanetIndex>(body == 0 ? 1 : body));
  const double length = body == 0 ? spacing.earth_days : spacing.planet_days;
  const int count = body == 0 ? spacing.earth_nodes : spacing.planet_nodes;
  const auto sampler = astro::precise::detail::heliocentric_sampler(body, length, count);
  std::array<astro::precise::detail::Vector, 32> values{};
  double start = 2451545.0;
  for (auto _ : state) {
    sampler->at_nodes(start, length, count, values.data());
    benchmark::DoNotOptimize(values);
    start += length;
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_SeriesSegment)->DenseRange(0, 7)->ArgName("body");

// All the nodes of one segment of the precise theory's spacing at once, per
// node, by vsop87::NodeSampler (each term at each pair of nodes; the program's
// segments now take BM_SeriesSegment's way).
void BM_Vsop87Nodes(benchmark::State& state) {
  const auto planet = static_cast<astro::PlanetIndex>(state.range(0));
  const astro::precise::Spacing spacing = astro::precise::spacing(planet);
  const astro::vsop87::NodeSampler sampler(planet, spacing.planet_days, spacing.planet_nodes);
  std::array<astro::vsop87::Spherical, 32> places{};
  double start = 2451545.0;
  for (auto _ : state) {
    sampler.at_nodes(start, places.data());
    benchmark::DoNotOptimize(places);
    start += spacing.planet_days;
  }
  state.SetItemsProcessed(state.iterations() * spacing.planet_nodes);
}

BENCHMARK(BM_Vsop87Nodes)->DenseRange(1, 7)->ArgName("planet");

}  // namespace

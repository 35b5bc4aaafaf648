// SPDX-License-Identifier: MIT
// What an observer's sky costs beside the geocentric place it starts from: the
// precise theory's place of consecutive instants alone, the same with the
// place from a site, and a UT day's rising, transit and setting searched over
// consecutive days. bench/rise_set_vs_pyephem puts the last beside PyEphem.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "astro/calendar.h"
#include "astro/observer.h"
#include "astro/precise.h"
#include "astro/rise_set.h"

namespace {

constexpr double span = 100000;  // days, then from the start again
const astro::Site mid_latitude{45.0, 10.0, 0.0};

double start_day() {
  return astro::julian_day(0, 0, 0, 0, 1, 1, 2000, 0);
}

// step: 0 one day, 1 one hour.
double step_days(std::int64_t step) {
  return step == 0 ? 1.0 : 1.0 / 24;
}

void BM_GeocentricPlace(benchmark::State& state) {
  const auto planet = static_cast<astro::PlanetIndex>(state.range(0));
  const double step = step_days(state.range(1));
  astro::precise::Ephemeris ephemeris(planet);
  const double start = start_day();
  double jd = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ephemeris.place(jd));
    jd += step;
    if (jd >= start + span) jd = start;
  }
  state.SetItemsProcessed(state.iterations());
}

// The same instants, each also seen from the site (the observer's own clock).
void BM_TopocentricPlace(benchmark::State& state) {
  const auto planet = static_cast<astro::PlanetIndex>(state.range(0));
  const double step = step_days(state.range(1));
  astro::precise::Ephemeris ephemeris(planet);
  astro::Observer observer(mid_latitude, astro::Equator::true_of_date);
  const double start = start_day();
  double jd = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(observer.place(ephemeris.place(jd), jd));
    jd += step;
    if (jd >= start + span) jd = start;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GeocentricPlace)
    ->ArgsProduct({{1, 3, 7}, {0, 1}})
    ->ArgNames({"planet", "hourly"})
    ->MinTime(1.0);
BENCHMARK(BM_TopocentricPlace)
    ->ArgsProduct({{1, 3, 7}, {0, 1}})
    ->ArgNames({"planet", "hourly"})
    ->MinTime(1.0);

// What the site adds alone: the same instants' geocentric places computed
// beforehand, then each seen from the site (the clock's segments and all).
void BM_SiteOnly(benchmark::State& state) {
  const auto planet = static_cast<astro::PlanetIndex>(state.range(0));
  const double step = step_days(state.range(1));
  constexpr std::size_t instants = 4096;
  astro::precise::Ephemeris ephemeris(planet);
  std::vector<double> jds(instants);
  std::vector<astro::ApparentPlace> places(instants);
  for (std::size_t i = 0; i < instants; ++i) {
    jds[i] = start_day() + step * static_cast<double>(i);
    places[i] = ephemeris.place(jds[i]);
  }
  astro::Observer observer(mid_latitude, astro::Equator::true_of_date);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(observer.place(places[i], jds[i]));
    i = (i + 1) % instants;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SiteOnly)->ArgsProduct({{3}, {0, 1}})->ArgNames({"planet", "hourly"});

// The reduction alone, with the sidereal time given: what a place from a site
// adds when the caller has the nutation already.
void BM_TopocentricReduction(benchmark::State& state) {
  const astro::SiteGeometry site = astro::site_geometry(mid_latitude);
  const astro::Atmosphere air{};
  astro::ApparentPlace place{5.5, 20.0, 0, 0, 1.2};
  astro::SiderealTime sidereal{1.0, 1e-5};
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::topocentric_place(place, site, sidereal, air));
    sidereal.mean += 0.1;
    place.right_ascension += 1e-3;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TopocentricReduction);

// One UT day's rising, transit and setting, day after day, the theory's
// places and all. With clock:0 the places are taken as of the mean equator,
// so that no equation of the equinoxes is asked: what the search costs once
// the theory hands over the one its nutation gives (an evaluation of one of
// its segments a day, which this leaves out).
void BM_RiseTransitSet(benchmark::State& state) {
  const auto planet = static_cast<astro::PlanetIndex>(state.range(0));
  const auto equator =
      state.range(1) != 0 ? astro::Equator::true_of_date : astro::Equator::mean_of_date;
  auto ephemeris = std::make_shared<astro::precise::Ephemeris>(planet);
  astro::PlaceSource source{[ephemeris](double jd) { return ephemeris->place(jd); },
                            equator,
                            astro::precise::first_julian_day,
                            astro::precise::last_julian_day + 1,
                            {}};
  astro::RiseSetSearch search(mid_latitude, source);
  const double start = start_day();
  double day = start;
  for (auto _ : state) {
    benchmark::DoNotOptimize(search.day(day));
    day += 1;
    if (day >= start + span) day = start;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RiseTransitSet)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7}, {1}})
    ->ArgsProduct({{1, 3}, {0}})
    ->ArgNames({"planet", "clock"})
    ->MinTime(1.0);

}  // namespace

// SPDX-License-Identifier: MIT
// What the events of thirty years cost (astro/phenomena.h): every planet's in
// one search by each theory, the Sun's seasons, and the Moon's phases,
// perigees and apogees, from 2000 January 1. Each iteration starts with new
// theory objects, so it pays for every series call of the span, as a run of
// the program does (the tables libnova hands over are taken once, before).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/moon.h"
#include "astro/phenomena.h"
#include "astro/precise.h"
#include "astro/sun.h"
#include "astro/sun_apparent.h"
#include "astro/vsop87.h"

namespace {

namespace ph = astro::phenomena;

constexpr double first = 2451544.5;     // 2000 January 1, 0h UT
constexpr double thirty_years = 10958;  // days, to 2030 January 1

// The precise theory's setup, the obliquity from `source` (a planet's
// Ephemeris or a SunEphemeris), whose Sun the search takes, as the program
// searches.
template <class Source>
ph::SearchSetup precise_setup(Source& source) {
  ph::SearchSetup setup{astro::Equator::true_of_date};
  setup.theory_first = astro::precise::first_julian_day;
  setup.theory_last = astro::precise::last_julian_day + 1;
  setup.obliquity = [&source](double t) {
    const astro::precise::Obliquity o = source.obliquity(t);
    return astro::search::Slope{o.value, o.rate};
  };
  return setup;
}

// The tables are compiled in; one place of each body still warms the caches
// before the timing, as the first place of a run does.
void take_the_tables() {
  for (int body = 0; body < astro::vsop87::body_count; ++body) {
    benchmark::DoNotOptimize(astro::vsop87::heliocentric(body, first));
  }
}

astro::ApparentPlace classical_planet(double julian_day, astro::PlanetIndex planet) {
  const astro::SunPlace sun = astro::solar_position(julian_day);
  astro::ElementTables tables{};
  astro::mean_elements(julian_day, planet, tables);
  return astro::apparent_place(astro::planet_slot(tables, planet), julian_day, sun, planet);
}

void BM_PlanetsEventsPrecise(benchmark::State& state) {
  take_the_tables();
  std::size_t events = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<astro::precise::Ephemeris>> ephemerides;
    std::vector<ph::PlanetPlaces> planets;
    for (astro::PlanetIndex p = 1; p <= 7; ++p) {
      ephemerides.push_back(std::make_unique<astro::precise::Ephemeris>(p));
      astro::precise::Ephemeris& e = *ephemerides.back();
      planets.push_back({p, [&e](double t) { return e.place(t); }});
    }
    astro::precise::Ephemeris& sun = *ephemerides.front();  // Mercury's Sun
    const auto found = ph::planets_events(
        planets, [&](double t) { return sun.sun_place(t); }, precise_setup(sun), first,
        first + thirty_years);
    events = 0;
    for (const auto& one : found) events += one.size();
    benchmark::DoNotOptimize(events);
  }
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_PlanetsEventsPrecise)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The seven planets one search each, each with its own Ephemeris giving its
// planet, the Sun and the obliquity: what seven runs of the program search.
void BM_PlanetEventsPreciseEachAlone(benchmark::State& state) {
  take_the_tables();
  std::size_t events = 0;
  for (auto _ : state) {
    events = 0;
    for (astro::PlanetIndex p = 1; p <= 7; ++p) {
      astro::precise::Ephemeris e(p);
      events +=
          ph::planet_events(
              p, [&e](double t) { return e.place(t); }, [&e](double t) { return e.sun_place(t); },
              precise_setup(e), first, first + thirty_years)
              .size();
    }
    benchmark::DoNotOptimize(events);
  }
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_PlanetEventsPreciseEachAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlanetsEventsClassic(benchmark::State& state) {
  std::size_t events = 0;
  for (auto _ : state) {
    std::vector<ph::PlanetPlaces> planets;
    for (astro::PlanetIndex p = 1; p <= 7; ++p) {
      planets.push_back({p, [p](double t) { return classical_planet(t, p); }});
    }
    const auto found = ph::planets_events(planets, astro::sun_apparent::classical_place,
                                          ph::SearchSetup{astro::Equator::mean_of_date}, first,
                                          first + thirty_years);
    events = 0;
    for (const auto& one : found) events += one.size();
    benchmark::DoNotOptimize(events);
  }
  state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_PlanetsEventsClassic)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SunEventsPrecise(benchmark::State& state) {
  take_the_tables();
  for (auto _ : state) {
    astro::precise::SunEphemeris sun;
    benchmark::DoNotOptimize(ph::sun_events([&](double t) { return sun.place(t); },
                                            precise_setup(sun), first, first + thirty_years));
  }
}
BENCHMARK(BM_SunEventsPrecise)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MoonEventsPrecise(benchmark::State& state) {
  take_the_tables();
  for (auto _ : state) {
    astro::precise::SunEphemeris sun;
    const ph::SearchSetup setup = precise_setup(sun);
    astro::moon::Ephemeris moon;  // the program's: its reductions from the precise tracks
    benchmark::DoNotOptimize(ph::moon_events(
        [&](double t) {
          const astro::moon::MoonPlace m = moon.place_at_ut(t);
          return astro::ApparentPlace{m.right_ascension, m.declination, m.phase_angle, m.magnitude,
                                      m.geocentric_distance};
        },
        [&](double t) { return sun.place(t); }, setup, first, first + thirty_years));
  }
}
BENCHMARK(BM_MoonEventsPrecise)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// SPDX-License-Identifier: MIT
// What finding a constellation costs: the scan of Roman's table for a place of
// B1875.0, and with the rotation from the ICRS or from the mean equator of
// date before it. The places are spread evenly over the sphere, so the scan
// runs as far down the table as an average place needs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "astro/constellation.h"

namespace {

std::vector<astro::EquatorialPlace> places_over_the_sphere() {
  std::mt19937_64 random(1875);
  std::uniform_real_distribution<double> hours(0, 24);
  std::uniform_real_distribution<double> sine(-1, 1);
  std::vector<astro::EquatorialPlace> places(4096);
  for (auto& p : places) {
    p = {hours(random), std::asin(sine(random)) * 180 / M_PI};
  }
  return places;
}

void BM_ConstellationOfB1875Place(benchmark::State& state) {
  const auto places = places_over_the_sphere();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::constellation_of_b1875_place(places[k]));
    k = (k + 1) % places.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConstellationOfB1875Place);

void BM_ConstellationOfIcrsPlace(benchmark::State& state) {
  const auto places = places_over_the_sphere();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::constellation_of_icrs_place(places[k]));
    k = (k + 1) % places.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConstellationOfIcrsPlace);

// A new date each call: the precession matrix of the date is made every time.
void BM_ConstellationOfMeanPlaceOfDate(benchmark::State& state) {
  const auto places = places_over_the_sphere();
  std::size_t k = 0;
  double julian_day_tt = 2451545.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::constellation_of_mean_place_of_date(places[k], julian_day_tt));
    k = (k + 1) % places.size();
    julian_day_tt += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConstellationOfMeanPlaceOfDate);

}  // namespace

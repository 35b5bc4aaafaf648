// SPDX-License-Identifier: MIT
// A stand-in for libnova, preloaded into the VSOP87 table generator
// (tools/vsop87_tables.cpp) by the tests beside it: the functions the generator
// calls, each body's series of two made-up terms, built once per way a libnova
// can fail the generator (FAKE_FAULT):
//   0  none: sums through its exported ln_calc_series, as libnova 0.16 does
//   1  the same code linked with -Bsymbolic: its calls never leave the library
//   2  the Earth sums one series fewer than libnova 0.16
//   3  the Earth's latitude 1e-8 degree (1.7e-10 radian) off its own sums
#include <libnova/libnova.h>

#include <array>
#include <cstddef>

#include "astro/vsop87_place.h"

namespace {

using astro::vsop87::detail::SeriesCounts;

constexpr std::array<SeriesCounts, 8> counts = {{
    {6, 6, 6},
    {6, 6, 6},
    {6, 6, 6},
    {6, 6, 6},
    {6, 6, 6},
    {6, 6, 6},
    {5, 4, 5},
    {4, 4, 5},
}};

// Two terms per series, as many series as any body has (18).
using Tables = std::array<std::array<ln_vsop, 2>, 18>;

std::array<Tables, 8> make_tables() {
  std::array<Tables, 8> all{};
  for (std::size_t body = 0; body < all.size(); ++body) {
    std::size_t s = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      for (int power = 0; power < counts[body][k]; ++power, ++s) {
        // The amplitudes fall with the power of t, as a theory's do.
        const double scale = power == 0 ? 1.0 : 1e-3 / power;
        all[body][s][0] = {(0.25 + 0.01 * static_cast<double>(s + body)) * scale,
                           0.3 * static_cast<double>(s), 100.0 * static_cast<double>(body + 1)};
        all[body][s][1] = {1e-4 * scale, 1.0, 7000.0 + static_cast<double>(s)};
      }
    }
  }
  return all;
}

const std::array<Tables, 8> tables = make_tables();

void place(std::size_t body, double julian_day, ln_helio_posn* position) {
  const double t = (julian_day - astro::vsop87::detail::j2000) /
                   astro::vsop87::detail::days_per_millennium;
  int series = counts[body][0] + counts[body][1] + counts[body][2];
  if (FAKE_FAULT == 2 && body == 0) {
    --series;
  }
  std::array<double, 18> sums{};
  for (int s = 0; s < series; ++s) {
    const auto index = static_cast<std::size_t>(s);
    sums[index] = ln_calc_series(tables[body][index].data(), 2, t);
  }
  astro::vsop87::Spherical result =
      astro::vsop87::detail::place_from_sums(counts[body], sums.data(), t, julian_day);
  if (FAKE_FAULT == 3 && body == 0) {
    result.latitude += 1e-8;
  }
  *position = {result.longitude, result.latitude, result.radius};
}

}  // namespace

extern "C" {

double ln_calc_series(const struct ln_vsop* data, int terms, double t) {
  double sum = 0;
  for (int i = 0; i < terms; ++i) {
    sum += data[i].A * std::cos(data[i].B + data[i].C * t);
  }
  return sum;
}

const char* ln_get_version() {
  return "fake";
}

void ln_get_earth_helio_coords(double julian_day, struct ln_helio_posn* position) {
  place(0, julian_day, position);
}
void ln_get_mercury_helio_coords(double julian_day, struct ln_helio_posn* position) {
  place(1, julian_day, position);
}
void ln_get_venus_helio_coords(double julian_day, struct ln_helio_posn* position) {
  place(2, julian_day, position);
}
void ln_get_mars_helio_coords(double julian_day, struct ln_helio_posn* position) {
  place(3, julian_day, position);
}
void ln_get_jupiter_helio_coords(double julian_day, struct ln_helio_posn* position) {
  place(4, julian_day, position);
}
void ln_get_saturn_helio_coords(double julian_day, struct ln_helio_posn* position) {
  place(5, julian_day, position);
}
void ln_get_uranus_helio_coords(double julian_day, struct ln_helio_posn* position) {
  place(6, julian_day, position);
}
void ln_get_neptune_helio_coords(double julian_day, struct ln_helio_posn* position) {
  place(7, julian_day, position);
}

}  // extern "C"

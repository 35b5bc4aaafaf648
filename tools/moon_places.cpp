// SPDX-License-Identifier: MIT
// The Moon's places as astro/moon.h computes them, for the accuracy tool
// (tools/accuracy/moon.py), which holds them against DE405.
//
//   tarvo-moon-places [--direct | --given] < instants
//   tarvo-moon-places --truncation RADIANS < instants
//
// Each line read holds an instant, TT as a Julian day, and may go on with an
// observer's geocentric position (km) and velocity (km/day) in the GCRS axes.
// With --given the instant is followed by the Moon's geocentric position (km)
// and velocity (km/day), GCRS axes, which take the place of the theory's
// (the observer, if any, after them): the reductions alone.
// Each line written holds, separated by spaces: the instant; the geometric
// geocentric position (km) and velocity (km/day), GCRS axes; then the apparent
// right ascension (hours) and declination (degrees) of date, the distance (km),
// the phase angle (degrees), the illuminated fraction, the magnitude and the
// semidiameter (degrees), from the observer if one was given, else from the
// Earth's centre, as the program reduces them (astro::moon::Ephemeris: the
// Earth and the nutation from the precise theory's tracks). --direct takes the
// theory, the Earth and the nutation at every instant instead of their
// segments. --truncation writes only the instant and the theory's position at
// that truncation, and the microseconds one call took, on average, at the end
// on standard error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "astro/moon.h"

namespace {

int usage() {
  std::cerr << "usage: tarvo-moon-places [--direct | --given | --truncation RADIANS] < instants\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool direct = false;
  bool given = false;
  bool truncated = false;
  double truncation = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--direct") == 0) {
      direct = true;
    } else if (std::strcmp(argv[i], "--given") == 0) {
      given = true;
    } else if (std::strcmp(argv[i], "--truncation") == 0 && i + 1 < argc) {
      truncated = true;
      char* end = nullptr;
      truncation = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(truncation >= 0)) {
        return usage();
      }
    } else {
      return usage();
    }
  }
  // The program's Moon: its track and the precise chain's tracks for the
  // reductions (astro::moon::Ephemeris).
  astro::moon::Ephemeris moon(direct ? astro::moon::Series::direct
                                     : astro::moon::Series::interpolated);
  std::string line;
  double calls = 0;
  std::chrono::duration<double, std::micro> spent{0};
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    double tt = 0;
    if (!(fields >> tt)) {
      continue;
    }
    if (truncated) {
      const auto start = std::chrono::steady_clock::now();
      const auto p = astro::moon::elp2000_82b(tt, truncation);
      spent += std::chrono::steady_clock::now() - start;
      ++calls;
      std::printf("%.9f %.6f %.6f %.6f\n", tt, p[0], p[1], p[2]);
      continue;
    }
    astro::moon::State state{};
    if (given) {
      bool whole = true;
      for (double* value : {&state.position[0], &state.position[1], &state.position[2],
                            &state.velocity[0], &state.velocity[1], &state.velocity[2]}) {
        whole = whole && static_cast<bool>(fields >> *value);
      }
      if (!whole) {
        std::cerr << "tarvo-moon-places: no whole geometric state on the line: " << line << "\n";
        return 1;
      }
    } else {
      state = moon.track().at(tt);
    }
    astro::moon::Observer observer{};
    bool sited = true;
    for (double* value : {&observer.position[0], &observer.position[1], &observer.position[2],
                          &observer.velocity[0], &observer.velocity[1], &observer.velocity[2]}) {
      sited = sited && static_cast<bool>(fields >> *value);
    }
    const astro::moon::MoonPlace place = moon.place_of_date(state, tt, sited ? &observer : nullptr);
    std::printf("%.9f %.6f %.6f %.6f %.6f %.6f %.6f %.12f %.11f %.6f %.6f %.8f %.4f %.9f\n", tt,
                state.position[0], state.position[1], state.position[2], state.velocity[0],
                state.velocity[1], state.velocity[2], place.right_ascension, place.declination,
                place.distance_km, place.phase_angle, place.illuminated_fraction, place.magnitude,
                place.semidiameter);
  }
  if (truncated && calls > 0) {
    std::fprintf(stderr, "%.1f microseconds a call\n", spent.count() / calls);
  }
  return 0;
}

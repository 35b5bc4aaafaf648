// SPDX-License-Identifier: MIT
// The astronomy of several instants at once, in the lanes of the CPU's vector
// registers, where the CPU has them.
#pragma once

#include <array>

#include "astro/apparent.h"
#include "astro/elements.h"

namespace astro {

// Twelve: three AVX2 registers of four doubles (see astro/lanes_avx2.h).
inline constexpr int lane_count = 12;

// Whether this build holds the lane routines and this CPU runs them (AVX2
// with FMA, asked of the CPU itself). Without them, callers use the double
// routines, the reference.
bool lanes_available();

// The apparent places of one planet at lane_count instants: the Sun by the solar
// theory, the planet's mean elements and its apparent place, the very templates
// of sun.h, elements.h and apparent.h run on the lanes.
//   julian_days  the instants, days (repeat one to fill lanes not needed)
//   planet       1..7 (undefined outside, as for generic::mean_elements)
// Only for lanes_available(). The lanes' sine, cosine, arctangent and logarithm
// are SLEEF's deterministic AVX2 routines (at most 3.5 ulp), not the C library's, so their
// doubles may differ from the reference's in the last bits.
std::array<ApparentPlace, lane_count> apparent_places_in_lanes(
    const std::array<double, lane_count>& julian_days, PlanetIndex planet);

// generic::solve_kepler on the lanes: each lane's eccentric anomaly and the
// iterate it stopped at, for lane_count pairs of mean anomaly (degrees) and
// eccentricity. Only for lanes_available().
std::array<KeplerSolution, lane_count> solve_kepler_in_lanes(
    const std::array<double, lane_count>& mean_anomalies,
    const std::array<double, lane_count>& eccentricities);

}  // namespace astro

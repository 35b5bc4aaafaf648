// SPDX-License-Identifier: MIT
// The IAU 2000B nutation, as series of cosine terms for astro/cosine_series.h.
#pragma once

#include <vector>

#include "astro/cosine_series.h"

namespace astro::nutation {

// The IAU 2000B nutation in longitude and obliquity (radians, ecliptic and
// equinox of date) at T Julian centuries from J2000 (TT) is
//   dpsi = psi_0(T) + T psi_1(T) + offset_in_longitude
//   deps = eps_0(T) + T eps_1(T) + offset_in_obliquity
// with the four series of iau2000b_series(), in that order: radians, their
// terms' phases and frequencies in radians and radians per Julian century. A
// term's sine is written as the cosine of its argument less a quarter turn.
// These are the 77 luni-solar terms of McCarthy and Luzum's model, their
// arguments from Simon et al.'s fundamental arguments taken linear in T, and
// the fixed offsets that stand for the planetary terms in the rigorous method
// (frame bias, precession and nutation applied in turn; Luzum 2001): what
// ERFA's eraNut00b sums (tests/astro/nutation_test.cpp holds them to it).
//
// Reference:
//   McCarthy, D. D. and Luzum, B. J., "An abridged model of the
//   precession-nutation of the celestial pole", Celest. Mech. Dyn. Astr. 85,
//   37-49 (2003): IAU 2000B, the luni-solar terms in units of 0.1
//   microarcsecond as in Luzum's MHB_2000_SHORT.
//   Simon, J.-L. et al., Astron. Astrophys. 282, 663-683 (1994): the
//   fundamental arguments l, l', F, D and Omega.
std::vector<std::vector<cosine_series::Term>> iau2000b_series();

inline constexpr double arcseconds_to_radians = 4.848136811095359935899141e-6;
inline constexpr double offset_in_longitude = -0.135e-3 * arcseconds_to_radians;  // radians
inline constexpr double offset_in_obliquity = 0.388e-3 * arcseconds_to_radians;   // radians

}  // namespace astro::nutation

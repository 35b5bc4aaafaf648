// SPDX-License-Identifier: MIT
// What astro/vsop87.cpp lends to those who sum a body's series their own way
// (astro/precise.cpp, over segments): the series as this program took them from
// libnova, and the place libnova forms from their sums.
#pragma once

#include <vector>

#include "astro/cosine_series.h"
#include "astro/vsop87.h"

namespace astro::vsop87::detail {

// The terms of body's series (0 the Earth, 1..7 the planets) in libnova's
// order of summation (longitude in t^0, t^1, ..., then latitude, then radius;
// radians or AU, t in Julian millennia from J2000, TDB), taking the tables if
// not yet done; empty where heliocentric() does not sum them itself.
std::vector<std::vector<cosine_series::Term>> series_terms(int body);

// body's place from the sums of its series (in that order) at t (Julian
// millennia from J2000) = julian_day (days, TDB), as libnova forms it.
Spherical place_from_sums(int body, const double* sums, double t, double julian_day);

// Whether use_libnova_only is set: every place is then libnova's.
bool libnova_only();

}  // namespace astro::vsop87::detail

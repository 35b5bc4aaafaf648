// SPDX-License-Identifier: MIT
// The VSOP87 series as the program carries them: constant data in a source
// that the build writes into its own tree (vsop87_tables.cpp there), never
// kept in the repository. tools/vsop87_tables.cpp takes the tables from the
// installed libnova at build time, checks that its sums of them give libnova's
// own places, and writes them; the build fails where it cannot.
#pragma once

#include <cstddef>

#include "astro/vsop87.h"
#include "astro/vsop87_place.h"
#include "astro/vsop87_sum.h"

namespace astro::vsop87::detail {

// One series: its terms in libnova's order of summation, four to a group, the
// last group filled with terms of A = B = C = 0.
struct Series {
  const Four* fours;
  std::size_t groups;
  std::size_t terms;  // without the filling
};

// The most series of one body (longitude, latitude and radius together).
inline constexpr int most_series = 18;

// One body's series: those of the longitude (t^0, t^1, ...), then the
// latitude's, then the radius'.
struct BodySeries {
  SeriesCounts counts;
  const Series* series;  // counts[0] + counts[1] + counts[2] of them
  std::size_t terms;     // all the body's terms
};

inline std::size_t series_count(const BodySeries& body) {
  return static_cast<std::size_t>(body.counts[0] + body.counts[1] + body.counts[2]);
}

// Index 0 the Earth, 1 Mercury .. 7 Neptune.
extern const BodySeries body_series[body_count];

}  // namespace astro::vsop87::detail

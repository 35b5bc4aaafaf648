// SPDX-License-Identifier: MIT
// The lunar solution ELP 2000-82B summed by this program: libnova's series,
// taken from it at build time (tools/elp82b_tables.cpp) and compiled in as
// constant data, at one instant (the reference) or at all the Chebyshev nodes
// of a segment at once (what the Moon's track fits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "astro/cosine_series.h"

namespace astro::elp82b {

// The three coordinates the series give, in this order.
inline constexpr int longitude = 0;  // arcseconds
inline constexpr int latitude = 1;   // arcseconds
inline constexpr int distance = 2;   // km

// A term of the main problem (ELP1-3): A sin(m . (D, l', l, F)) in longitude
// and latitude, A cos(m . (D, l', l, F)) in distance, the Delaunay arguments
// polynomials of the fourth degree in t (astro/elp82b_place.h).
struct MainTerm {
  std::array<std::int8_t, 4> multipliers;  // of D, l', l, F
  double amplitude;                        // arcseconds or km, corrected to DE200/LE200
  double size;  // |A| before the correction, what the truncation compares
};

// A term of the other series (ELP4-36): A t^n sin(phase + frequency t), t in
// Julian centuries (TDB) from J2000, n the series' power of t (0, 1 or 2).
struct Term {
  double amplitude;  // arcseconds or km; its size is what the truncation compares
  double phase;      // radians at J2000
  double frequency;  // radians per Julian century
};

// The series by coordinate (and, for the others, by power of t), each in
// order of decreasing size, so that the terms a truncation keeps come first:
// the main problem's ELP1-3; then, for longitude, ELP4, 10, 16, 22, 28, 31
// (t^0), ELP7, 13, 19, 25 (t^1) and ELP34 (t^2), and likewise for latitude
// and distance, the same 36 series as libnova's.
struct Tables {
  std::array<std::span<const MainTerm>, 3> main;
  std::array<std::array<std::span<const Term>, 3>, 3> others;  // [coordinate][power]
};

// Generated at build time (the build tree's astro/elp82b_tables.cpp).
extern const Tables tables;

// How many terms of `terms` a truncation keeps: those whose size exceeds it,
// as libnova's precision argument selects them (truncation in radians; in
// distance, times the series' distance scale).
//   truncation  radians, 0 keeps every term
std::size_t kept(std::span<const MainTerm> terms, int coordinate, double truncation);
std::size_t kept(std::span<const Term> terms, int coordinate, double truncation);

// The Moon's geocentric position at `tt` (days, TDB; TT within 2 ms), km,
// inertial mean ecliptic and equinox of J2000, from every term the truncation
// keeps, each summed with the C library's sine: libnova's
// ln_get_lunar_geo_posn(tt, ..., truncation) to the rounding of its sums (the
// build holds the two together, tools/elp82b_tables.cpp).
std::array<double, 3> geocentric(double tt, double truncation);

class SegmentPlan;
struct Powers;

// The same positions at the `count` Chebyshev nodes of segments of `length`
// days on a grid from J2000 (TDB), all the nodes of a segment at once: the
// main problem's terms at each node, their sines and cosines four at a time
// (SLEEF where AVX2 is at hand), and the other series through their
// Chebyshev coefficients over the segment (astro/cosine_series.h), with terms
// cut from the coefficients they reach with less than 1e-7" (1e-7 km in
// distance). One object per thread; what they share is made once.
class SegmentSums {
 public:
  // truncation radians as above; length days; count 1..chebyshev::max_nodes.
  SegmentSums(double truncation, double length, int count);
  ~SegmentSums();
  SegmentSums(SegmentSums&&) noexcept;
  SegmentSums& operator=(SegmentSums&&) noexcept;

  // positions[k]: the position at node k of segment `index`, the segment
  // index * length .. (index + 1) * length days from J2000, node k at
  // (index + 1/2) length + (length / 2) chebyshev::node(k, count) days.
  void at_nodes(std::int64_t index, std::array<double, 3>* positions);

 private:
  std::shared_ptr<const SegmentPlan> plan_;
  cosine_series::NodeSums others_;
  std::unique_ptr<Powers> powers_;  // the nodes' powers of the arguments, kept for the memory
};

}  // namespace astro::elp82b

// SPDX-License-Identifier: MIT
// The VSOP87 heliocentric places of libnova's bodies, as libnova's
// ln_get_*_helio_coords give them, summed by this program: thread-safe, with
// no lock, and several times quicker than libnova's summation. Bretagnon and
// Francou's VSOP87 (1988, A&A 202, 309), the B version, as libnova 0.16 ships
// it.
//
// The coefficient tables are libnova's (libnova-dev, LGPL-2+), compiled into
// the program as constant data: at build time a generator
// (tools/vsop87_tables.cpp) takes them from the installed libnova, checks that
// its sums of them give libnova's own places at 403 instants, and writes them
// into the build tree (astro/vsop87_tables.h); a libnova it cannot take them
// from, or whose places they do not give, stops the build. Nothing here calls
// libnova: the program does not link it.
#pragma once

#include <cstddef>
#include <memory>

namespace astro::vsop87 {

// body: 0 the Earth, 1 Mercury .. 7 Neptune (astro/elements.h's planet numbers).
inline constexpr int body_count = 8;

// A heliocentric place as libnova's ln_get_*_helio_coords gives it: VSOP87B,
// referred to the mean ecliptic of J2000 and turned onto the FK5 equinox
// (ln_vsop87_to_fk5).
struct Spherical {
  double longitude;  // degrees, 0 up to 360
  double latitude;   // degrees
  double radius;     // AU
};

// How heliocentric() sums the series.
enum class Summation {
  vector,  // SLEEF's vector cosine, four terms at once where the CPU has AVX2 and FMA;
           // within 1e-15 of libnova's sum, not bit for bit (the program's)
  libm,    // the C library's cosine one term after another, in libnova's order: bit
           // for bit libnova's own result
};

// The place of `body` at `julian_day` (days, TDB; libnova's argument).
// Safe to call from several threads at once.
Spherical heliocentric(int body, double julian_day, Summation summation = Summation::vector);

// The number of terms of `body`'s series.
std::size_t term_count(int body);

namespace detail {
struct NodePlan;
}

// One body's places at the Chebyshev nodes of segments of one length, all the
// nodes of a segment at once: each term's cosine at the segment's centre and the
// terms' offsets to the nodes, fixed by the length and computed once per body,
// length and node count for the whole program, give every node (see
// detail::node_sums), at a fifth (the Earth, 18 nodes) to a seventh (Mercury, 26
// nodes) of the cost of summing each node alone.
// Without AVX2 and FMA, or for an odd node count, each node is asked of
// heliocentric() alone. Objects may be used on separate threads at once.
class NodeSampler {
 public:
  // body 0..7; length days, positive; count 1..32 (chebyshev::max_nodes).
  NodeSampler(int body, double length, int count);

  // The places at the nodes of the segment from `start` (days, TDB):
  // places[k] at start + length (chebyshev::node(k, count) + 1) / 2, k < count,
  // within 1e-10 radian and 1e-11 AU of heliocentric() at those Julian days
  // (taken together, the nodes' instants are the exact ones, which the last bit
  // of a Julian day, 40 microseconds, is not).
  void at_nodes(double start, Spherical* places) const;

  // Whether the nodes are summed together (else one at a time).
  bool together() const { return plan_ != nullptr; }

 private:
  int body_;
  double length_;
  int count_;
  std::shared_ptr<const detail::NodePlan> plan_;
};

}  // namespace astro::vsop87

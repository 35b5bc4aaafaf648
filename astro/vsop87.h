// SPDX-License-Identifier: MIT
// The VSOP87 heliocentric places of libnova's bodies, summed by this program from
// libnova's own coefficient tables, thread-safe and several times quicker than
// libnova's summation; libnova itself, under a lock, where its tables cannot be
// taken or do not reproduce it.
//
// The tables are libnova's (libnova-dev, LGPL-2+, linked dynamically), read in
// its memory at run time; none is copied into this program's source. libnova
// sums each series through its exported ln_calc_series(table, terms, t), called
// through its procedure linkage table; this program defines that function too
// (astro/vsop87.cpp, exported from every program that links astro), so
// libnova's calls come to it: it sums exactly as libnova's does, and while one
// thread takes a body's tables it notes which tables that body's function
// passes, in which order. Bretagnon and Francou's VSOP87 (1988, A&A 202, 309),
// the B version, as libnova 0.16 ships it.
//
// What would send every place back to libnova under its lock (slower, never
// wrong): a libnova linked statically or built so that its functions call
// ln_calc_series directly (-Bsymbolic, inlining), a program linked without the
// export, another count of series per body, or sums that miss libnova's at the
// dates checked. The check compares with libnova itself, so a libnova with other
// tables is followed, not contradicted.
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

// The place of `body` at `julian_day` (days, TDB; libnova's argument), summed by
// this program. The first call for a body takes its tables from libnova (once,
// whichever thread asks) and checks the sums against libnova at a few dates, to
// 1e-11 radian and AU; where that fails (another libnova, whose calls are not
// seen), libnova computes the places under a lock, as from_libnova() does.
// Safe to call from several threads at once; no lock once the tables are taken.
Spherical heliocentric(int body, double julian_day, Summation summation = Summation::vector);

// The same place from libnova's ln_get_*_helio_coords itself, one call at a time
// per body (libnova keeps each body's last place in static variables).
Spherical from_libnova(int body, double julian_day);

// Whether heliocentric() sums `body`'s series itself (its tables were taken and
// reproduce libnova), taking them if not yet done.
bool sums_itself(int body);

// While set, heliocentric() asks libnova for every place, as where the tables
// could not be taken: for tests and comparisons. Not to be changed while
// another thread computes places.
void use_libnova_only(bool only);

// The number of terms of `body`'s series, 0 where it does not sum them itself.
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
// Where the body's tables were not taken, or without AVX2 and FMA, or for an odd
// node count, each node is asked of heliocentric() alone. Objects may be used on
// separate threads at once.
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

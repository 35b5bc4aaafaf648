// SPDX-License-Identifier: MIT
// Series of terms A cos(B + C t) summed at the Chebyshev nodes of consecutive
// segments of one length, all the nodes of a segment at once, for a fraction of
// what summing every node costs.
//
// Over a segment of centre t_c and half-length h, with x = (t - t_c) / h in
// -1..+1, a term is A cos(phi + omega x), phi = B + C t_c, omega = C h, and by
// the Jacobi-Anger expansion
//   cos(phi + omega x) = cos phi [J_0(omega) + 2 sum_m (-1)^m J_2m(omega) T_2m(x)]
//                      - sin phi [2 sum_m (-1)^m J_2m+1(omega) T_2m+1(x)],
// J_n the Bessel functions of the first kind, T_n the Chebyshev polynomials. The
// products A J_n(omega) depend on the segment length only, so they are computed
// once (a Plan); a segment costs, per term, its cos phi and sin phi and one
// product and sum per Chebyshev coefficient that the term still reaches, which
// ends where 2 |A J_n(omega)| falls below a negligible amplitude: a slow term
// reaches a few, a fast one dozens. The series' Chebyshev coefficients are then
// summed at the nodes (folded where they reach past the node count, as T_n takes
// at the nodes the values of a lower polynomial), and the terms of no frequency
// are added at the nodes last, so that a large constant (a mean longitude, a
// mean motion) rounds once. cos phi and sin phi at a segment's centre are those
// at the previous centre turned by the angle C (2h), from an anchor every
// `anchor_segments` segments, where they are computed afresh: the same
// operations whichever segment was asked before, so a segment's sums do not
// depend on the order segments are asked in.
//
// Reference:
//   Abramowitz, M. and Stegun, I. A., Handbook of Mathematical Functions, 9.1.44
//   and 9.1.45 (the expansions above in cos theta = x, T_n(cos theta) =
//   cos n theta), 9.1.27 and 9.12 (the recurrence of J_n and Miller's
//   backward use of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "astro/chebyshev.h"

namespace astro::cosine_series {

// One term A cos(B + C t) of a series in t (the series' own unit of time).
struct Term {
  double amplitude;  // the series' unit
  double phase;      // radians
  double frequency;  // radians per unit of t
};

// J_0(w) .. J_{count-1}(w) for w >= 0 into `values`, by Miller's backward
// recurrence started far above both count and w and normalised by
// J_0 + 2 (J_2 + J_4 + ...) = 1: within a few units of 1e-16 of each value's
// largest size, 1. count >= 1.
void bessel_first_kind(double w, int count, double* values);

// The most Chebyshev coefficients a term may reach, and of series in one plan.
inline constexpr int max_coefficients = 128;
inline constexpr int max_series = 20;

class Plan;

// What summing `series` (each a list of terms, up to max_series) over segments
// of `length` (in t's unit) at `count` nodes (1..chebyshev::max_nodes) needs,
// computed once; terms whose amplitude reaches below `negligible` (the series'
// unit) in a coefficient are cut there. Null where a term would reach more than
// max_coefficients (a segment too long for its fastest terms) or where the
// series are too many.
std::shared_ptr<const Plan> make_plan(const std::vector<std::vector<Term>>& series, double length,
                                      int count, double negligible);

// The sums of one plan's series at the nodes of its segments, segment after
// segment. Segment `index` is index * length .. (index + 1) * length in t; its
// node k is at t = (index + 1/2) length + (length / 2) chebyshev::node(k, count).
// One object per thread: it keeps the terms' phases of the segment last asked.
class NodeSums {
 public:
  NodeSums(std::shared_ptr<const Plan> plan, int anchor_segments = 32);
  ~NodeSums();
  NodeSums(NodeSums&&) noexcept;
  NodeSums& operator=(NodeSums&&) noexcept;

  // sums[k * series_count() + s]: series s at node k of segment `index`, k < count.
  void at_nodes(std::int64_t index, double* sums);

  int series_count() const;
  int count() const;

 private:
  void turn_to(std::int64_t index);

  std::shared_ptr<const Plan> plan_;
  int anchor_segments_;
  std::vector<double> phases_;  // per term of the plan: cos, sin of its phase at the centre
  std::int64_t phases_index_ = 0;
  bool phased_ = false;
};

namespace detail {

// bessel_first_kind of four arguments w[l] > 0 at once, `count` values each
// into values[l], to the same bits as each alone, for four that start the
// recurrence at one order (same_bessel_start): four chains of dependent
// products side by side rather than one after another.
void bessel_first_kind_four(const double* w, int count, double* const* values);
bool same_bessel_start(double w1, double w2, int count);
// The order the recurrence of bessel_first_kind(w, count) starts from.
int bessel_start(double w, int count);
// The same for eight arguments of one start `top` (bessel_start) on AVX2,
// two fours in flight: the same bits.
void bessel_first_kind_eight_vector(const double* w, int count, int top, double* const* values);

// The kernels: on AVX2 where this CPU has it (cosine_series_avx2.cpp), else one
// double at a time (cosine_series.cpp). accumulate and turn do the same
// operations in the same order either way; phase takes SLEEF's sine and cosine
// on AVX2 (3.5 ulp), the C library's otherwise.
bool vector_kernels_available();

// acc[n] += rows[j * stride + n] * (n even ? cos_j : sin_j), n < 4 q (q 1..8),
// for the `count` terms j, whose cos_j, sin_j are phases[2 j], phases[2 j + 1],
// one term after another.
void accumulate(int q, std::size_t stride, const double* phases, const double* rows,
                std::size_t count, double* acc);
void accumulate_vector(int q, std::size_t stride, const double* phases, const double* rows,
                       std::size_t count, double* acc);

// accumulate() for rows kept in single precision, each product in double.
void accumulate_single(int q, std::size_t stride, const double* phases, const float* rows,
                       std::size_t count, double* acc);
void accumulate_single_vector(int q, std::size_t stride, const double* phases, const float* rows,
                              std::size_t count, double* acc);

// phases[2 j], phases[2 j + 1] turned by the angle whose cosine and sine are
// steps[2 j], steps[2 j + 1]: (c cs - s ss, s cs + c ss), j < count.
void turn(double* phases, const double* steps, std::size_t count);
void turn_vector(double* phases, const double* steps, std::size_t count);

// The sums at the first (count + 1) / 2 nodes of the series whose (folded)
// Chebyshev coefficients are folded[0 .. count): even[k] over the even orders
// m, odd[k] over the odd ones, of folded[m] at[m][k], m after m. even and odd
// hold chebyshev::max_nodes values (the vector kernel writes whole vectors).
void node_halves(const double* folded, const chebyshev::Basis& basis, double* even, double* odd);
void node_halves_vector(const double* folded, const chebyshev::Basis& basis, double* even,
                        double* odd);

// phases[2 j], phases[2 j + 1] = cos, sin of angles[j], j < count.
void phase(const double* angles, std::size_t count, double* phases);
void phase_vector(const double* angles, std::size_t count, double* phases);

}  // namespace detail

}  // namespace astro::cosine_series

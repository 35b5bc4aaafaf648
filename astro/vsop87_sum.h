// SPDX-License-Identifier: MIT
// The summation of a series for astro/vsop87.cpp: term after term with the C
// library's cosine (vsop87.cpp), and on vectors, built for AVX2 and FMA on
// x86-64 (vsop87_avx2.cpp), absent elsewhere (vsop87_none.cpp).
#pragma once

#include <cstddef>

namespace astro::vsop87::detail {

// Whether this CPU runs vector_sum().
bool vector_sum_available();

// Four consecutive terms of a series, A cos(B + C t) each, the last group of a
// series filled with terms of A = B = C = 0, which add exactly nothing.
struct alignas(32) Four {
  double a[4];  // amplitudes: radians, or AU
  double b[4];  // phases, radians
  double c[4];  // frequencies, radians per Julian millennium
};

// The sum of the first `terms` terms A cos(B + C t), t in Julian millennia,
// one after another in their order with the C library's cosine, each argument
// and product rounded on its own: libnova's ln_calc_series, bit for bit.
double libm_sum(const Four* fours, std::size_t terms, double t);

// The sum over the `count` groups of the terms A cos(B + C t), t in Julian
// millennia: each argument rounded as the scalar product and sum are (no fused
// multiply-add), the cosine SLEEF's (3.5 ulp), the partial sums of the lanes
// added at the end.
double vector_sum(const Four* fours, std::size_t count, double t);

// The same terms, their cosines four at a time, added one after another in
// their order, as libnova adds them: for a series whose first term outweighs
// the others (a mean motion), whose running sum then rounds at that term's
// last bit, so the sum keeps libnova's roundings rather than its own.
double vector_sum_in_order(const Four* fours, std::size_t count, double t);

// Four doubles in one AVX2 register's order.
struct alignas(32) Quad {
  double v[4];
};

// A series at the nodes of one segment, two nodes at once for each pair of
// nodes at centre + d and centre - d: each term by the angle sum,
//   A cos(B + C (centre +- d)) = A cos(C d) cos(phi) -+ A sin(C d) sin(phi),
//   phi = B + C centre,
// so each term takes one sine and cosine (SLEEF's, four terms at a time) for all
// the segment's nodes; A cos(C d) and A sin(C d) are the rows, computed once for
// the segment length. Each node's terms are added one after another in their
// order, as libnova adds them.
//   fours         the series' terms, `groups` groups
//   rows          per term, pair_vectors Quads of A cos(C d_p) then as many of
//                 A sin(C d_p), d_p the offset of pair p, 0 beyond the pairs
//   pair_vectors  1..4 (up to 16 pairs)
//   centre        the segment's centre, Julian millennia from J2000
//   plus, minus   the sums at centre + d_p and centre - d_p, pair_vectors Quads each
void node_sums(const Four* fours, std::size_t groups, const Quad* rows, std::size_t pair_vectors,
               double centre, Quad* plus, Quad* minus);

}  // namespace astro::vsop87::detail

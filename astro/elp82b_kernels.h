// SPDX-License-Identifier: MIT
// The main problem's sums over a block of a segment's nodes (astro/elp82b.cpp):
// the records they read, and the kernel, one double at a time
// (astro/elp82b.cpp) and four at a time on AVX2 (astro/elp82b_avx2.cpp, where
// this CPU has it: cosine_series::detail::vector_kernels_available()). Both do
// the same products and sums in the same order, so they give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace astro::elp82b::detail {

// The largest multiplier of a Delaunay argument in the main problem (10, of D):
// a node's powers e^(i n X) run over -most_multiple .. +most_multiple.
inline constexpr int most_multiple = 12;
inline constexpr int multiples = 2 * most_multiple + 1;

// A main-problem term as the sums take it: where its four factors e^(i m X)
// lie among the powers, and its amplitude.
struct PackedTerm {
  std::array<std::uint8_t, 4> at;  // m + most_multiple, for D, l', l, F
  double amplitude;                // arcseconds or km
};

// The powers e^(i n X), n = -most_multiple .. +most_multiple, of each of the
// four Delaunay arguments (D, l', l, F) at eight nodes side by side:
// cosine[j][n + most_multiple][lane], and the sines likewise. A block takes
// 13 kB, so it stays in the first-level cache while every term passes.
inline constexpr std::size_t block_lanes = 8;
struct PowerBlock {
  using Row = std::array<double, block_lanes>;  // over the block's nodes
  std::array<std::array<Row, multiples>, 4> cosine;
  std::array<std::array<Row, multiples>, 4> sine;
};

// sums[lane] = the sum of A sin(m . X) (sine) or A cos(m . X) (otherwise) of
// the `count` terms at the block's nodes, lane < block_lanes: each e^(i m . X)
// the product of its four factors, taken in two pairs, (e_D e_l')(e_l e_F);
// term after term.
void main_sums(bool sine, const PackedTerm* terms, std::size_t count, const PowerBlock& powers,
               double* sums);
void main_sums_vector(bool sine, const PackedTerm* terms, std::size_t count,
                      const PowerBlock& powers, double* sums);

}  // namespace astro::elp82b::detail

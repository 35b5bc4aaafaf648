// SPDX-License-Identifier: MIT
// Chebyshev interpolation of smooth vector functions of time over one segment.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace astro::chebyshev {

// The most nodes (and coefficients) a segment holds, the most components a
// node's value has (a vector), and the width of a segment's rows of
// coefficients: one more, so that a row fills a vector register of four doubles.
inline constexpr int max_nodes = 32;
inline constexpr int max_components = 3;
inline constexpr int row_width = 4;

// The k-th of n Chebyshev nodes of the first kind, cos(pi (k + 1/2) / n), in
// -1..+1 (k = 0 gives the node nearest +1). The interpolating polynomial through
// these nodes is within a small factor of the best polynomial of its degree.
inline double node(int k, int count) {
  return std::cos(M_PI * (k + 0.5) / count);
}

// The coefficients of the polynomial of degree count-1 through a function's values
// at the count nodes: one segment of a Chebyshev series, in its own x = -1..+1.
//   count       number of nodes, 1..max_nodes
//   components  number of components of each value, 1..max_components
// values[k][c] is component c at node(k, count); coefficients[j][c] multiplies
// T_j(x) in component c. The discrete orthogonality of T_j on the nodes gives
// them exactly (Press et al., Numerical Recipes, 3rd ed., 5.8.7). fit() takes
// the basis of segment.count, and gives the series of the derivative too
// (Numerical Recipes 5.9.2: d_j = d_{j+2} + 2 (j + 1) c_{j+1}, the constant
// term halved), in the function's unit per day.
struct Segment {
  double start;    // the segment's first instant, days (x = -1)
  double length;   // days, positive (x = +1 at start + length)
  int count;       // coefficients in use, 1..max_nodes
  int components;  // 1..max_components
  std::array<std::array<double, row_width>, max_nodes> coefficients;  // 0 beyond components
  std::array<std::array<double, row_width>, max_nodes> derivative;    // per day, the same
};

// The polynomials T_j at the nodes of one count, which fit() sums the values
// with: at[j][k] = T_j(node(k, count)) = cos(pi j (k + 1/2) / count), computed
// once for a count rather than for every segment.
//   count  number of nodes, 1..max_nodes
struct Basis {
  int count;
  std::array<std::array<double, max_nodes>, max_nodes> at;
};
Basis basis(int count);

// A node's value, in a row as wide as a segment's.
using Values = std::array<std::array<double, row_width>, max_nodes>;

void fit(const Basis& basis, const Values& values, Segment& segment);

// The series' value and its time derivative at `t` (days): value[c] in the
// function's unit, rate[c] in that unit per day (the derivative's series). `t`
// is expected within the segment; outside it the polynomial is extrapolated,
// which loses accuracy fast. `rate` may be null. The sums over j are taken as
// four, over j modulo 4, added last.
void evaluate(const Segment& segment, double t, double* value, double* rate);

// T_0(x) .. T_{count-1}(x) into t, count 1..max_nodes, by T_{m+n} = 2 T_m T_n -
// T_{|m-n|} (|x| <= 1): T_2 .. T_8 from lower orders of the two halves, T_9 ..
// T_31 from m = 8 and m = 16, so that few terms wait for one another.
void polynomials(double x, int count, double* t);

namespace detail {

// evaluate() one double at a time (chebyshev.cpp) and on AVX2, a row of
// coefficients at once (chebyshev_avx2.cpp, where this CPU has it): the same
// products and sums in the same order.
bool vector_evaluation_available();
void evaluate_scalar(const Segment& segment, double t, double* value, double* rate);
void evaluate_vector(const Segment& segment, double t, double* value, double* rate);

// The coefficients of fit() (before the derivative's), the same way.
void fit_scalar(const Basis& basis, const Values& values, Segment& segment);
void fit_vector(const Basis& basis, const Values& values, Segment& segment);

}  // namespace detail

}  // namespace astro::chebyshev

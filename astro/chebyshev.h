// SPDX-License-Identifier: MIT
// Chebyshev interpolation of smooth vector functions of time over one segment.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace astro::chebyshev {

// The most nodes (and coefficients) a segment holds, and the most components a
// node's value has (a vector).
inline constexpr int max_nodes = 32;
inline constexpr int max_components = 3;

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
  std::array<std::array<double, max_components>, max_nodes> coefficients;
  std::array<std::array<double, max_components>, max_nodes> derivative;  // per day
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

void fit(const Basis& basis,
         const std::array<std::array<double, max_components>, max_nodes>& values, Segment& segment);

// The series' value and its time derivative at `t` (days): value[c] in the
// function's unit, rate[c] in that unit per day (the derivative's series). `t`
// is expected within the segment; outside it the polynomial is extrapolated,
// which loses accuracy fast. `rate` may be null. The sums over j are taken in
// two halves, even and odd j, added last.
void evaluate(const Segment& segment, double t, double* value, double* rate);

// T_0(x) .. T_{count-1}(x) into t, count 1..max_nodes: T_2 .. T_8 by the
// three-term recurrence T_{j+1} = 2x T_j - T_{j-1} (stable for |x| <= 1), the
// others by T_{m+i} = 2 T_m T_i - T_{m-i} from m = 8 and m = 16, whose terms do
// not wait for one another.
void polynomials(double x, int count, double* t);

}  // namespace astro::chebyshev

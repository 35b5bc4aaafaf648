// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma: astro/chebyshev.cpp's evaluation a row of
// coefficients at a time. No fused multiply-add: each product and sum rounds as
// the scalar evaluation's do.
#include <immintrin.h>

#include "astro/chebyshev.h"

namespace astro::chebyshev::detail {

bool vector_evaluation_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

namespace {

// The sums of rows[j] T_j over j, in four sums over j modulo 4.
__m256d sum_rows(const std::array<std::array<double, row_width>, max_nodes>& rows, int count,
                 const double* t) {
  const auto term = [&](int j) {
    return _mm256_mul_pd(_mm256_loadu_pd(rows[static_cast<std::size_t>(j)].data()),
                         _mm256_set1_pd(t[j]));
  };
  __m256d s0 = _mm256_setzero_pd();
  __m256d s1 = _mm256_setzero_pd();
  __m256d s2 = _mm256_setzero_pd();
  __m256d s3 = _mm256_setzero_pd();
  int j = 0;
  for (; j + 3 < count; j += 4) {
    s0 = _mm256_add_pd(s0, term(j));
    s1 = _mm256_add_pd(s1, term(j + 1));
    s2 = _mm256_add_pd(s2, term(j + 2));
    s3 = _mm256_add_pd(s3, term(j + 3));
  }
  if (j < count) {
    s0 = _mm256_add_pd(s0, term(j));
  }
  if (j + 1 < count) {
    s1 = _mm256_add_pd(s1, term(j + 1));
  }
  if (j + 2 < count) {
    s2 = _mm256_add_pd(s2, term(j + 2));
  }
  return _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3));
}

}  // namespace

// polynomials() with the doublings four orders at a time: the same operations
// on each order.
void polynomials_vector(double x, int count, double* t) {
  if (count < 17) {
    polynomials(x, count, t);
    return;
  }
  polynomials(x, 17, t);  // T_0 .. T_16
  // T_(16+i) = 2 T_16 T_i - T_(16-i), i = 1 .. 15, four at a time from i = 1;
  // t has room for max_nodes + 3 orders, for the last vector's lanes beyond
  // count.
  const __m256d twice = _mm256_set1_pd(2 * t[16]);
  for (int i = 1; i < count - 16; i += 4) {
    const __m256d low = _mm256_loadu_pd(t + i);
    // T_(16-i) .. T_(16-i-3), the loaded T_(13-i) .. T_(16-i) reversed.
    const __m256d mirrored = _mm256_permute4x64_pd(_mm256_loadu_pd(t + 13 - i), 0x1B);
    _mm256_storeu_pd(t + 16 + i, _mm256_sub_pd(_mm256_mul_pd(twice, low), mirrored));
  }
}

void evaluate_vector(const Segment& segment, double t, double* value, double* rate) {
  const double x = 2 * (t - segment.start) / segment.length - 1;
  double polynomial[max_nodes + 3];
  polynomials_vector(x, segment.count, polynomial);
  alignas(32) double lanes[row_width];
  // The components one by one, not a copy of a length known only now.
  const auto out = [&segment, &lanes](double* to) {
    to[0] = lanes[0];
    if (segment.components > 1) {
      to[1] = lanes[1];
    }
    if (segment.components > 2) {
      to[2] = lanes[2];
    }
  };
  _mm256_store_pd(lanes, sum_rows(segment.coefficients, segment.count, polynomial));
  out(value);
  if (rate != nullptr) {
    _mm256_store_pd(lanes, sum_rows(segment.derivative, segment.count, polynomial));
    out(rate);
  }
}

void fit_vector(const Basis& basis, const Values& values, Segment& segment) {
  const int n = segment.count;
  // The components beyond the segment's are left 0, as fit_scalar leaves them.
  alignas(32) double mask_lanes[row_width] = {};
  for (int c = 0; c < segment.components; ++c) {
    mask_lanes[c] = 1;
  }
  const __m256d keep = _mm256_cmp_pd(_mm256_load_pd(mask_lanes), _mm256_setzero_pd(), _CMP_NEQ_OQ);
  for (int j = 0; j < n; ++j) {
    const auto& t_j = basis.at[static_cast<std::size_t>(j)];
    __m256d even = _mm256_setzero_pd();
    __m256d odd = _mm256_setzero_pd();
    int k = 0;
    for (; k + 1 < n; k += 2) {
      even = _mm256_add_pd(
          even, _mm256_mul_pd(_mm256_loadu_pd(values[static_cast<std::size_t>(k)].data()),
                              _mm256_set1_pd(t_j[static_cast<std::size_t>(k)])));
      odd = _mm256_add_pd(
          odd, _mm256_mul_pd(_mm256_loadu_pd(values[static_cast<std::size_t>(k + 1)].data()),
                             _mm256_set1_pd(t_j[static_cast<std::size_t>(k + 1)])));
    }
    if (k < n) {
      even = _mm256_add_pd(
          even, _mm256_mul_pd(_mm256_loadu_pd(values[static_cast<std::size_t>(k)].data()),
                              _mm256_set1_pd(t_j[static_cast<std::size_t>(k)])));
    }
    const double scale = (j == 0 ? 1.0 : 2.0) / n;
    const __m256d row = _mm256_mul_pd(_mm256_add_pd(even, odd), _mm256_set1_pd(scale));
    _mm256_storeu_pd(segment.coefficients[static_cast<std::size_t>(j)].data(),
                     _mm256_and_pd(row, keep));
  }
}

}  // namespace astro::chebyshev::detail

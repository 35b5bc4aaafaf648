// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma: the series summation of astro/vsop87.cpp on four lanes.
#include <immintrin.h>
#include <sleef.h>

#include "astro/vsop87_sum.h"

namespace astro::vsop87::detail {

bool vector_sum_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

namespace {

// A group's four terms.
__m256d terms(const Four& four, __m256d time) {
  const __m256d argument =
      _mm256_add_pd(_mm256_load_pd(four.b), _mm256_mul_pd(_mm256_load_pd(four.c), time));
  return _mm256_mul_pd(_mm256_load_pd(four.a), Sleef_cosd4_u35avx2(argument));
}

}  // namespace

double vector_sum(const Four* fours, std::size_t count, double t) {
  const __m256d time = _mm256_set1_pd(t);
  // Two sums, so one group's cosine need not wait for the previous addition.
  __m256d even = _mm256_setzero_pd();
  __m256d odd = _mm256_setzero_pd();
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    even = _mm256_add_pd(even, terms(fours[i], time));
    odd = _mm256_add_pd(odd, terms(fours[i + 1], time));
  }
  if (i < count) {
    even = _mm256_add_pd(even, terms(fours[i], time));
  }
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, _mm256_add_pd(even, odd));
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

double vector_sum_in_order(const Four* fours, std::size_t count, double t) {
  const __m256d time = _mm256_set1_pd(t);
  double sum = 0;
  alignas(32) double lanes[4];
  for (std::size_t i = 0; i < count; ++i) {
    _mm256_store_pd(lanes, terms(fours[i], time));
    sum += lanes[0];
    sum += lanes[1];
    sum += lanes[2];
    sum += lanes[3];
  }
  return sum;
}

namespace {

template <std::size_t vectors>
void node_sums_of(const Four* fours, std::size_t groups, const Quad* rows, double centre,
                  Quad* plus, Quad* minus) {
  const __m256d time = _mm256_set1_pd(centre);
  __m256d up[vectors];
  __m256d down[vectors];
  for (std::size_t v = 0; v < vectors; ++v) {
    up[v] = _mm256_setzero_pd();
    down[v] = _mm256_setzero_pd();
  }
  alignas(32) double sines[4];
  alignas(32) double cosines[4];
  for (std::size_t g = 0; g < groups; ++g) {
    const Four& four = fours[g];
    const __m256d phase =
        _mm256_add_pd(_mm256_load_pd(four.b), _mm256_mul_pd(_mm256_load_pd(four.c), time));
    const Sleef___m256d_2 sine_cosine = Sleef_sincosd4_u35avx2(phase);
    _mm256_store_pd(sines, sine_cosine.x);
    _mm256_store_pd(cosines, sine_cosine.y);
    for (std::size_t j = 0; j < 4; ++j) {
      const __m256d cosine = _mm256_set1_pd(cosines[j]);
      const __m256d sine = _mm256_set1_pd(sines[j]);
      const Quad* row = rows + (g * 4 + j) * 2 * vectors;
      for (std::size_t v = 0; v < vectors; ++v) {
        const __m256d even = _mm256_mul_pd(cosine, _mm256_load_pd(row[v].v));
        const __m256d odd = _mm256_mul_pd(sine, _mm256_load_pd(row[vectors + v].v));
        up[v] = _mm256_add_pd(up[v], _mm256_sub_pd(even, odd));
        down[v] = _mm256_add_pd(down[v], _mm256_add_pd(even, odd));
      }
    }
  }
  for (std::size_t v = 0; v < vectors; ++v) {
    _mm256_store_pd(plus[v].v, up[v]);
    _mm256_store_pd(minus[v].v, down[v]);
  }
}

}  // namespace

void node_sums(const Four* fours, std::size_t groups, const Quad* rows, std::size_t pair_vectors,
               double centre, Quad* plus, Quad* minus) {
  switch (pair_vectors) {
    case 1:
      return node_sums_of<1>(fours, groups, rows, centre, plus, minus);
    case 2:
      return node_sums_of<2>(fours, groups, rows, centre, plus, minus);
    case 3:
      return node_sums_of<3>(fours, groups, rows, centre, plus, minus);
    default:
      return node_sums_of<4>(fours, groups, rows, centre, plus, minus);
  }
}

}  // namespace astro::vsop87::detail

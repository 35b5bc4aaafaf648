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
  return _mm256_mul_pd(_mm256_load_pd(four.a), Sleef_cosd4_u10avx2(argument));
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

}  // namespace astro::vsop87::detail

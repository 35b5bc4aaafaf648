// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma: the kernels of astro/cosine_series.cpp four doubles
// at a time. No fused multiply-add: each product and sum rounds as the scalar
// kernels' do.
#include <immintrin.h>
#include <sleef.h>

#include "astro/cosine_series.h"

namespace astro::cosine_series::detail {

bool vector_kernels_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

namespace {

// accumulate() for q known when compiled, its q sums held in registers.
template <int q>
void accumulate_with(std::size_t stride, const double* phases, const double* rows,
                     std::size_t count, double* acc) {
  __m256d sums[q];
#pragma GCC unroll 8
  for (int v = 0; v < q; ++v) {
    sums[v] = _mm256_loadu_pd(acc + 4 * v);
  }
  for (std::size_t j = 0; j < count; ++j) {
    // cos, sin, cos, sin: the factors of the even and odd coefficients.
    const __m256d factors = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(phases + 2 * j));
    const double* row = rows + j * stride;
#pragma GCC unroll 8
    for (int v = 0; v < q; ++v) {
      sums[v] = _mm256_add_pd(sums[v], _mm256_mul_pd(_mm256_loadu_pd(row + 4 * v), factors));
    }
  }
#pragma GCC unroll 8
  for (int v = 0; v < q; ++v) {
    _mm256_storeu_pd(acc + 4 * v, sums[v]);
  }
}

}  // namespace

void accumulate_vector(int q, std::size_t stride, const double* phases, const double* rows,
                       std::size_t count, double* acc) {
  switch (q) {
    case 1:
      return accumulate_with<1>(stride, phases, rows, count, acc);
    case 2:
      return accumulate_with<2>(stride, phases, rows, count, acc);
    case 3:
      return accumulate_with<3>(stride, phases, rows, count, acc);
    case 4:
      return accumulate_with<4>(stride, phases, rows, count, acc);
    case 5:
      return accumulate_with<5>(stride, phases, rows, count, acc);
    case 6:
      return accumulate_with<6>(stride, phases, rows, count, acc);
    case 7:
      return accumulate_with<7>(stride, phases, rows, count, acc);
    default:
      return accumulate_with<8>(stride, phases, rows, count, acc);
  }
}

void turn_vector(double* phases, const double* steps, std::size_t count) {
  std::size_t j = 0;
  for (; j + 2 <= count; j += 2) {
    const __m256d v = _mm256_loadu_pd(phases + 2 * j);  // c0 s0 c1 s1
    const __m256d step = _mm256_loadu_pd(steps + 2 * j);
    const __m256d cosines = _mm256_movedup_pd(step);     // cs0 cs0 cs1 cs1
    const __m256d sines = _mm256_permute_pd(step, 0xF);  // ss0 ss0 ss1 ss1
    const __m256d swapped = _mm256_permute_pd(v, 0x5);   // s0 c0 s1 c1
    _mm256_storeu_pd(phases + 2 * j,
                     _mm256_addsub_pd(_mm256_mul_pd(v, cosines), _mm256_mul_pd(swapped, sines)));
  }
  turn(phases + 2 * j, steps + 2 * j, count - j);
}

void phase_vector(const double* angles, std::size_t count, double* phases) {
  std::size_t j = 0;
  alignas(32) double sines[4];
  alignas(32) double cosines[4];
  for (; j + 4 <= count; j += 4) {
    const Sleef___m256d_2 sine_cosine = Sleef_sincosd4_u35avx2(_mm256_loadu_pd(angles + j));
    _mm256_store_pd(sines, sine_cosine.x);
    _mm256_store_pd(cosines, sine_cosine.y);
    for (std::size_t i = 0; i < 4; ++i) {
      phases[2 * (j + i)] = cosines[i];
      phases[2 * (j + i) + 1] = sines[i];
    }
  }
  alignas(32) double rest[4] = {};
  for (std::size_t i = 0; j + i < count; ++i) {
    rest[i] = angles[j + i];
  }
  const Sleef___m256d_2 sine_cosine = Sleef_sincosd4_u35avx2(_mm256_load_pd(rest));
  _mm256_store_pd(sines, sine_cosine.x);
  _mm256_store_pd(cosines, sine_cosine.y);
  for (std::size_t i = 0; j + i < count; ++i) {
    phases[2 * (j + i)] = cosines[i];
    phases[2 * (j + i) + 1] = sines[i];
  }
}

}  // namespace astro::cosine_series::detail

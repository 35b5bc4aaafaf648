// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma: the kernels of astro/cosine_series.cpp four doubles
// at a time. No fused multiply-add: each product and sum rounds as the scalar
// kernels' do.
#include <immintrin.h>
#include <sleef.h>

#include "astro/cosine_series.h"

namespace astro::cosine_series::detail {

// Both features are asked for because the file is built with -mavx2 -mfma, so the compiler may use
// either instruction set anywhere in it. A CPU that has only one of them must take the scalar
// kernels.
bool vector_kernels_available() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

namespace {

// accumulate() for q known when compiled, its q sums held in registers.
template <int q>
void accumulate_with(std::size_t stride, const double* phases, const double* rows,
                     std::size_t count, double* acc) {
  // acc is loaded once, carried through all the terms and stored once at the end. The sums start
  // from what acc already holds, so a caller can add several blocks of terms in turn, but must
  // clear acc before the first.
  __m256d sums[q];
#pragma GCC unroll 8
  for (int v = 0; v < q; ++v) {
    sums[v] = _mm256_loadu_pd(acc + 4 * v);
  }
  for (std::size_t j = 0; j < count; ++j) {
    // cos, sin, cos, sin: the factors of the even and odd coefficients.
    const __m256d factors = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(phases + 2 * j));
    // stride counts doubles from one term's row to the next and may exceed 4 q; only the first 4 q
    // of each row are read.
    const double* row = rows + j * stride;
#pragma GCC unroll 8
    for (int v = 0; v < q; ++v) {
      // Each vector starts at an even order, 4 v, so a lane's parity is its order's parity: for v
      // = 1 the orders 4, 5, 6, 7 take cos, sin, cos, sin.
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
  // The default serves q = 8 and would also catch a q outside 1..8, touching 32 values of acc, so
  // the caller must keep q in range.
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

void node_halves_vector(const double* folded, const chebyshev::Basis& basis, double* even,
                        double* odd) {
  const int n = basis.count;
  // For an odd count the middle node belongs to this half: 13 nodes give half = 7 and two vectors,
  // whose eighth lane is spare.
  const int half = (n + 1) / 2;
  const int vectors = (half + 3) / 4;  // the rows of basis.at have room for all four lanes
  // Row 0 gathers the even orders and row 1 the odd ones. Four vectors cover 16 nodes, hence a
  // basis of at most 32.
  __m256d sums[2][4];
  for (int v = 0; v < 4; ++v) {
    sums[0][v] = _mm256_setzero_pd();
    sums[1][v] = _mm256_setzero_pd();
  }
  for (int m = 0; m < n; ++m) {
    const double* at = basis.at[static_cast<std::size_t>(m)].data();
    const __m256d factor = _mm256_set1_pd(folded[m]);
    // Kept apart by parity because T_m(-x) = (-1)^m T_m(x): even + odd is the sum at a node and
    // even - odd the sum at its mirror image.
    __m256d* to = sums[m % 2];
    for (int v = 0; v < vectors; ++v) {
      to[v] = _mm256_add_pd(to[v], _mm256_mul_pd(factor, _mm256_loadu_pd(at + 4 * v)));
    }
  }
  // even and odd hold max_nodes: room for the last vector's lanes beyond half.
  for (int v = 0; v < vectors; ++v) {
    _mm256_storeu_pd(even + 4 * v, sums[0][v]);
    _mm256_storeu_pd(odd + 4 * v, sums[1][v]);
  }
}

namespace {

// accumulate_single() for q known when compiled.
template <int q>
void accumulate_single_with(std::size_t stride, const double* phases, const float* rows,
                            std::size_t count, double* acc) {
  __m256d sums[q];
#pragma GCC unroll 8
  for (int v = 0; v < q; ++v) {
    sums[v] = _mm256_loadu_pd(acc + 4 * v);
  }
  for (std::size_t j = 0; j < count; ++j) {
    const __m256d factors = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(phases + 2 * j));
    const float* row = rows + j * stride;
#pragma GCC unroll 8
    for (int v = 0; v < q; ++v) {
      // Widening a float to double is exact, so the only roundings are those of the double product
      // and sum.
      const __m256d widened = _mm256_cvtps_pd(_mm_loadu_ps(row + 4 * v));
      sums[v] = _mm256_add_pd(sums[v], _mm256_mul_pd(widened, factors));
    }
  }
#pragma GCC unroll 8
  for (int v = 0; v < q; ++v) {
    _mm256_storeu_pd(acc + 4 * v, sums[v]);
  }
}

}  // namespace

void accumulate_single_vector(int q, std::size_t stride, const double* phases, const float* rows,
                              std::size_t count, double* acc) {
  switch (q) {
    case 1:
      return accumulate_single_with<1>(stride, phases, rows, count, acc);
    case 2:
      return accumulate_single_with<2>(stride, phases, rows, count, acc);
    case 3:
      return accumulate_single_with<3>(stride, phases, rows, count, acc);
    case 4:
      return accumulate_single_with<4>(stride, phases, rows, count, acc);
    case 5:
      return accumulate_single_with<5>(stride, phases, rows, count, acc);
    case 6:
      return accumulate_single_with<6>(stride, phases, rows, count, acc);
    case 7:
      return accumulate_single_with<7>(stride, phases, rows, count, acc);
    default:
      return accumulate_single_with<8>(stride, phases, rows, count, acc);
  }
}

void turn_vector(double* phases, const double* steps, std::size_t count) {
  std::size_t j = 0;
  // Two terms fill one vector; an odd last one is left to the scalar turn.
  for (; j + 2 <= count; j += 2) {
    const __m256d v = _mm256_loadu_pd(phases + 2 * j);  // c0 s0 c1 s1
    const __m256d step = _mm256_loadu_pd(steps + 2 * j);
    const __m256d cosines = _mm256_movedup_pd(step);     // cs0 cs0 cs1 cs1
    const __m256d sines = _mm256_permute_pd(step, 0xF);  // ss0 ss0 ss1 ss1
    const __m256d swapped = _mm256_permute_pd(v, 0x5);   // s0 c0 s1 c1
    // addsub subtracts in the even lanes and adds in the odd ones, giving c cs - s ss and s cs + c
    // ss. A quarter turn (cs = 0, ss = 1) of c = 1, s = 0 gives 0 - 0 = 0 and 0 + 1 = 1.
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
    // SLEEF returns the sine in x and the cosine in y, while phases holds the cosine first.
    _mm256_store_pd(sines, sine_cosine.x);
    _mm256_store_pd(cosines, sine_cosine.y);
    for (std::size_t i = 0; i < 4; ++i) {
      phases[2 * (j + i)] = cosines[i];
      phases[2 * (j + i) + 1] = sines[i];
    }
  }
  if (j == count) {
    return;
  }
  // The last one to three angles go through the same SLEEF kernel, padded with zeros, so an
  // angle's result does not depend on its place in the list. With count = 6, lanes 2 and 3 are
  // padding and are not copied out.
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

// Every w must be above 0, since it is divided by, and all eight must share the start `top`, since
// one loop counter drives them. count may not exceed the rows held, max_coefficients + 4.
void bessel_first_kind_eight_vector(const double* w, int count, int top, double* const* values) {
  constexpr double too_large = 1e100;  // as bessel_first_kind rescales
  const __m256d large = _mm256_set1_pd(too_large);
  const __m256d sign_bit = _mm256_set1_pd(-0.0);
  const __m256d two = _mm256_set1_pd(2);
  // The values of order n of the eight at rows[n], lane l of the eight; those
  // not reached yet are 0, as bessel_first_kind's start.
  alignas(32) double rows[max_coefficients + 4][8];
  for (int n = 0; n < count; ++n) {
    for (double& value : rows[n]) value = 0;
  }
  __m256d two_over_w[2];
  __m256d above[2];
  __m256d at[2];
  __m256d even_sum[2];
#pragma GCC unroll 2
  for (int g = 0; g < 2; ++g) {
    two_over_w[g] = _mm256_div_pd(two, _mm256_loadu_pd(w + 4 * g));
    above[g] = _mm256_setzero_pd();
    // The seed's size is arbitrary, as the recurrence is linear and the norm divides the scale
    // out; a tiny one leaves room for growth.
    at[g] = _mm256_set1_pd(1e-30);
    even_sum[g] = _mm256_setzero_pd();
  }
  // Step k makes order k - 1 as (2 k / w) at - above. For w = 2 from top = 3, in units of the
  // seed, orders 2, 1, 0 come out as 3, 5, 2; the norm is 2 + 2 * 3 = 8, so J_0 is 0.25, against a
  // true 0.224 that a higher start approaches.
  for (int k = top; k > 0; --k) {
    const __m256d order = _mm256_set1_pd(k);
    int rescaled = 0;
#pragma GCC unroll 2
    for (int g = 0; g < 2; ++g) {
      const __m256d below =
          _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(order, two_over_w[g]), at[g]), above[g]);
      above[g] = at[g];
      at[g] = below;
      // One bit per argument, so the usual step, where none has grown too large, skips the
      // divisions with a single test.
      rescaled |=
          _mm256_movemask_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign_bit, below), large, _CMP_GT_OQ))
          << (4 * g);
    }
    if (rescaled != 0) {
#pragma GCC unroll 2
      for (int g = 0; g < 2; ++g) {
        // The mask is taken before at[g] is divided, and the same mask must serve everything
        // below. Only the lanes over the limit are scaled, as an extra division in the others
        // would change their rounding.
        const __m256d mask = _mm256_cmp_pd(_mm256_andnot_pd(sign_bit, at[g]), large, _CMP_GT_OQ);
        at[g] = _mm256_blendv_pd(at[g], _mm256_div_pd(at[g], large), mask);
        above[g] = _mm256_blendv_pd(above[g], _mm256_div_pd(above[g], large), mask);
        // The running sum and the stored orders must stay on the scale of at and above, or the
        // final norm would not fit them.
        even_sum[g] = _mm256_blendv_pd(even_sum[g], _mm256_div_pd(even_sum[g], large), mask);
        // The orders below k are not reached yet (0, and 0 when divided).
        for (int n = k; n < count; ++n) {
          const __m256d row = _mm256_load_pd(rows[n] + 4 * g);
          _mm256_store_pd(rows[n] + 4 * g, _mm256_blendv_pd(row, _mm256_div_pd(row, large), mask));
        }
      }
    }
    // Stored after the rescaling, so that order k - 1 is already on the new scale. Orders from
    // count upward only feed the recurrence and the norm.
    if (k - 1 < count) {
      _mm256_store_pd(rows[k - 1], at[0]);
      _mm256_store_pd(rows[k - 1] + 4, at[1]);
    }
    // Order 0 is left out because it enters the norm once, not twice.
    if (k - 1 > 0 && (k - 1) % 2 == 0) {
#pragma GCC unroll 2
      for (int g = 0; g < 2; ++g) {
        even_sum[g] = _mm256_add_pd(even_sum[g], _mm256_mul_pd(two, at[g]));
      }
    }
  }
#pragma GCC unroll 2
  for (int g = 0; g < 2; ++g) {
    // After the step k = 1, at[g] holds order 0.
    const __m256d norm = _mm256_add_pd(at[g], even_sum[g]);  // J_0 + 2 (J_2 + J_4 + ...)
    for (int n = 0; n < count; ++n) {
      _mm256_store_pd(rows[n] + 4 * g, _mm256_div_pd(_mm256_load_pd(rows[n] + 4 * g), norm));
    }
  }
  // Rows are laid out by order so that a step stores whole vectors; here they are turned into one
  // list per argument.
  for (int l = 0; l < 8; ++l) {
    for (int n = 0; n < count; ++n) {
      values[l][n] = rows[n][l];
    }
  }
}

}  // namespace astro::cosine_series::detail

// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma: the main problem's sums of astro/elp82b.cpp four
// nodes at a time. No fused multiply-add: each product and sum rounds as the
// scalar kernel's do.
#include <immintrin.h>

#include "astro/elp82b_kernels.h"

namespace astro::elp82b::detail {

namespace {

// Evaluates a trigonometric series at eight nodes at once, held as two registers of four running
// sums. Each term's four index bytes pick rows of cosines and sines, the angle-addition formulas
// merge those rows into one angle, and the amplitude scales the resulting sine or cosine.
// main_sums_vector turns its run-time flag into the template argument, so the loops themselves
// hold no run-time choice.
template <bool Sine>
void sums_with(const PackedTerm* terms, std::size_t count, const PowerBlock& e, double* sums) {
  // Two accumulators and the offsets 0 and 4 cover exactly eight lanes, so another block size
  // needs this function rewritten.
  static_assert(block_lanes == 8);
  __m256d low = _mm256_setzero_pd();   // lanes 0..3
  __m256d high = _mm256_setzero_pd();  // lanes 4..7
  for (std::size_t j = 0; j < count; ++j) {
    const PackedTerm& term = terms[j];
    const double* c0 = e.cosine[0][term.at[0]].data();
    const double* s0 = e.sine[0][term.at[0]].data();
    const double* c1 = e.cosine[1][term.at[1]].data();
    const double* s1 = e.sine[1][term.at[1]].data();
    const double* c2 = e.cosine[2][term.at[2]].data();
    const double* s2 = e.sine[2][term.at[2]].data();
    const double* c3 = e.cosine[3][term.at[3]].data();
    const double* s3 = e.sine[3][term.at[3]].data();
    const __m256d amplitude = _mm256_set1_pd(term.amplitude);
    for (std::size_t half = 0; half < 2; ++half) {
      const std::size_t k = 4 * half;
      const __m256d vc0 = _mm256_loadu_pd(c0 + k), vs0 = _mm256_loadu_pd(s0 + k);
      const __m256d vc1 = _mm256_loadu_pd(c1 + k), vs1 = _mm256_loadu_pd(s1 + k);
      const __m256d vc2 = _mm256_loadu_pd(c2 + k), vs2 = _mm256_loadu_pd(s2 + k);
      const __m256d vc3 = _mm256_loadu_pd(c3 + k), vs3 = _mm256_loadu_pd(s3 + k);
      // ca and sa belong to the sum of the first two angles, cb and sb to that of the last two.
      // Regrouping the factors would change the rounding and so break bit equality with the scalar
      // kernel.
      const __m256d ca = _mm256_sub_pd(_mm256_mul_pd(vc0, vc1), _mm256_mul_pd(vs0, vs1));
      const __m256d sa = _mm256_add_pd(_mm256_mul_pd(vs0, vc1), _mm256_mul_pd(vc0, vs1));
      const __m256d cb = _mm256_sub_pd(_mm256_mul_pd(vc2, vc3), _mm256_mul_pd(vs2, vs3));
      const __m256d sb = _mm256_add_pd(_mm256_mul_pd(vs2, vc3), _mm256_mul_pd(vc2, vs3));
      const __m256d value = Sine ? _mm256_add_pd(_mm256_mul_pd(sa, cb), _mm256_mul_pd(ca, sb))
                                 : _mm256_sub_pd(_mm256_mul_pd(ca, cb), _mm256_mul_pd(sa, sb));
      __m256d& sum = half == 0 ? low : high;
      sum = _mm256_add_pd(sum, _mm256_mul_pd(amplitude, value));
    }
  }
  // The results overwrite the caller's eight doubles, so a count of zero leaves zeros there.
  _mm256_storeu_pd(sums, low);
  _mm256_storeu_pd(sums + 4, high);
}

}  // namespace

void main_sums_vector(bool sine, const PackedTerm* terms, std::size_t count,
                      const PowerBlock& powers, double* sums) {
  if (sine) {
    sums_with<true>(terms, count, powers, sums);
  } else {
    sums_with<false>(terms, count, powers, sums);
  }
}

}  // namespace astro::elp82b::detail

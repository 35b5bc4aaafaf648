// SPDX-License-Identifier: MIT
// Twelve doubles in three AVX2 registers as a number type for the templates of
// astro/ (see astro/real.h). Only for translation units built for AVX2 and FMA.
//
// Every operation is one IEEE instruction on each lane (add, multiply, divide,
// square root, compare, blend), so a lane's arithmetic is bit for bit that of a
// double, on every CPU; only the transcendental functions come from SLEEF. Its
// "finz" routines give the same bits on every CPU that has FMA, whichever of
// its vector instruction sets runs them.
//
// Three registers rather than one: SLEEF's routines are long chains of
// dependent operations, and the Kepler iteration chains them one after
// another, so with a single register the CPU mostly waits for the previous
// result. Independent registers, each operation issued for all of them, give
// it other chains to work on. For Mars, per day: 173 ns with one register, 137
// with two, 129 with three (the routines alone, from 2000).
#pragma once

#include <immintrin.h>
#include <sleef.h>

#include "astro/real.h"

namespace astro::avx2 {

// All ones in a lane where the condition holds.
struct LaneMask {
  __m256d r0;  // lanes 0 to 3
  __m256d r1;  // lanes 4 to 7
  __m256d r2;  // lanes 8 to 11
};

struct Lanes {
  __m256d r0;  // lanes 0 to 3
  __m256d r1;  // lanes 4 to 7
  __m256d r2;  // lanes 8 to 11

  Lanes() = default;
  Lanes(__m256d lanes_0, __m256d lanes_4, __m256d lanes_8)
      : r0(lanes_0), r1(lanes_4), r2(lanes_8) {}
  // A double stands for itself in every lane, as the theory's constants do.
  Lanes(double value) : r0(_mm256_set1_pd(value)), r1(r0), r2(r0) {}
};

namespace detail {

inline __m256d sign_bit() {
  return _mm256_set1_pd(-0.0);
}
inline __m256d all_ones() {
  return _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
}

// One instruction (or routine) f on each register.
template <class F>
Lanes each(Lanes a, F f) {
  return {f(a.r0), f(a.r1), f(a.r2)};
}
template <class Result, class Operand, class F>
Result each(Operand a, Operand b, F f) {
  return {f(a.r0, b.r0), f(a.r1, b.r1), f(a.r2, b.r2)};
}

}  // namespace detail

inline Lanes operator+(Lanes a, Lanes b) {
  return detail::each<Lanes>(a, b, [](__m256d x, __m256d y) { return _mm256_add_pd(x, y); });
}
inline Lanes operator-(Lanes a, Lanes b) {
  return detail::each<Lanes>(a, b, [](__m256d x, __m256d y) { return _mm256_sub_pd(x, y); });
}
inline Lanes operator*(Lanes a, Lanes b) {
  return detail::each<Lanes>(a, b, [](__m256d x, __m256d y) { return _mm256_mul_pd(x, y); });
}
inline Lanes operator/(Lanes a, Lanes b) {
  return detail::each<Lanes>(a, b, [](__m256d x, __m256d y) { return _mm256_div_pd(x, y); });
}
// Negation flips the sign bit, as it does for a double.
inline Lanes operator-(Lanes a) {
  return detail::each(a, [](__m256d x) { return _mm256_xor_pd(x, detail::sign_bit()); });
}

// Ordered, quiet comparisons: false where a lane is NaN, as for a double.
template <int predicate>
LaneMask compare(Lanes a, Lanes b) {
  return detail::each<LaneMask>(
      a, b, [](__m256d x, __m256d y) { return _mm256_cmp_pd(x, y, predicate); });
}
inline LaneMask operator<(Lanes a, Lanes b) {
  return compare<_CMP_LT_OQ>(a, b);
}
inline LaneMask operator<=(Lanes a, Lanes b) {
  return compare<_CMP_LE_OQ>(a, b);
}
inline LaneMask operator>(Lanes a, Lanes b) {
  return compare<_CMP_GT_OQ>(a, b);
}
inline LaneMask operator==(Lanes a, Lanes b) {
  return compare<_CMP_EQ_OQ>(a, b);
}

inline LaneMask operator!(LaneMask m) {
  const __m256d ones = detail::all_ones();
  return {_mm256_xor_pd(m.r0, ones), _mm256_xor_pd(m.r1, ones), _mm256_xor_pd(m.r2, ones)};
}
inline LaneMask operator&&(LaneMask a, LaneMask b) {
  return detail::each<LaneMask>(a, b, [](__m256d x, __m256d y) { return _mm256_and_pd(x, y); });
}
inline bool any(LaneMask m) {
  return _mm256_movemask_pd(_mm256_or_pd(_mm256_or_pd(m.r0, m.r1), m.r2)) != 0;
}
inline LaneMask every_lane(Lanes) {
  return {detail::all_ones(), detail::all_ones(), detail::all_ones()};
}

inline Lanes select(LaneMask m, Lanes if_true, Lanes if_false) {
  return {_mm256_blendv_pd(if_false.r0, if_true.r0, m.r0),
          _mm256_blendv_pd(if_false.r1, if_true.r1, m.r1),
          _mm256_blendv_pd(if_false.r2, if_true.r2, m.r2)};
}

inline Lanes abs(Lanes a) {
  return detail::each(a, [](__m256d x) { return _mm256_andnot_pd(detail::sign_bit(), x); });
}
inline Lanes sqrt(Lanes a) {
  return detail::each(a, [](__m256d x) { return _mm256_sqrt_pd(x); });
}

inline Lanes sin(Lanes a) {
  return detail::each(a, [](__m256d x) { return Sleef_finz_sind4_u35avx2(x); });
}
inline Lanes cos(Lanes a) {
  return detail::each(a, [](__m256d x) { return Sleef_finz_cosd4_u35avx2(x); });
}
inline Lanes atan(Lanes a) {
  return detail::each(a, [](__m256d x) { return Sleef_finz_atand4_u35avx2(x); });
}
inline Lanes log(Lanes a) {
  return detail::each(a, [](__m256d x) { return Sleef_finz_logd4_u35avx2(x); });
}

inline SinCos<Lanes> sin_cos(Lanes a) {
  const Sleef___m256d_2 lanes_0 = Sleef_finz_sincosd4_u35avx2(a.r0);
  const Sleef___m256d_2 lanes_4 = Sleef_finz_sincosd4_u35avx2(a.r1);
  const Sleef___m256d_2 lanes_8 = Sleef_finz_sincosd4_u35avx2(a.r2);
  return {{lanes_0.x, lanes_4.x, lanes_8.x}, {lanes_0.y, lanes_4.y, lanes_8.y}};
}

}  // namespace astro::avx2

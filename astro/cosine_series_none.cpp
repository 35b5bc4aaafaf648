// SPDX-License-Identifier: MIT
// Builds without the vector kernels (not x86-64): astro/cosine_series.cpp's
// kernels one double at a time.
#include <cstdlib>

#include "astro/cosine_series.h"

namespace astro::cosine_series::detail {

bool vector_kernels_available() {
  return false;
}

void accumulate_vector(int, std::size_t, const double*, const double*, std::size_t, double*) {
  std::abort();
}

void accumulate_single_vector(int, std::size_t, const double*, const float*, std::size_t, double*) {
  std::abort();
}

void node_halves_vector(const double*, const chebyshev::Basis&, double*, double*) {
  std::abort();
}

void turn_vector(double*, const double*, std::size_t) {
  std::abort();
}

void phase_vector(const double*, std::size_t, double*) {
  std::abort();
}

void bessel_first_kind_eight_vector(const double*, int, int, double* const*) {
  std::abort();
}

}  // namespace astro::cosine_series::detail

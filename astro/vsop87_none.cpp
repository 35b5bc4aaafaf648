// SPDX-License-Identifier: MIT
// Builds without the vector summation (not x86-64): astro/vsop87.cpp sums with
// the C library's cosine.
#include <cstdlib>

#include "astro/vsop87_sum.h"

namespace astro::vsop87::detail {

bool vector_sum_available() {
  return false;
}

double vector_sum(const Four*, std::size_t, double) {
  std::abort();
}

double vector_sum_in_order(const Four*, std::size_t, double) {
  std::abort();
}

void node_sums(const Four*, std::size_t, const Quad*, std::size_t, double, Quad*, Quad*) {
  std::abort();
}

}  // namespace astro::vsop87::detail

// SPDX-License-Identifier: MIT
// Builds without the vector kernels (not x86-64): astro/elp82b.cpp's main
// problem one double at a time.
#include <cstdlib>

#include "astro/elp82b_kernels.h"

namespace astro::elp82b::detail {

void main_sums_vector(bool, const PackedTerm*, std::size_t, const PowerBlock&, double*) {
  std::abort();
}

}  // namespace astro::elp82b::detail

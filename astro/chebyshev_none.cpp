// SPDX-License-Identifier: MIT
// Builds without the vector evaluation (not x86-64): astro/chebyshev.cpp
// evaluates one double at a time.
#include <cstdlib>

#include "astro/chebyshev.h"

namespace astro::chebyshev::detail {

bool vector_evaluation_available() {
  return false;
}

void evaluate_vector(const Segment&, double, double*, double*) {
  std::abort();
}

void fit_vector(const Basis&, const Values&, Segment&) {
  std::abort();
}

}  // namespace astro::chebyshev::detail

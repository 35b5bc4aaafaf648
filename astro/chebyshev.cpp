// SPDX-License-Identifier: MIT
#include "astro/chebyshev.h"

namespace astro::chebyshev {

void fit(const std::array<std::array<double, max_components>, max_nodes>& values,
         Segment& segment) {
  const int n = segment.count;
  for (int j = 0; j < n; ++j) {
    auto& row = segment.coefficients[static_cast<std::size_t>(j)];
    row.fill(0);
    for (int k = 0; k < n; ++k) {
      const double t_j = std::cos(M_PI * j * (k + 0.5) / n);
      const auto& value = values[static_cast<std::size_t>(k)];
      for (int c = 0; c < segment.components; ++c) {
        row[static_cast<std::size_t>(c)] += value[static_cast<std::size_t>(c)] * t_j;
      }
    }
    const double scale = (j == 0 ? 1.0 : 2.0) / n;
    for (int c = 0; c < segment.components; ++c) {
      row[static_cast<std::size_t>(c)] *= scale;
    }
  }
}

void evaluate(const Segment& segment, double t, double* value, double* rate) {
  const double x = 2 * (t - segment.start) / segment.length - 1;
  const double dx_dt = 2 / segment.length;  // per day
  for (int c = 0; c < segment.components; ++c) {
    value[c] = 0;
    if (rate != nullptr) {
      rate[c] = 0;
    }
  }
  // T_0 = 1, T_1 = x; T'_0 = 0, T'_1 = 1.
  double t_previous = 1, t_current = x;
  double d_previous = 0, d_current = 1;
  for (int c = 0; c < segment.components; ++c) {
    value[c] = segment.coefficients[0][static_cast<std::size_t>(c)];
  }
  for (int j = 1; j < segment.count; ++j) {
    const auto& row = segment.coefficients[static_cast<std::size_t>(j)];
    for (int c = 0; c < segment.components; ++c) {
      value[c] += row[static_cast<std::size_t>(c)] * t_current;
      if (rate != nullptr) {
        rate[c] += row[static_cast<std::size_t>(c)] * d_current * dx_dt;
      }
    }
    const double t_next = 2 * x * t_current - t_previous;
    const double d_next = 2 * t_current + 2 * x * d_current - d_previous;
    t_previous = t_current;
    t_current = t_next;
    d_previous = d_current;
    d_current = d_next;
  }
}

}  // namespace astro::chebyshev

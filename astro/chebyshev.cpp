// SPDX-License-Identifier: MIT
#include "astro/chebyshev.h"

namespace astro::chebyshev {

Basis basis(int count) {
  Basis b{};
  b.count = count;
  for (int j = 0; j < count; ++j) {
    for (int k = 0; k < count; ++k) {
      b.at[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] =
          std::cos(M_PI * j * (k + 0.5) / count);
    }
  }
  return b;
}

void fit(const Basis& basis,
         const std::array<std::array<double, max_components>, max_nodes>& values,
         Segment& segment) {
  const int n = segment.count;
  for (int j = 0; j < n; ++j) {
    auto& row = segment.coefficients[static_cast<std::size_t>(j)];
    const auto& t_j = basis.at[static_cast<std::size_t>(j)];
    row.fill(0);
    for (int k = 0; k < n; ++k) {
      const auto& value = values[static_cast<std::size_t>(k)];
      for (int c = 0; c < segment.components; ++c) {
        row[static_cast<std::size_t>(c)] +=
            value[static_cast<std::size_t>(c)] * t_j[static_cast<std::size_t>(k)];
      }
    }
    const double scale = (j == 0 ? 1.0 : 2.0) / n;
    for (int c = 0; c < segment.components; ++c) {
      row[static_cast<std::size_t>(c)] *= scale;
    }
  }
}

namespace {

// evaluate() for `components` known when compiled (0: segment.components), so
// that the components' sums stay in registers; the same operations in the same
// order whatever the count.
template <int components>
void evaluate_with(const Segment& segment, double t, double* value, double* rate) {
  const int m = components > 0 ? components : segment.components;
  const double x = 2 * (t - segment.start) / segment.length - 1;
  const double dx_dt = 2 / segment.length;  // per day
  double sum[max_components];
  double slope[max_components];
  for (int c = 0; c < m; ++c) {
    sum[c] = segment.coefficients[0][static_cast<std::size_t>(c)];
    slope[c] = 0;
  }
  // T_0 = 1, T_1 = x; T'_0 = 0, T'_1 = 1.
  double t_previous = 1, t_current = x;
  double d_previous = 0, d_current = 1;
  for (int j = 1; j < segment.count; ++j) {
    const auto& row = segment.coefficients[static_cast<std::size_t>(j)];
    for (int c = 0; c < m; ++c) {
      sum[c] += row[static_cast<std::size_t>(c)] * t_current;
      if (rate != nullptr) {
        slope[c] += row[static_cast<std::size_t>(c)] * d_current * dx_dt;
      }
    }
    const double t_next = 2 * x * t_current - t_previous;
    const double d_next = 2 * t_current + 2 * x * d_current - d_previous;
    t_previous = t_current;
    t_current = t_next;
    d_previous = d_current;
    d_current = d_next;
  }
  for (int c = 0; c < m; ++c) {
    value[c] = sum[c];
    if (rate != nullptr) {
      rate[c] = slope[c];
    }
  }
}

}  // namespace

void evaluate(const Segment& segment, double t, double* value, double* rate) {
  if (segment.components == 3) {
    evaluate_with<3>(segment, t, value, rate);
  } else {
    evaluate_with<0>(segment, t, value, rate);
  }
}

}  // namespace astro::chebyshev

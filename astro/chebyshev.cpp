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

void fit(const Basis& basis, const std::array<std::array<double, max_components>, max_nodes>& values,
         Segment& segment) {
  const int n = segment.count;
  const int m = segment.components;
  for (int j = 0; j < n; ++j) {
    auto& row = segment.coefficients[static_cast<std::size_t>(j)];
    const auto& t_j = basis.at[static_cast<std::size_t>(j)];
    row.fill(0);
    for (int c = 0; c < m; ++c) {
      double even = 0;  // over even k, then odd k: two sums that do not wait for each other
      double odd = 0;
      int k = 0;
      for (; k + 1 < n; k += 2) {
        even += values[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] *
                t_j[static_cast<std::size_t>(k)];
        odd += values[static_cast<std::size_t>(k + 1)][static_cast<std::size_t>(c)] *
               t_j[static_cast<std::size_t>(k + 1)];
      }
      if (k < n) {
        even += values[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] *
                t_j[static_cast<std::size_t>(k)];
      }
      const double scale = (j == 0 ? 1.0 : 2.0) / n;
      row[static_cast<std::size_t>(c)] = (even + odd) * scale;
    }
  }
  // The derivative's series in x, then per day.
  const double dx_dt = 2 / segment.length;
  auto& d = segment.derivative;
  for (auto& row : d) {
    row.fill(0);
  }
  const auto& a = segment.coefficients;
  for (int c = 0; c < m; ++c) {
    const auto cc = static_cast<std::size_t>(c);
    double above = 0;     // d_{j+2}
    double at_above = 0;  // d_{j+1}
    for (int j = n - 2; j >= 0; --j) {
      const double dj = above + 2 * (j + 1) * a[static_cast<std::size_t>(j + 1)][cc];
      d[static_cast<std::size_t>(j)][cc] = dj;
      above = at_above;
      at_above = dj;
    }
    if (n > 1) {
      d[0][cc] /= 2;
    }
    for (int j = 0; j < n; ++j) {
      d[static_cast<std::size_t>(j)][cc] *= dx_dt;
    }
  }
}

void polynomials(double x, int count, double* t) {
  t[0] = 1;
  if (count == 1) {
    return;
  }
  t[1] = x;
  const int first = count < 9 ? count : 9;
  for (int j = 2; j < first; ++j) {
    t[j] = 2 * x * t[j - 1] - t[j - 2];
  }
  for (int m = 8; m + 1 < count; m *= 2) {
    // T_(m+i) = 2 T_m T_i - T_(m-i), i = 1 .. m, from T_0 .. T_m.
    for (int i = 1; i <= m && m + i < count; ++i) {
      t[m + i] = 2 * t[m] * t[i] - t[m - i];
    }
  }
}

namespace {

// The sums of coefficients[j][c] T_j over j, for c < components known when
// compiled (0: the segment's), even and odd j apart.
template <int components>
void sum_series(const std::array<std::array<double, max_components>, max_nodes>& coefficients,
                int count, int segment_components, const double* t, double* out) {
  const int m = components > 0 ? components : segment_components;
  double even[max_components] = {};
  double odd[max_components] = {};
  int j = 0;
  for (; j + 1 < count; j += 2) {
    const auto& a = coefficients[static_cast<std::size_t>(j)];
    const auto& b = coefficients[static_cast<std::size_t>(j + 1)];
    for (int c = 0; c < m; ++c) {
      even[c] += a[static_cast<std::size_t>(c)] * t[j];
      odd[c] += b[static_cast<std::size_t>(c)] * t[j + 1];
    }
  }
  if (j < count) {
    const auto& a = coefficients[static_cast<std::size_t>(j)];
    for (int c = 0; c < m; ++c) {
      even[c] += a[static_cast<std::size_t>(c)] * t[j];
    }
  }
  for (int c = 0; c < m; ++c) {
    out[c] = even[c] + odd[c];
  }
}

}  // namespace

void evaluate(const Segment& segment, double t, double* value, double* rate) {
  const double x = 2 * (t - segment.start) / segment.length - 1;
  double polynomial[max_nodes];
  polynomials(x, segment.count, polynomial);
  const auto sum = segment.components == 3 ? sum_series<3> : sum_series<0>;
  sum(segment.coefficients, segment.count, segment.components, polynomial, value);
  if (rate != nullptr) {
    sum(segment.derivative, segment.count, segment.components, polynomial, rate);
  }
}

}  // namespace astro::chebyshev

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

void fit(const Basis& basis, const Values& values, Segment& segment) {
  if (detail::vector_evaluation_available()) {
    detail::fit_vector(basis, values, segment);
  } else {
    detail::fit_scalar(basis, values, segment);
  }
  // The derivative's series in x, then per day.
  const int n = segment.count;
  const int m = segment.components;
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

namespace detail {

void fit_scalar(const Basis& basis, const Values& values, Segment& segment) {
  const int n = segment.count;
  const int m = segment.components;
  for (int j = 0; j < n; ++j) {
    auto& row = segment.coefficients[static_cast<std::size_t>(j)];
    const auto& t_j = basis.at[static_cast<std::size_t>(j)];
    row.fill(0);
    // Over even k, then odd k: two sums that do not wait for each other.
    double even[row_width] = {};
    double odd[row_width] = {};
    int k = 0;
    for (; k + 1 < n; k += 2) {
      const auto& a = values[static_cast<std::size_t>(k)];
      const auto& b = values[static_cast<std::size_t>(k + 1)];
      for (int c = 0; c < m; ++c) {
        even[c] += a[static_cast<std::size_t>(c)] * t_j[static_cast<std::size_t>(k)];
        odd[c] += b[static_cast<std::size_t>(c)] * t_j[static_cast<std::size_t>(k + 1)];
      }
    }
    if (k < n) {
      const auto& a = values[static_cast<std::size_t>(k)];
      for (int c = 0; c < m; ++c) {
        even[c] += a[static_cast<std::size_t>(c)] * t_j[static_cast<std::size_t>(k)];
      }
    }
    const double scale = (j == 0 ? 1.0 : 2.0) / n;
    for (int c = 0; c < m; ++c) {
      row[static_cast<std::size_t>(c)] = (even[c] + odd[c]) * scale;
    }
  }
}

}  // namespace detail

void polynomials(double x, int count, double* t) {
  t[0] = 1;
  if (count == 1) {
    return;
  }
  t[1] = x;
  if (count < 9) {
    for (int j = 2; j < count; ++j) {
      t[j] = 2 * x * t[j - 1] - t[j - 2];
    }
    return;
  }
  // T_2 .. T_8 by T_(m+n) = 2 T_m T_n - T_(m-n) too, in three steps that do not
  // wait for one another within a step, rather than seven that do.
  const double t2 = 2 * x * x - 1;
  const double t3 = 2 * x * t2 - x;
  const double t4 = 2 * t2 * t2 - 1;
  t[2] = t2;
  t[3] = t3;
  t[4] = t4;
  t[5] = 2 * t2 * t3 - x;
  t[6] = 2 * t3 * t3 - 1;
  t[7] = 2 * t3 * t4 - x;
  t[8] = 2 * t4 * t4 - 1;
  for (int m = 8; m + 1 < count; m *= 2) {
    // T_(m+i) = 2 T_m T_i - T_(m-i), i = 1 .. m, from T_0 .. T_m.
    const double twice = 2 * t[m];
    for (int i = 1; i <= m && m + i < count; ++i) {
      t[m + i] = twice * t[i] - t[m - i];
    }
  }
}

namespace {

// The sums of coefficients[j][c] T_j over j, for c < components known when
// compiled (0: the segment's), in four sums over j = 0, 1, 2, 3 modulo 4,
// added as (s0 + s1) + (s2 + s3).
template <int components>
void sum_series(const std::array<std::array<double, row_width>, max_nodes>& coefficients, int count,
                int segment_components, const double* t, double* out) {
  const int m = components > 0 ? components : segment_components;
  double s0[row_width] = {};
  double s1[row_width] = {};
  double s2[row_width] = {};
  double s3[row_width] = {};
  const auto add = [&](double* to, int j) {
    const auto& a = coefficients[static_cast<std::size_t>(j)];
    for (int c = 0; c < m; ++c) {
      to[c] += a[static_cast<std::size_t>(c)] * t[j];
    }
  };
  int j = 0;
  for (; j + 3 < count; j += 4) {
    add(s0, j);
    add(s1, j + 1);
    add(s2, j + 2);
    add(s3, j + 3);
  }
  double* rest[3] = {s0, s1, s2};
  for (int r = 0; j < count; ++j, ++r) {
    add(rest[r], j);
  }
  for (int c = 0; c < m; ++c) {
    out[c] = (s0[c] + s1[c]) + (s2[c] + s3[c]);
  }
}

}  // namespace

void evaluate(const Segment& segment, double t, double* value, double* rate) {
  if (detail::vector_evaluation_available()) {
    detail::evaluate_vector(segment, t, value, rate);
  } else {
    detail::evaluate_scalar(segment, t, value, rate);
  }
}

namespace detail {

void evaluate_scalar(const Segment& segment, double t, double* value, double* rate) {
  const double x = 2 * (t - segment.start) / segment.length - 1;
  double polynomial[max_nodes];
  polynomials(x, segment.count, polynomial);
  const auto sum = segment.components == 3 ? sum_series<3> : sum_series<0>;
  sum(segment.coefficients, segment.count, segment.components, polynomial, value);
  if (rate != nullptr) {
    sum(segment.derivative, segment.count, segment.components, polynomial, rate);
  }
}

}  // namespace detail

}  // namespace astro::chebyshev

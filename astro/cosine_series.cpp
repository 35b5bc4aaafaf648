// SPDX-License-Identifier: MIT
#include "astro/cosine_series.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace astro::cosine_series {

namespace {

// The even order far enough above count and w that J there is negligible
// against J_count, where the backward recurrence starts (Numerical Recipes'
// bessj starts at n + sqrt(160 n)): a function of reach = max(count, ceil w).
int recurrence_reach(double w, int count) {
  return std::max(count, static_cast<int>(std::ceil(w)));
}
int recurrence_top(int reach) {
  return 2 * ((reach + 16 + static_cast<int>(std::sqrt(160.0 * reach))) / 2);
}

// Miller's backward recurrence for `lanes` arguments w[l] > 0 that share the
// reach (and so the start and the count), into values[l][0 .. count): each
// lane's operations are those of one argument alone, in the same order, to
// the same bits; the lanes' recurrences, each a chain of dependent products,
// run side by side.
template <int lanes>
void bessel_lanes(const double* w, int count, double* const* values) {
  const int top = recurrence_top(recurrence_reach(w[0], count));
  constexpr double too_large = 1e100;  // rescaled before the recurrence overflows
  double above[lanes];                 // J_{k+1}, unnormalised
  double at[lanes];                    // J_k
  double even_sum[lanes];              // 2 (J_2 + J_4 + ...) down to k
  double two_over_w[lanes];
  for (int l = 0; l < lanes; ++l) {
    std::fill(values[l], values[l] + count, 0.0);
    above[l] = 0;
    at[l] = 1e-30;
    even_sum[l] = 0;
    two_over_w[l] = 2 / w[l];
  }
  for (int k = top; k > 0; --k) {
    double largest = 0;
#pragma GCC unroll 8
    for (int l = 0; l < lanes; ++l) {
      const double below = k * two_over_w[l] * at[l] - above[l];  // J_{k-1}
      above[l] = at[l];
      at[l] = below;
      largest = std::max(largest, std::abs(below));
    }
    if (largest > too_large) {
#pragma GCC unroll 8
      for (int l = 0; l < lanes; ++l) {
        if (std::abs(at[l]) > too_large) {
          at[l] /= too_large;
          above[l] /= too_large;
          even_sum[l] /= too_large;
          // The orders below k are not reached yet (0, and 0 when divided).
          for (int n = k; n < count; ++n) {
            values[l][n] /= too_large;
          }
        }
      }
    }
    if (k - 1 < count) {
#pragma GCC unroll 8
      for (int l = 0; l < lanes; ++l) values[l][k - 1] = at[l];
    }
    if (k - 1 > 0 && (k - 1) % 2 == 0) {
#pragma GCC unroll 8
      for (int l = 0; l < lanes; ++l) even_sum[l] += 2 * at[l];
    }
  }
  for (int l = 0; l < lanes; ++l) {
    const double norm = at[l] + even_sum[l];  // J_0 + 2 (J_2 + J_4 + ...)
    for (int n = 0; n < count; ++n) {
      values[l][n] /= norm;
    }
  }
}

}  // namespace

void bessel_first_kind(double w, int count, double* values) {
  if (!(w > 0)) {
    std::fill(values, values + count, 0.0);
    values[0] = 1;
    return;
  }
  bessel_lanes<1>(&w, count, &values);
}

namespace detail {

void bessel_first_kind_four(const double* w, int count, double* const* values) {
  bessel_lanes<4>(w, count, values);
}

int bessel_start(double w, int count) {
  return recurrence_top(recurrence_reach(w, count));
}

bool same_bessel_start(double w1, double w2, int count) {
  return recurrence_reach(w1, count) == recurrence_reach(w2, count);
}

}  // namespace detail

// The terms of a plan, in the order they are summed: each series' terms by the
// number of Chebyshev coefficients they reach, most first, in runs of equal
// count of groups of four.
class Plan {
 public:
  struct Run {
    int q;                   // groups of four coefficients, 1..max_coefficients / 4
    bool single;             // its rows in rows_single (else rows)
    std::size_t first_term;  // the run's first term, in the plan's order
    std::size_t terms;
    std::size_t rows;  // offset of its first term's row in `rows` or `rows_single`
  };

  int series_count;
  int count;      // nodes
  double length;  // of a segment, in t's unit
  chebyshev::Basis basis;
  std::vector<std::vector<Run>> runs;   // per series
  std::vector<int> reach;               // per series: coefficients its terms reach, a multiple of 4
  std::vector<double> constant;         // per series: its terms of no frequency, summed
  std::vector<double> rows;             // per term 4 q products A J_n (with signs, see make_plan)
  std::vector<float> rows_single;       // the same for the small terms, in single precision
  std::vector<double> phase_at_origin;  // per term B
  std::vector<double> frequency;        // per term C
  std::vector<double> steps;            // per term cos, sin of C length
  // Where coefficient c lands at the nodes (T_c takes there the values of
  // T_fold_index[c] times fold_sign[c], 0 for T_count).
  std::array<int, max_coefficients> fold_index;
  std::array<double, max_coefficients> fold_sign;
};

std::shared_ptr<const Plan> make_plan(const std::vector<std::vector<Term>>& series, double length,
                                      int count, double negligible) {
  if (series.size() > static_cast<std::size_t>(max_series) || count < 1 ||
      count > chebyshev::max_nodes) {
    return nullptr;
  }
  auto plan = std::make_shared<Plan>();
  plan->series_count = static_cast<int>(series.size());
  plan->count = count;
  plan->length = length;
  plan->basis = chebyshev::basis(count);
  // At the nodes T_(2n q + m) = (-1)^q T_m, T_(2n - m) = -T_m, T_n = 0.
  for (int c = 0; c < max_coefficients; ++c) {
    const int m = c % (2 * count);
    const double sign = (c / (2 * count)) % 2 == 0 ? 1 : -1;
    plan->fold_index[static_cast<std::size_t>(c)] = m < count ? m : m > count ? 2 * count - m : 0;
    plan->fold_sign[static_cast<std::size_t>(c)] = m < count ? sign : m > count ? -sign : 0;
  }
  const double half = length / 2;
  constexpr int most_orders = max_coefficients + 4;
  struct Reaching {
    Term term;
    int coefficients;
    std::size_t bessel;  // J_0 .. J_(4q-1) of |omega| from here in `kept`
  };
  // Each series' terms and what they reach, before any row is written, so
  // that the rows are made in vectors of their whole size.
  struct Reached {
    std::vector<Reaching> periodic;
    std::vector<double> kept;  // the values each term keeps, one after another
    double constant;
  };
  std::vector<Reached> reached_by_series;
  reached_by_series.reserve(series.size());
  for (const std::vector<Term>& terms : series) {
    // The periodic terms, their arguments and orders. J_n(w) falls faster than
    // (e w / 2n)^n beyond n = w: 48 orders past w reach far below any
    // amplitude, and the plan takes no more orders than that (nor more than it
    // holds, where it gives up).
    struct Argument {
      std::size_t term;
      double w;
      int orders;
    };
    std::vector<Argument> arguments;
    arguments.reserve(terms.size());
    double constant = 0;
    for (std::size_t i = 0; i < terms.size(); ++i) {
      const Term& term = terms[i];
      if (term.frequency == 0) {
        constant += term.amplitude * std::cos(term.phase);
        continue;
      }
      const double w = std::abs(term.frequency * half);
      arguments.push_back({i, w, std::min(most_orders, static_cast<int>(std::ceil(w)) + 52)});
    }
    // The Bessel values of each argument, four at a time (eight on AVX2) where
    // as many of the same orders start their recurrences at one order (most
    // do: a series' terms are mostly slow), and what each term reaches. Each term's values are
    // those of bessel_first_kind alone, whichever it was computed with.
    std::vector<std::size_t> order(arguments.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&arguments](std::size_t x, std::size_t y) {
      return arguments[x].orders < arguments[y].orders;
    });
    std::vector<Reaching> periodic(arguments.size());
    std::vector<double> kept;
    kept.reserve(8 * arguments.size());
    const bool vector = detail::vector_kernels_available();
    const std::size_t lanes = vector ? 8 : 4;
    std::array<std::vector<double>, 8> bessel;
    for (std::vector<double>& values : bessel) values.resize(most_orders);
    for (std::size_t i = 0; i < order.size();) {
      const Argument& first = arguments[order[i]];
      std::size_t together = 1;
      if (i + lanes <= order.size() && first.w > 0) {
        together = lanes;
        for (std::size_t l = 1; l < lanes; ++l) {
          const Argument& other = arguments[order[i + l]];
          if (other.orders != first.orders ||
              !detail::same_bessel_start(first.w, other.w, first.orders) || !(other.w > 0)) {
            together = 1;
          }
        }
      }
      if (together > 1) {
        double w[8];
        double* rows[8];
        for (std::size_t l = 0; l < lanes; ++l) {
          w[l] = arguments[order[i + l]].w;
          rows[l] = bessel[l].data();
        }
        if (vector) {
          detail::bessel_first_kind_eight_vector(w, first.orders,
                                                 detail::bessel_start(first.w, first.orders), rows);
        } else {
          detail::bessel_first_kind_four(w, first.orders, rows);
        }
      } else {
        bessel_first_kind(first.w, first.orders, bessel[0].data());
      }
      for (std::size_t l = 0; l < together; ++l) {
        const Argument& argument = arguments[order[i + l]];
        const Term& term = terms[argument.term];
        const std::vector<double>& values = bessel[l];
        int coefficients = 1;
        for (int n = 0; n < argument.orders; ++n) {
          if ((n == 0 ? 1 : 2) * std::abs(term.amplitude * values[static_cast<std::size_t>(n)]) >=
              negligible) {
            coefficients = n + 1;
          }
        }
        if (coefficients > max_coefficients || coefficients + 3 >= argument.orders) {
          return nullptr;
        }
        const auto reached = static_cast<std::ptrdiff_t>(4 * ((coefficients + 3) / 4));
        periodic[order[i + l]] = {term, coefficients, kept.size()};
        kept.insert(kept.end(), values.begin(), values.begin() + reached);
      }
      i += together;
    }
    reached_by_series.push_back({std::move(periodic), std::move(kept), constant});
  }
  // A term's products are at most 2 |A|: up to negligible 2^20 in |A| they
  // round in single precision by less than an eighth of negligible, and such
  // terms, most of a long series, keep their rows in half the memory a
  // segment reads through. The double ones first, each kind by the
  // coefficients reached, most first.
  const double single_below = std::ldexp(negligible, 20);
  const auto single = [single_below](const Reaching& r) {
    return std::abs(r.term.amplitude) <= single_below;
  };
  std::size_t terms_kept = 0, doubles = 0, singles = 0;
  for (const Reached& reached : reached_by_series) {
    terms_kept += reached.periodic.size();
    for (const Reaching& r : reached.periodic) {
      (single(r) ? singles : doubles) += static_cast<std::size_t>(4 * ((r.coefficients + 3) / 4));
    }
  }
  plan->rows.reserve(doubles);
  plan->rows_single.reserve(singles);
  plan->phase_at_origin.reserve(terms_kept);
  plan->frequency.reserve(terms_kept);
  plan->steps.reserve(2 * terms_kept);
  for (Reached& reached : reached_by_series) {
    std::vector<Reaching>& periodic = reached.periodic;
    const std::vector<double>& kept = reached.kept;
    const double constant = reached.constant;
    std::stable_sort(periodic.begin(), periodic.end(),
                     [&single](const Reaching& a, const Reaching& b) {
                       if (single(a) != single(b)) {
                         return !single(a);
                       }
                       return a.coefficients > b.coefficients;
                     });
    std::vector<Plan::Run> runs;
    int reach = 4;
    for (const Reaching& r : periodic) {
      const int q = (r.coefficients + 3) / 4;
      const bool in_single = single(r);
      reach = std::max(reach, 4 * q);
      if (runs.empty() || runs.back().q != q || runs.back().single != in_single) {
        runs.push_back({q, in_single, plan->frequency.size(), 0,
                        in_single ? plan->rows_single.size() : plan->rows.size()});
      }
      ++runs.back().terms;
      // A cos(phi + omega x): the coefficient of T_n is this row's n-th value
      // times cos phi (n even) or sin phi (n odd); J_n(-w) = (-1)^n J_n(w).
      const double omega = r.term.frequency * half;
      for (int n = 0; n < 4 * q; ++n) {
        double j = kept[r.bessel + static_cast<std::size_t>(n)];
        if (omega < 0 && n % 2 == 1) {
          j = -j;
        }
        const double sign = (n / 2) % 2 == 0 ? 1 : -1;  // (-1)^m of n = 2m or 2m + 1
        const double product = n == 0 ? r.term.amplitude * j : 2 * sign * r.term.amplitude * j;
        const double row = n % 2 == 0 ? product : -product;
        if (in_single) {
          plan->rows_single.push_back(static_cast<float>(row));
        } else {
          plan->rows.push_back(row);
        }
      }
      plan->phase_at_origin.push_back(r.term.phase);
      plan->frequency.push_back(r.term.frequency);
      plan->steps.push_back(std::cos(r.term.frequency * length));
      plan->steps.push_back(std::sin(r.term.frequency * length));
    }
    plan->runs.push_back(std::move(runs));
    plan->reach.push_back(reach);
    plan->constant.push_back(constant);
  }
  return plan;
}

NodeSums::NodeSums(std::shared_ptr<const Plan> plan, int anchor_segments)
    : plan_(std::move(plan)),
      anchor_segments_(anchor_segments),
      phases_(2 * plan_->frequency.size()) {}

NodeSums::~NodeSums() = default;
NodeSums::NodeSums(NodeSums&&) noexcept = default;
NodeSums& NodeSums::operator=(NodeSums&&) noexcept = default;

int NodeSums::series_count() const {
  return plan_->series_count;
}

int NodeSums::count() const {
  return plan_->count;
}

namespace {

std::int64_t floor_divide(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void NodeSums::turn_to(std::int64_t index) {
  const bool vector = detail::vector_kernels_available();
  const std::size_t terms = plan_->frequency.size();
  const std::int64_t anchor = floor_divide(index, anchor_segments_) * anchor_segments_;
  if (!phased_ || phases_index_ < anchor || phases_index_ > index) {
    const double centre = (static_cast<double>(anchor) + 0.5) * plan_->length;
    std::vector<double> angles(terms);
    for (std::size_t j = 0; j < terms; ++j) {
      angles[j] = plan_->phase_at_origin[j] + plan_->frequency[j] * centre;
    }
    (vector ? detail::phase_vector : detail::phase)(angles.data(), terms, phases_.data());
    phases_index_ = anchor;
    phased_ = true;
  }
  for (; phases_index_ < index; ++phases_index_) {
    (vector ? detail::turn_vector : detail::turn)(phases_.data(), plan_->steps.data(), terms);
  }
}

void NodeSums::at_nodes(std::int64_t index, double* sums) {
  turn_to(index);
  const bool vector = detail::vector_kernels_available();
  const auto accumulate = vector ? detail::accumulate_vector : detail::accumulate;
  const auto accumulate_single =
      vector ? detail::accumulate_single_vector : detail::accumulate_single;
  const auto node_halves = vector ? detail::node_halves_vector : detail::node_halves;
  const Plan& plan = *plan_;
  const int n = plan.count;
  const auto series = static_cast<std::size_t>(plan.series_count);
  for (std::size_t s = 0; s < series; ++s) {
    alignas(32) double coefficients[max_coefficients];
    std::fill(coefficients, coefficients + plan.reach[s], 0.0);
    for (const Plan::Run& run : plan.runs[s]) {
      const auto stride = static_cast<std::size_t>(4 * run.q);
      const double* phases = phases_.data() + 2 * run.first_term;
      for (int band = 0; 8 * band < run.q; ++band) {
        const int q = std::min(8, run.q - 8 * band);
        const std::size_t offset = run.rows + 32 * static_cast<std::size_t>(band);
        if (run.single) {
          accumulate_single(q, stride, phases, plan.rows_single.data() + offset, run.terms,
                            coefficients + 32 * band);
        } else {
          accumulate(q, stride, phases, plan.rows.data() + offset, run.terms,
                     coefficients + 32 * band);
        }
      }
    }
    alignas(32) double folded[chebyshev::max_nodes] = {};
    for (int c = 0; c < plan.reach[s]; ++c) {
      folded[plan.fold_index[static_cast<std::size_t>(c)]] +=
          plan.fold_sign[static_cast<std::size_t>(c)] * coefficients[c];
    }
    // Node n-1-k mirrors node k: T_m there is (-1)^m T_m at k.
    alignas(32) double even[chebyshev::max_nodes];
    alignas(32) double odd[chebyshev::max_nodes];
    node_halves(folded, plan.basis, even, odd);
    for (int k = 0; k < (n + 1) / 2; ++k) {
      const int mirror = n - 1 - k;
      sums[static_cast<std::size_t>(k) * series + s] = (even[k] + odd[k]) + plan.constant[s];
      if (mirror != k) {
        sums[static_cast<std::size_t>(mirror) * series + s] = (even[k] - odd[k]) + plan.constant[s];
      }
    }
  }
}

namespace detail {

void accumulate(int q, std::size_t stride, const double* phases, const double* rows,
                std::size_t count, double* acc) {
  const int coefficients = 4 * q;
  for (std::size_t j = 0; j < count; ++j) {
    const double cosine = phases[2 * j];
    const double sine = phases[2 * j + 1];
    const double* row = rows + j * stride;
    for (int c = 0; c < coefficients; ++c) {
      acc[c] += row[c] * (c % 2 == 0 ? cosine : sine);
    }
  }
}

void accumulate_single(int q, std::size_t stride, const double* phases, const float* rows,
                       std::size_t count, double* acc) {
  const int coefficients = 4 * q;
  for (std::size_t j = 0; j < count; ++j) {
    const double cosine = phases[2 * j];
    const double sine = phases[2 * j + 1];
    const float* row = rows + j * stride;
    for (int c = 0; c < coefficients; ++c) {
      acc[c] += static_cast<double>(row[c]) * (c % 2 == 0 ? cosine : sine);
    }
  }
}

void node_halves(const double* folded, const chebyshev::Basis& basis, double* even, double* odd) {
  const int n = basis.count;
  const int half = (n + 1) / 2;
  for (int k = 0; k < half; ++k) {
    even[k] = 0;
    odd[k] = 0;
  }
  for (int m = 0; m < n; ++m) {
    const auto& at = basis.at[static_cast<std::size_t>(m)];
    double* to = m % 2 == 0 ? even : odd;
    for (int k = 0; k < half; ++k) {
      to[k] += folded[m] * at[static_cast<std::size_t>(k)];
    }
  }
}

void turn(double* phases, const double* steps, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    const double c = phases[2 * j];
    const double s = phases[2 * j + 1];
    const double cs = steps[2 * j];
    const double ss = steps[2 * j + 1];
    phases[2 * j] = c * cs - s * ss;
    phases[2 * j + 1] = s * cs + c * ss;
  }
}

void phase(const double* angles, std::size_t count, double* phases) {
  for (std::size_t j = 0; j < count; ++j) {
    phases[2 * j] = std::cos(angles[j]);
    phases[2 * j + 1] = std::sin(angles[j]);
  }
}

}  // namespace detail

}  // namespace astro::cosine_series

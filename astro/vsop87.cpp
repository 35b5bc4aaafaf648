// SPDX-License-Identifier: MIT
#include "astro/vsop87.h"

#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "astro/vsop87_place.h"
#include "astro/vsop87_series.h"
#include "astro/vsop87_sum.h"
#include "astro/vsop87_tables.h"

namespace astro::vsop87 {

using detail::days_per_millennium;
using detail::j2000;

namespace detail {

double libm_sum(const Four* fours, std::size_t terms, double t) {
  double sum = 0;
  for (std::size_t i = 0; i < terms; ++i) {
    const Four& four = fours[i / 4];
    sum += four.a[i % 4] * std::cos(four.b[i % 4] + four.c[i % 4] * t);
  }
  return sum;
}

}  // namespace detail

namespace {

const detail::BodySeries& series_of(int body) {
  return detail::body_series[static_cast<std::size_t>(body)];
}

// Whether the series is summed in its order (see vector_sum_in_order): a first
// term of a radian or an AU and more, the mean motion of L1 or the mean
// distance of R0.
bool summed_in_order(const detail::Series& series) {
  return std::abs(series.fours[0].a[0]) >= 1;
}

}  // namespace

namespace detail {

// The offsets of one body's terms to the nodes of segments of one length.
struct NodePlan {
  int body;
  double length;  // days
  int count;      // nodes, even
  std::size_t pair_vectors;
  std::vector<double> offsets;          // Julian millennia, node k at centre + offsets[k]
  std::vector<std::vector<Quad>> rows;  // per series, see node_sums()
};

}  // namespace detail

namespace {

std::shared_ptr<const detail::NodePlan> make_plan(int index, double length, int count) {
  const detail::BodySeries& body = series_of(index);
  if (count % 2 != 0 || count < 2 || count > 32 || !detail::vector_sum_available()) {
    return nullptr;
  }
  auto plan = std::make_shared<detail::NodePlan>();
  plan->body = index;
  plan->length = length;
  plan->count = count;
  const auto pairs = static_cast<std::size_t>(count / 2);
  plan->pair_vectors = (pairs + 3) / 4;
  // Node k (k < count/2) at +d_k, node count-1-k at -d_k: chebyshev::node's
  // cos(pi (k + 1/2) / n) is odd about the middle.
  for (int k = 0; k < count; ++k) {
    const int pair = k < count / 2 ? k : count - 1 - k;
    const double half = length * std::cos(M_PI * (pair + 0.5) / count) / 2;  // days
    plan->offsets.push_back((k < count / 2 ? half : -half) / days_per_millennium);
  }
  const std::size_t vectors = plan->pair_vectors;
  for (std::size_t s = 0; s < detail::series_count(body); ++s) {
    const detail::Series& series = body.series[s];
    std::vector<detail::Quad> rows(series.groups * 4 * 2 * vectors, detail::Quad{});
    for (std::size_t term = 0; term < series.groups * 4; ++term) {
      const detail::Four& four = series.fours[term / 4];
      const double a = four.a[term % 4];
      const double c = four.c[term % 4];
      detail::Quad* row = rows.data() + term * 2 * vectors;
      for (std::size_t pair = 0; pair < pairs; ++pair) {
        const double angle = c * plan->offsets[pair];
        row[pair / 4].v[pair % 4] = a * std::cos(angle);
        row[vectors + pair / 4].v[pair % 4] = a * std::sin(angle);
      }
    }
    plan->rows.push_back(std::move(rows));
  }
  return plan;
}

// One plan per body, segment length and node count for the whole program: made
// by the first object to ask, under a lock held only while looking up or making.
std::shared_ptr<const detail::NodePlan> plan_for(int index, double length, int count) {
  static std::mutex mutex;
  static std::vector<std::shared_ptr<const detail::NodePlan>> plans;
  static std::vector<std::array<double, 3>> keys;
  const std::lock_guard<std::mutex> lock(mutex);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i][0] == index && keys[i][1] == length && keys[i][2] == count) {
      return plans[i];
    }
  }
  std::shared_ptr<const detail::NodePlan> plan = make_plan(index, length, count);
  keys.push_back({static_cast<double>(index), length, static_cast<double>(count)});
  plans.push_back(plan);
  return plan;
}

}  // namespace

NodeSampler::NodeSampler(int body, double length, int count)
    : body_(body), length_(length), count_(count), plan_(plan_for(body, length, count)) {}

void NodeSampler::at_nodes(double start, Spherical* places) const {
  if (plan_ == nullptr) {
    for (int k = 0; k < count_; ++k) {
      const double x = std::cos(M_PI * (k + 0.5) / count_);
      places[k] = heliocentric(body_, start + length_ * (x + 1) / 2);
    }
    return;
  }
  const detail::BodySeries& body = series_of(body_);
  const double centre_day = start + length_ / 2;
  const double centre = (centre_day - j2000) / days_per_millennium;
  const std::size_t vectors = plan_->pair_vectors;
  const std::size_t pairs = static_cast<std::size_t>(count_ / 2);
  // sums[k][s]: series s at node k.
  std::array<std::array<double, detail::most_series>, 32> sums{};
  std::array<detail::Quad, 4> plus{};
  std::array<detail::Quad, 4> minus{};
  for (std::size_t s = 0; s < detail::series_count(body); ++s) {
    const detail::Series& series = body.series[s];
    detail::node_sums(series.fours, series.groups, plan_->rows[s].data(), vectors, centre,
                      plus.data(), minus.data());
    for (std::size_t pair = 0; pair < pairs; ++pair) {
      sums[pair][s] = plus[pair / 4].v[pair % 4];
      sums[static_cast<std::size_t>(count_) - 1 - pair][s] = minus[pair / 4].v[pair % 4];
    }
  }
  for (int k = 0; k < count_; ++k) {
    const double offset = plan_->offsets[static_cast<std::size_t>(k)];
    places[k] = detail::place_from_sums(body.counts, sums[static_cast<std::size_t>(k)].data(),
                                        centre + offset, centre_day + offset * days_per_millennium);
  }
}

Spherical heliocentric(int body, double julian_day, Summation summation) {
  const detail::BodySeries& series = series_of(body);
  const double t = (julian_day - j2000) / days_per_millennium;
  const bool vector = summation == Summation::vector && detail::vector_sum_available();
  std::array<double, detail::most_series> sums{};
  for (std::size_t s = 0; s < detail::series_count(series); ++s) {
    const detail::Series& one = series.series[s];
    sums[s] = !vector                ? detail::libm_sum(one.fours, one.terms, t)
              : summed_in_order(one) ? detail::vector_sum_in_order(one.fours, one.groups, t)
                                     : detail::vector_sum(one.fours, one.groups, t);
  }
  return detail::place_from_sums(series.counts, sums.data(), t, julian_day);
}

std::size_t term_count(int body) {
  return series_of(body).terms;
}

namespace detail {

std::vector<std::vector<cosine_series::Term>> series_terms(int body) {
  const BodySeries& own = series_of(body);
  std::vector<std::vector<cosine_series::Term>> series;
  for (std::size_t s = 0; s < series_count(own); ++s) {
    const Series& one = own.series[s];
    std::vector<cosine_series::Term> terms;
    terms.reserve(one.terms);
    for (std::size_t i = 0; i < one.terms; ++i) {
      const Four& four = one.fours[i / 4];
      terms.push_back({four.a[i % 4], four.b[i % 4], four.c[i % 4]});
    }
    series.push_back(std::move(terms));
  }
  return series;
}

Spherical place_from_sums(int body, const double* sums, double t, double julian_day) {
  return place_from_sums(series_of(body).counts, sums, t, julian_day);
}

}  // namespace detail

}  // namespace astro::vsop87

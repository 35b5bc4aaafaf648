// SPDX-License-Identifier: MIT
#include "astro/vsop87.h"

#include <libnova/libnova.h>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "astro/vsop87_series.h"
#include "astro/vsop87_sum.h"

namespace astro::vsop87 {

namespace {

constexpr double j2000 = 2451545.0;               // days, TDB
constexpr double days_per_millennium = 365250.0;  // the series' time unit
constexpr double radians_per_degree = M_PI / 180;

using HelioFunction = void (*)(double, ln_helio_posn*);

// Index 0 the Earth, 1..7 the planets.
constexpr HelioFunction helio_functions[body_count] = {
    ln_get_earth_helio_coords,  ln_get_mercury_helio_coords, ln_get_venus_helio_coords,
    ln_get_mars_helio_coords,   ln_get_jupiter_helio_coords, ln_get_saturn_helio_coords,
    ln_get_uranus_helio_coords, ln_get_neptune_helio_coords,
};

// The series libnova 0.16 sums for each body, per coordinate: longitude,
// latitude, radius, the series of t^0, t^1, ... one after another, in this
// order (as its calls of ln_calc_series show). Another count is another libnova,
// whose tables are not taken.
constexpr std::array<std::array<int, 3>, body_count> series_per_coordinate = {{
    {6, 6, 6},  // Earth
    {6, 6, 6},  // Mercury
    {6, 6, 6},  // Venus
    {6, 6, 6},  // Mars
    {6, 6, 6},  // Jupiter
    {6, 6, 6},  // Saturn
    {5, 4, 5},  // Uranus
    {4, 4, 5},  // Neptune
}};
constexpr int most_series = 18;

// One of libnova's coefficient tables, as it hands it to ln_calc_series.
struct Table {
  const ln_vsop* terms;
  int count;
};

// The tables of the calls of ln_calc_series the thread records while it takes
// a body's tables; set only by that thread, for the time of one libnova call.
struct Recording {
  std::array<Table, most_series> tables{};
  int count = 0;
  bool overflowed = false;
};
constinit thread_local Recording* recording = nullptr;

// libnova's summation, term after term in its order: its ln_calc_series.
double libm_sum(const ln_vsop* terms, int count, double t) {
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += terms[i].A * std::cos(terms[i].B + terms[i].C * t);
  }
  return sum;
}

// One body's series, taken from libnova.
struct Body {
  std::once_flag taken;
  bool own = false;                              // taken and checked against libnova
  std::vector<Table> tables;                     // libnova's, in its order of summation
  std::vector<std::vector<detail::Four>> fours;  // the same terms, in groups of four
  std::vector<bool> in_order;  // the series summed in libnova's order (see vector_sum_in_order)
  std::size_t terms = 0;
};

std::array<Body, body_count>& bodies() {
  static std::array<Body, body_count> all;
  return all;
}

std::atomic<bool> libnova_only{false};

// libnova remembers the last instant and place of each body in static variables
// of that body's function, so two threads in one of them at once would race.
// One lock per body's function: the Earth's and a planet's series may run at once.
std::mutex& libnova_mutex(int body) {
  static std::array<std::mutex, body_count> mutexes;
  return mutexes[static_cast<std::size_t>(body)];
}

// A place from the sums of its series, as libnova's body functions form it:
// each coordinate ((S0 + S1 t) + S2 t^2) + ..., the powers t^(k+1) = t^k t; the
// longitude and latitude turned into degrees, the longitude reduced to 0..360;
// then libnova's ln_vsop87_to_fk5 (which keeps no state) onto the FK5 equinox.
//   sums         one per series, in libnova's order
//   t            Julian millennia from J2000 (TDB)
//   julian_day   the same instant, days
Spherical place_from_sums(int index, const double* sums, double t, double julian_day) {
  std::array<double, 3> coordinates{};
  std::size_t series = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const int count = series_per_coordinate[static_cast<std::size_t>(index)][k];
    double value = 0;
    double power = 1;
    for (int i = 0; i < count; ++i, ++series) {
      if (i == 0) {
        value = sums[series];
      } else {
        power *= t;
        value += sums[series] * power;
      }
    }
    coordinates[k] = value;
  }
  ln_helio_posn place{ln_range_degrees(ln_rad_to_deg(coordinates[0])),
                      ln_rad_to_deg(coordinates[1]), coordinates[2]};
  ln_vsop87_to_fk5(&place, julian_day);
  return Spherical{place.L, place.B, place.R};
}

// The place of `body` at `julian_day` (days, TDB) from its taken tables, t in
// Julian millennia from J2000 as libnova takes it.
Spherical combine(const Body& body, int index, double julian_day, Summation summation) {
  const double t = (julian_day - j2000) / days_per_millennium;
  const bool vector = summation == Summation::vector && detail::vector_sum_available();
  std::array<double, most_series> sums{};
  for (std::size_t series = 0; series < body.tables.size(); ++series) {
    const std::vector<detail::Four>& fours = body.fours[series];
    sums[series] = !vector ? libm_sum(body.tables[series].terms, body.tables[series].count, t)
                   : body.in_order[series]
                       ? detail::vector_sum_in_order(fours.data(), fours.size(), t)
                       : detail::vector_sum(fours.data(), fours.size(), t);
  }
  return place_from_sums(index, sums.data(), t, julian_day);
}

// Takes the tables of body `index` from one call of its libnova function, as
// the interposed ln_calc_series sees them; false where they are not what this
// file expects.
bool take_tables(Body& body, int index) {
  constexpr double first_day = 2451545.0;  // any two different instants
  Recording seen;
  {
    const std::lock_guard<std::mutex> lock(libnova_mutex(index));
    ln_helio_posn place{};
    // A call at libnova's remembered instant sums nothing; the second of two
    // different instants always sums.
    recording = &seen;
    helio_functions[index](first_day, &place);
    seen.count = 0;
    helio_functions[index](first_day + 1, &place);
    recording = nullptr;
  }
  const auto& counts = series_per_coordinate[static_cast<std::size_t>(index)];
  if (seen.overflowed || seen.count != counts[0] + counts[1] + counts[2]) {
    return false;
  }
  for (int s = 0; s < seen.count; ++s) {
    const Table& table = seen.tables[static_cast<std::size_t>(s)];
    if (table.terms == nullptr || table.count <= 0) {
      return false;
    }
    body.tables.push_back(table);
    std::vector<detail::Four> fours(static_cast<std::size_t>((table.count + 3) / 4));
    for (int i = 0; i < table.count; ++i) {
      detail::Four& four = fours[static_cast<std::size_t>(i / 4)];
      four.a[i % 4] = table.terms[i].A;
      four.b[i % 4] = table.terms[i].B;
      four.c[i % 4] = table.terms[i].C;
    }
    body.fours.push_back(std::move(fours));
    // A first term of a radian or an AU and more: the mean motion of L1, the
    // mean distance of R0.
    body.in_order.push_back(std::abs(table.terms[0].A) >= 1);
    body.terms += static_cast<std::size_t>(table.count);
  }
  return true;
}

// Whether the taken tables give libnova's places, to 1e-11 radian and AU, at
// dates across the years of the precise theory and beyond.
bool reproduces_libnova(const Body& body, int index) {
  constexpr double tolerance = 1e-11;  // radians, AU
  constexpr std::array<double, 5> days = {2086307.75, 2305447.5, 2451545.0, 2460676.87, 2816786.5};
  for (const double day : days) {
    const Spherical own = combine(body, index, day, Summation::vector);
    const Spherical theirs = from_libnova(index, day);
    const double longitude = std::remainder(own.longitude - theirs.longitude, 360.0);
    if (!(std::abs(longitude) * radians_per_degree < tolerance &&
          std::abs(own.latitude - theirs.latitude) * radians_per_degree < tolerance &&
          std::abs(own.radius - theirs.radius) < tolerance)) {
      return false;
    }
  }
  return true;
}

Body& taken(int index) {
  Body& body = bodies()[static_cast<std::size_t>(index)];
  std::call_once(body.taken, [&body, index] {
    if (take_tables(body, index) && reproduces_libnova(body, index)) {
      body.own = true;
    } else {
      body.tables.clear();
      body.fours.clear();
      body.in_order.clear();
      body.terms = 0;
    }
  });
  return body;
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
  const Body& body = taken(index);
  if (!body.own || count % 2 != 0 || count < 2 || count > 32 || !detail::vector_sum_available()) {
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
  for (const std::vector<detail::Four>& fours : body.fours) {
    std::vector<detail::Quad> rows(fours.size() * 4 * 2 * vectors, detail::Quad{});
    for (std::size_t term = 0; term < fours.size() * 4; ++term) {
      const detail::Four& four = fours[term / 4];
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
  if (plan_ == nullptr || libnova_only.load(std::memory_order_relaxed)) {
    for (int k = 0; k < count_; ++k) {
      const double x = std::cos(M_PI * (k + 0.5) / count_);
      places[k] = heliocentric(body_, start + length_ * (x + 1) / 2);
    }
    return;
  }
  const Body& body = bodies()[static_cast<std::size_t>(body_)];
  const double centre_day = start + length_ / 2;
  const double centre = (centre_day - j2000) / days_per_millennium;
  const std::size_t vectors = plan_->pair_vectors;
  const std::size_t pairs = static_cast<std::size_t>(count_ / 2);
  // sums[k][s]: series s at node k.
  std::array<std::array<double, most_series>, 32> sums{};
  std::array<detail::Quad, 4> plus{};
  std::array<detail::Quad, 4> minus{};
  for (std::size_t s = 0; s < body.fours.size(); ++s) {
    detail::node_sums(body.fours[s].data(), body.fours[s].size(), plan_->rows[s].data(), vectors,
                      centre, plus.data(), minus.data());
    for (std::size_t pair = 0; pair < pairs; ++pair) {
      sums[pair][s] = plus[pair / 4].v[pair % 4];
      sums[static_cast<std::size_t>(count_) - 1 - pair][s] = minus[pair / 4].v[pair % 4];
    }
  }
  for (int k = 0; k < count_; ++k) {
    const double offset = plan_->offsets[static_cast<std::size_t>(k)];
    places[k] = place_from_sums(body_, sums[static_cast<std::size_t>(k)].data(), centre + offset,
                                centre_day + offset * days_per_millennium);
  }
}

Spherical from_libnova(int body, double julian_day) {
  ln_helio_posn place{};
  {
    const std::lock_guard<std::mutex> lock(libnova_mutex(body));
    helio_functions[body](julian_day, &place);
  }
  return Spherical{place.L, place.B, place.R};
}

bool sums_itself(int body) {
  return taken(body).own;
}

Spherical heliocentric(int body, double julian_day, Summation summation) {
  const Body& own = taken(body);
  if (!own.own || libnova_only.load(std::memory_order_relaxed)) {
    return from_libnova(body, julian_day);
  }
  return combine(own, body, julian_day, summation);
}

void use_libnova_only(bool only) {
  libnova_only.store(only, std::memory_order_relaxed);
}

std::size_t term_count(int body) {
  return taken(body).terms;
}

namespace detail {

std::vector<std::vector<cosine_series::Term>> series_terms(int body) {
  const Body& own = taken(body);
  std::vector<std::vector<cosine_series::Term>> series;
  if (!own.own) {
    return series;
  }
  for (const Table& table : own.tables) {
    std::vector<cosine_series::Term> terms;
    for (int i = 0; i < table.count; ++i) {
      terms.push_back({table.terms[i].A, table.terms[i].B, table.terms[i].C});
    }
    series.push_back(std::move(terms));
  }
  return series;
}

Spherical place_from_sums(int body, const double* sums, double t, double julian_day) {
  return astro::vsop87::place_from_sums(body, sums, t, julian_day);
}

bool libnova_only() {
  return astro::vsop87::libnova_only.load(std::memory_order_relaxed);
}

}  // namespace detail

}  // namespace astro::vsop87

// libnova sums every series of its body functions through this function, which
// it exports and calls through its procedure linkage table, so this definition,
// exported from the program (astro/CMakeLists.txt), takes the place of libnova's
// own for libnova's calls too. It sums what libnova's does, term after term with
// the C library's cosine, so libnova's places are unchanged; and while a thread
// takes a body's tables, it notes for that thread which tables were summed.
extern "C" double ln_calc_series(const struct ln_vsop* data, int terms, double t) {
  using astro::vsop87::recording;
  if (recording != nullptr) {
    if (recording->count < static_cast<int>(recording->tables.size())) {
      recording->tables[static_cast<std::size_t>(recording->count)] = {data, terms};
      ++recording->count;
    } else {
      recording->overflowed = true;
    }
  }
  return astro::vsop87::libm_sum(data, terms, t);
}

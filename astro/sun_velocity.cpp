// SPDX-License-Identifier: MIT
#include "astro/sun_velocity.h"

#include <erfa.h>

#include <cmath>

#include "astro/chebyshev.h"

namespace astro::sun_velocity {

namespace {

// The ratios of the Sun's mass to the planets' (DE405; the Earth with the Moon).
constexpr double mercury_ratio = 6023600;
constexpr double venus_ratio = 408523.71;
constexpr double earth_moon_ratio = 328900.56;
constexpr double mars_ratio = 3098708;
constexpr double jupiter_ratio = 1047.3486;
constexpr double saturn_ratio = 3497.898;
constexpr double uranus_ratio = 22902.98;
constexpr double neptune_ratio = 19412.24;

// The Sun and the eight planets, in Suns.
constexpr double total_mass = 1 + 1 / mercury_ratio + 1 / venus_ratio + 1 / earth_moon_ratio +
                              1 / mars_ratio + 1 / jupiter_ratio + 1 / saturn_ratio +
                              1 / uranus_ratio + 1 / neptune_ratio;

// The planets by eraPlan94's numbers (1 Mercury, 2 Venus, 3 the Earth-Moon
// barycentre, 4 Mars, 5 Jupiter .. 8 Neptune) and their masses.
struct Planet {
  int number;
  double ratio;
};
constexpr Planet inner_planets[] = {
    {1, mercury_ratio}, {2, venus_ratio}, {3, earth_moon_ratio}, {4, mars_ratio}};
constexpr Planet giant_planets[] = {
    {5, jupiter_ratio}, {6, saturn_ratio}, {7, uranus_ratio}, {8, neptune_ratio}};

// The Gaussian gravitational constant, AU^(3/2)/day: GM of the Sun is its square.
constexpr double gaussian_constant = 0.01720209895;

State plan94(int number, double tt) {
  double pv[2][3];
  eraPlan94(tt, 0, number, pv);
  return State{{pv[0][0], pv[0][1], pv[0][2]}, {pv[1][0], pv[1][1], pv[1][2]}};
}

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

namespace {

template <std::size_t count>
Vector pull(const Planet (&planets)[count], double tt) {
  Vector sum{};
  for (const Planet& planet : planets) {
    const Vector velocity = plan94(planet.number, tt).velocity;
    for (std::size_t c = 0; c < 3; ++c) {
      sum[c] += velocity[c] / planet.ratio;
    }
  }
  for (double& component : sum) {
    component /= total_mass;
  }
  return sum;
}

}  // namespace

Vector inner_planets_pull(double tt) {
  return pull(inner_planets, tt);
}

Vector giant_planets_pull(double tt) {
  return pull(giant_planets, tt);
}

void inner_planets_pull_at_nodes(double start, double length, int count, Vector* values) {
  const double centre = start + length / 2;
  for (int k = 0; k < count; ++k) {
    values[k] = Vector{};
  }
  for (const Planet& planet : inner_planets) {
    const State at_centre = plan94(planet.number, centre);
    const double mu = gaussian_constant * gaussian_constant * (1 + 1 / planet.ratio);
    for (int k = 0; k < count; ++k) {
      const Vector velocity =
          two_body(at_centre, mu, length / 2 * chebyshev::node(k, count)).velocity;
      for (std::size_t c = 0; c < 3; ++c) {
        values[k][c] += velocity[c] / planet.ratio;
      }
    }
  }
  for (int k = 0; k < count; ++k) {
    for (double& component : values[k]) {
      component /= total_mass;
    }
  }
}

State two_body(const State& state, double mu, double elapsed) {
  const Vector& r0 = state.position;
  const Vector& v0 = state.velocity;
  const double distance = std::sqrt(dot(r0, r0));          // AU
  const double a = 1 / (2 / distance - dot(v0, v0) / mu);  // AU, semi-major axis
  const double n = std::sqrt(mu / (a * a * a));            // radians/day, mean motion
  const double e_cos = 1 - distance / a;                   // e cos E0
  const double e_sin = dot(r0, v0) / std::sqrt(mu * a);    // e sin E0
  const double mean_anomaly = n * elapsed;                 // radians, its change
  // Kepler's equation in the change x of the eccentric anomaly,
  //   M = x - e cos E0 sin x + e sin E0 (1 - cos x),
  // by Newton's method from x = M (the planets' e < 0.21 converge in a few steps).
  double x = mean_anomaly;
  constexpr int most_steps = 20;
  constexpr double tolerance = 1e-15;  // radians
  for (int i = 0; i < most_steps; ++i) {
    const double s = std::sin(x);
    const double c = std::cos(x);
    const double f = x - e_cos * s + e_sin * (1 - c) - mean_anomaly;
    const double step = f / (1 - e_cos * c + e_sin * s);
    x -= step;
    if (std::abs(step) < tolerance) {
      break;
    }
  }
  const double s = std::sin(x);
  const double c = std::cos(x);
  const double r = a + (distance - a) * c + e_sin * a * s;  // AU
  const double f = 1 - a / distance * (1 - c);
  const double g = elapsed + (s - x) / n;
  const double f_dot = -std::sqrt(mu * a) * s / (r * distance);
  const double g_dot = 1 - a / r * (1 - c);
  State moved{};
  for (std::size_t i = 0; i < 3; ++i) {
    moved.position[i] = f * r0[i] + g * v0[i];
    moved.velocity[i] = f_dot * r0[i] + g_dot * v0[i];
  }
  return moved;
}

}  // namespace astro::sun_velocity

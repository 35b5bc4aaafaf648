#include "astro/apparent.h"

#include <cmath>
#include <numbers>

namespace astro {

namespace {

constexpr double pi = std::numbers::pi;

// degrees -> radians
constexpr double rad(double degrees) {
  return degrees * pi / 180;
}

}  // namespace

KeplerSolution solve_kepler(double mean_anomaly, double eccentricity) {
  constexpr double tolerance = 1e-7;  // radians, on the last step
  constexpr int last_iterate = 99;

  const double m = rad(mean_anomaly);
  double e_k = m;  // E1, radians
  int k = 1;
  double step = 0;  // radians
  do {
    const double e_next = eccentricity * std::sin(e_k) + m;
    step = std::abs(e_next - e_k);
    e_k = e_next;
    k = k + 1;
  } while (!(step <= tolerance) && k != last_iterate);
  return KeplerSolution{e_k, k};
}

double eccentric_anomaly(double mean_anomaly, double eccentricity) {
  return solve_kepler(mean_anomaly, eccentricity).eccentric_anomaly;
}

}  // namespace astro

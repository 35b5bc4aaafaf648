// SPDX-License-Identifier: MIT
// Events as searches: the instant where a smooth function of time crosses zero,
// once a step shorter than its quickest recurrence has bracketed it.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace astro::search {

// The root of f within [a, b], where f(a) = fa and f(b) = fb have opposite
// signs (or one is zero), to within `tolerance` (in the unit of t, positive):
// Brent's method, which takes inverse quadratic or secant steps while they
// shrink the bracket fast enough and bisects otherwise, so it never needs more
// than about the square of bisection's evaluations and mostly far fewer. The
// root returned lies within [a, b]. f is called with instants inside the
// bracket only; at most 100 evaluations are made.
//
// Reference:
//   Brent, R.P., 1973, Algorithms for Minimization without Derivatives,
//   chapter 4 (zero); as written in Press, W.H. et al., Numerical Recipes,
//   3rd ed., section 9.3 (Van Wijngaarden-Dekker-Brent).
template <class F>
double find_root(F&& f, double a, double fa, double b, double fb, double tolerance) {
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  constexpr int most_evaluations = 100;
  if (fa == 0) return a;
  if (fb == 0) return b;
  double c = b, fc = fb;
  double d = b - a, e = d;
  for (int evaluation = 0; evaluation < most_evaluations; ++evaluation) {
    if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
      c = a;  // the bracket is [b, c]
      fc = fa;
      d = e = b - a;
    }
    if (std::abs(fc) < std::abs(fb)) {  // b the better of the two ends
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol = 2 * epsilon * std::abs(b) + tolerance / 2;
    const double half = (c - b) / 2;
    if (std::abs(half) <= tol || fb == 0) return b;
    if (std::abs(e) >= tol && std::abs(fa) > std::abs(fb)) {
      const double s = fb / fa;
      double p = 0, q = 0;
      if (a == c) {  // secant
        p = 2 * half * s;
        q = 1 - s;
      } else {  // inverse quadratic through a, b, c
        const double qa = fa / fc;
        const double r = fb / fc;
        p = s * (2 * half * qa * (qa - r) - (b - a) * (r - 1));
        q = (qa - 1) * (r - 1) * (s - 1);
      }
      if (p > 0) q = -q;
      p = std::abs(p);
      if (2 * p < std::min(3 * half * q - std::abs(tol * q), std::abs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = e = half;
      }
    } else {
      d = e = half;
    }
    a = b;
    fa = fb;
    b += std::abs(d) > tol ? d : std::copysign(tol, half);
    fb = f(b);
  }
  return b;
}

// Where within [0, 1] the cubic of Hermite's form through (0, fa) and (1, fb),
// with slopes ma and mb (per unit of s), crosses zero; fa and fb of opposite
// signs. The cubic through two samples of a smooth function and their rates
// finds its root far closer than the chord does: the guess for
// find_root_with_rate. By Newton's steps on the cubic from the chord's root,
// bisecting where a step would leave the bracket.
inline double cubic_root(double fa, double ma, double fb, double mb) {
  double below = fa < 0 ? 0 : 1;
  double above = fa < 0 ? 1 : 0;
  double s = fa / (fa - fb);
  for (int i = 0; i < 12; ++i) {
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double value = (2 * s3 - 3 * s2 + 1) * fa + (s3 - 2 * s2 + s) * ma +
                         (-2 * s3 + 3 * s2) * fb + (s3 - s2) * mb;
    const double slope = (6 * s2 - 6 * s) * fa + (3 * s2 - 4 * s + 1) * ma +
                         (-6 * s2 + 6 * s) * fb + (3 * s2 - 2 * s) * mb;
    if (value < 0) {
      below = s;
    } else {
      above = s;
    }
    const double next = s - value / slope;
    if (std::abs(next - s) < 1e-12) return next;
    s = (next - below) * (next - above) < 0 ? next : (below + above) / 2;
  }
  return s;
}

// A value of a function of time with its rate.
struct Slope {
  double value;
  double rate;  // per unit of t
};

// The root of f within [a, b] (f(a) = fa and f(b) = fb of opposite signs), f
// giving its rate too: Newton's steps from `guess`, each kept within the
// bracket that the signs seen so far leave, a bisection wherever a step would
// leave it. Returns the last instant f was evaluated at once the step from it
// is within `tolerance` (positive, in the unit of t), which is then that close
// to the root; or the middle of the bracket once the bracket is. At most 100
// evaluations. Near a simple root each step squares the error, so from a
// guess a minute off two evaluations reach a tenth of a second.
//
// Reference:
//   Press, W.H. et al., Numerical Recipes, 3rd ed., section 9.4 (rtsafe:
//   Newton-Raphson safeguarded by bisection).
template <class F>
double find_root_with_rate(F&& f, double a, double fa, double b, double fb, double guess,
                           double tolerance) {
  constexpr int most_evaluations = 100;
  if (fa == 0) return a;
  if (fb == 0) return b;
  double below = fa < 0 ? a : b;  // where f < 0
  double above = fa < 0 ? b : a;  // where f > 0
  double t = std::isfinite(guess) && (guess - a) * (guess - b) < 0 ? guess : (a + b) / 2;
  for (int evaluation = 0; evaluation < most_evaluations; ++evaluation) {
    const Slope here = f(t);
    if (here.value == 0) return t;
    if (here.value < 0) {
      below = t;
    } else {
      above = t;
    }
    const double next = t - here.value / here.rate;
    // A step within the tolerance ends it even where it would not move t by
    // a representable amount (a Julian Day's last bit is 40 microseconds).
    if (std::abs(next - t) <= tolerance) return t;
    if (std::abs(above - below) <= tolerance) return (below + above) / 2;
    t = (next - below) * (next - above) < 0 ? next : (below + above) / 2;
  }
  return t;
}

}  // namespace astro::search

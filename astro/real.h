// SPDX-License-Identifier: MIT
// The number type the astronomy is written over, and its angle units.
//
// Each routine of astro/ is written once, as a template over `Real`: a double
// (the reference, the program's own results) or a batch of lanes holding the
// same quantity for several instants (astro/lanes_avx2.h). The template uses
// only what both provide:
//   + - * / and unary minus, with doubles mixed in
//   < <= > == giving a mask (a bool for a double, one flag per lane otherwise)
//   select(mask, a, b)  a where the mask holds, else b (the branches of the theory)
//   any(mask), !mask, mask && mask, every_lane(x)  (the per-lane Kepler loop)
//   sin, cos, sin_cos, atan, sqrt, log, abs
// The helpers below (rad, deg, restore_quadrant) are written in these alone.
// A branch of the theory becomes a select over both of its values, so no lane
// follows another's branch; for a double the select picks exactly the value
// the branch would have computed.
#pragma once

#include <cmath>
#include <numbers>

namespace astro {

inline constexpr double pi = std::numbers::pi;

// Angles are held in degrees and turned into radians only for the trigonometry,
// always by the factor pi/180 in this order, so every caller gets the same bits.
template <class Real>
constexpr Real rad(Real degrees) {
  return degrees * pi / 180;
}

template <class Real>
constexpr Real deg(Real radians) {
  return radians * 180 / pi;
}

// The double as a number type: its masks are bools, its functions the C library's.
using std::abs;
using std::atan;
using std::cos;
using std::log;
using std::sin;
using std::sqrt;

constexpr double select(bool condition, double if_true, double if_false) {
  return condition ? if_true : if_false;
}

constexpr bool any(bool condition) {
  return condition;
}

constexpr bool every_lane(double) {
  return true;
}

// An angle found from the principal arctangent of y/x, which knows only half a
// turn (-90..+90 degrees), put back in the quadrant of the direction (x, y),
// 0 up to a full turn. The caller gives the angle of each case, each written as
// its formula computes it, so that every case keeps its own rounding:
//   first            x > 0, y >= 0: the principal value itself
//   second_or_third  x < 0: the principal value plus a half turn
//   fourth           x > 0, y < 0: the principal value plus a full turn
// On the axis x = 0 (either zero) the sign of y alone decides between first
// and fourth; a caller whose direction can lie on that axis takes it apart,
// where the arctangent of y/x is of no use anyway.
template <class Real>
Real restore_quadrant(Real x, Real y, Real first, Real second_or_third, Real fourth) {
  return select(x < 0, second_or_third, select(y < 0, fourth, first));
}

template <class Real>
struct SinCos {
  Real sin;
  Real cos;
};

// Both functions of one angle (radians); for a double, the same two calls as
// written apart.
inline SinCos<double> sin_cos(double x) {
  return {std::sin(x), std::cos(x)};
}

}  // namespace astro

// SPDX-License-Identifier: MIT
// The Sun's velocity about the solar system's barycentre: the planets pull it
// round, so it moves as minus the sum of their heliocentric velocities, each
// weighed by its mass. The inner planets' share changes over months, the giant
// planets' over years; each is interpolated on segments of its own pace.
//
// Where it enters the precise place: the Sun's motion during the light time
// (the planet's barycentric place at the time the light left it) and the
// Earth's barycentric velocity in the aberration cancel to first order in the
// direction, which depends only on the planet's motion relative to the Earth;
// it is the light-time distance that takes it at first order, its part along
// the line of sight times the light time.
#pragma once

#include <array>

namespace astro::sun_velocity {

using Vector = std::array<double, 3>;

// The planets' pulls on the Sun at `tt` (days, TT taken as TDB), AU/day, in the
// mean equator and equinox of J2000 (the BCRS axes, to 0.02"):
//   sum over the planets of (m_i / M) v_i
// over Mercury, Venus, the Earth-Moon barycentre and Mars (inner) or Jupiter,
// Saturn, Uranus and Neptune (giant); v_i the planet's heliocentric velocity
// from ERFA's eraPlan94 (Simon et al. 1994: within 26" in longitude over
// 1000-3000 for the inner planets, 130" for the giants), m_i / M its mass over
// that of the Sun and the eight planets. The Sun's barycentric velocity is
// minus the two together: within 9e-9 AU/day of ERFA's eraEpv00 (its series
// fitted to DE405) over 1000-3000, where a light time of Neptune's makes that
// 2e-9 AU of distance.
//
// Reference:
//   Standish, E. M., JPL Planetary and Lunar Ephemerides DE405/LE405, JPL IOM
//   312.F-98-048 (1998): the ratios of the Sun's mass to the planets'.
Vector inner_planets_pull(double tt);
Vector giant_planets_pull(double tt);

// inner_planets_pull at the count Chebyshev nodes of the segment of `length`
// days from `start` (values[k] at start + length (chebyshev::node(k, count) +
// 1) / 2): each planet moved on the ellipse of its eraPlan94 state at the
// segment's centre (two_body), which over 256 days strays from eraPlan94 by
// less than 4e-11 AU/day of pull.
void inner_planets_pull_at_nodes(double start, double length, int count, Vector* values);

// A body's heliocentric state on the ellipse through `position` (AU) and
// `velocity` (AU/day), `elapsed` days later, about a central mass whose
// gravitational parameter is `mu` (AU^3/day^2). Undefined for a state that is
// not bound (an energy of zero or more).
//
// Reference:
//   Danby, J. M. A., Fundamentals of Celestial Mechanics, 2nd ed. (1988), 6.8:
//   Kepler's equation in the change of eccentric anomaly from a state, and the
//   f and g functions.
struct State {
  Vector position;  // AU
  Vector velocity;  // AU/day
};
State two_body(const State& state, double mu, double elapsed);

}  // namespace astro::sun_velocity

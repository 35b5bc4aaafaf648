// SPDX-License-Identifier: MIT
// The Moon: its geocentric position from the lunar theory ELP 2000-82B
// (libnova's series, summed by this program: astro/elp82b.h), its apparent
// place, phase, brightness and apparent size.
#pragma once

#include <array>

#include "astro/chebyshev.h"
#include "astro/elp82b.h"
#include "astro/precise_tracks.h"
#include "astro/sky.h"

namespace astro::moon {

// The Moon's geocentric geometric state at one instant, in the axes of the GCRS
// (the ICRS axes, origin at the Earth's centre): x towards the ICRS origin of
// right ascension, z towards the ICRS pole.
struct State {
  std::array<double, 3> position;  // km, Earth's centre to the Moon's centre
  std::array<double, 3> velocity;  // km/day
};

// The truncation of the series, radians. Against DE405 over 1960-2059, the
// geometric geocentric place (tools/accuracy/moon.py, docs/accuracy.md), and
// what the series cost: one sum at an instant, term after term (elp2000_82b;
// libnova's own call took 2.3 ms, 510, 315, 192, 119 and 92 us), and a
// segment's 32 nodes summed at once, per day of the segment
// (bench/moon_bench.cpp, BM_SegmentSumsPerDay, medians of 5 on a shared
// machine, AVX2):
//   truncation  one sum  per day  largest separation  largest distance error
//   0 (all)    1077 us   6.0 us   0.82"               0.12 km
//   1e-9        182 us   1.7 us   0.81"               0.12 km
//   3e-9        107 us   1.4 us   0.81"               0.13 km
//   1e-8         63 us   1.2 us   0.86"               0.19 km
//   3e-8         36 us   0.9 us   0.92"               0.43 km
//   1e-7         22 us   0.7 us   1.17"               1.07 km
// ELP 2000-82B's own drift from the JPL ephemerides, which grows as the square
// of the time from J2000 (2" by about 1880 and 2110, 105" in 1000 and 117" in
// 2999 against DE431), is all of it from 1e-9 down. With libnova called at
// every node the program took 3e-8, a twentieth of the whole series' time;
// summed at a segment's nodes at once, 1e-9 gives the whole series' accuracy
// for some 0.8 us a day more than 3e-8, and a quarter of the whole series'
// cost.
inline constexpr double truncation_radians = 1e-9;

// The Moon's geocentric geometric position at `tt` (days, TT, taken as TDB:
// they differ by 2 ms at most, 2 m of the Moon's motion), km, GCRS axes, from
// the lunar solution ELP 2000-82B of Chapront-Touze and Chapront as libnova
// ships it, with the constants corrected to DE200/LE200 as the authors
// published them, and their precession of the ecliptic (Laskar's series for P
// and Q) carrying the Moon from the mean ecliptic and equinox of date to the
// inertial mean ecliptic and equinox of J2000: libnova's series, taken from it
// at build time and summed term after term by this program (astro/elp82b.h),
// which gives libnova's ln_get_lunar_geo_posn to 1.5e-11 of the distance (the
// build checks it). Terms smaller than `truncation` (radians, in longitude
// and latitude) and `truncation` times the Moon's mean distance (in distance)
// are left out, as libnova's precision argument does; 0 sums every term. That
// ecliptic is turned onto the mean equator of J2000 by the FK5 obliquity,
// 23 deg 26' 21.448" (the theory's constants were fitted to DE200, whose frame
// is the dynamical one of J2000), and onto the ICRS axes by the IAU 2000 frame
// bias (ERFA eraBp00). Against DE405 the IAU 2006 obliquity, or no frame bias,
// moves the places by under 0.01"; what is left is the theory's own drift (see
// truncation_radians). It keeps no state: safe from any thread.
//
// Reference:
//   Chapront-Touze, M., Chapront, J., "The lunar ephemeris ELP 2000", A&A 124,
//   50 (1983), and the ELP 2000-82B files of the Bureau des Longitudes, with
//   the corrections of the constants to DE200/LE200.
//   Laskar, J., A&A 157, 59 (1986), for the precession of the ecliptic.
//   IERS Conventions (2003), chapter 5, for the frame bias.
std::array<double, 3> elp2000_82b(double tt, double truncation = truncation_radians);

// How a Track takes the Moon's position from the theory.
enum class Series {
  interpolated,  // Chebyshev segments through the theory at nodes (the program's)
  direct,        // the theory at every instant asked (the reference)
};

// The segments of an interpolated Track: 32 nodes over 32 days, one call of
// the theory a day, on a fixed grid of 32-day segments from J2000 (TT), so a
// day's value never depends on which days were asked before. Within 10 m of
// the direct theory (0.005" at the Moon's distance) and 0.2 km/day in velocity
// (the test holds 15 m and 0.5 km/day); 24 days would be within 0.1 m at a
// third more calls, 40 days 0.2 km off.
inline constexpr double segment_days = 32;
inline constexpr int segment_nodes = 32;

// The Moon's geometric state as a function of TT, one object per thread: it
// keeps the two latest segments, so a light-time step back across a boundary
// does not refit. Separate objects may be used on separate threads at once,
// without waiting for each other. A segment's nodes are summed all at once
// (elp82b::SegmentSums, at the track's truncation): the main problem's terms at
// each node, the other series through their Chebyshev coefficients over the
// segment; within 3 cm of elp2000_82b at the nodes.
class Track {
 public:
  // truncation: radians, as elp2000_82b's.
  explicit Track(Series series = Series::interpolated, double truncation = truncation_radians);

  // The state at `tt` (days, TT): see State and elp2000_82b. Direct: the
  // velocity is the central difference over +-0.01 day (within 0.1 km/day).
  State at(double tt);

  int fits() const { return fits_; }  // segments fitted so far

 private:
  const chebyshev::Segment& segment_for(double tt);

  Series series_;
  double truncation_;       // radians
  chebyshev::Basis basis_;  // the polynomials at the nodes, once for the track
  elp82b::SegmentSums sums_;
  std::array<chebyshev::Segment, 2> segments_{};
  std::array<bool, 2> filled_{};
  int newest_ = 0;
  int fits_ = 0;
};

// An observer away from the Earth's centre, at the instant of the place.
struct Observer {
  std::array<double, 3> position;  // km, GCRS axes, from the Earth's centre
  std::array<double, 3> velocity;  // km/day, GCRS axes, relative to the Earth's centre
};

// The Moon as seen at one instant.
struct MoonPlace {
  double right_ascension;       // hours, 0 up to 24, true equator and equinox of date
  double declination;           // degrees, -90..+90
  double phase_angle;           // degrees, 0..180, Sun-Moon-observer at the Moon
  double magnitude;             // apparent visual magnitude
  double geocentric_distance;   // AU, light-time corrected, from the observer if given
  double distance_km;           // km, the same distance
  double illuminated_fraction;  // 0..1, of the disk's area (and of its diameter)
  double semidiameter;          // degrees, apparent, at distance_km
  // What the reductions find on the way, for what an observer looks up
  // besides the place (SkyQuantities):
  std::array<double, 3> astrometric;  // unit, GCRS: towards the Moon at tt - tau, light time only
  double light_time;                  // days, tau
  double elongation;                  // degrees, 0..180, geometric, Sun-observer-Moon
  double heliocentric_distance;       // AU, the Moon at tt - tau from the Sun
  double true_obliquity;              // radians, of the true equator of date the place is on
};

// The Moon's quantities from its place (SkyQuantities): its disk twice its
// semidiameter, its elongation and distance from the Sun as the reductions
// found them, the lit fraction, its ecliptic place on the true ecliptic and
// equinox of date, the light time, and the constellation of its astrometric
// place.
SkyQuantities sky_quantities(const MoonPlace& place);

// The apparent place of the Moon at `tt` (days, TT) for the true equator and
// equinox of date, airless (Horizons' apparent place; Skyfield's apparent()
// with epoch "date"), from the Earth's centre, or from `observer` if not null,
// given the Moon's geometric state at `tt` (a Track's, or any other):
//   - light time: the Moon where it was at tt - tau, its position carried back
//     along its geocentric velocity (its curvature over the 1.3 s is under a
//     centimetre), against the observer at tt; the barycentric vector between
//     them is that plus the Earth's barycentric motion during tau (-V tau,
//     40 km), tau iterated to 1e-12 day;
//   - annual aberration (eraAb) with the observer's barycentric velocity: the
//     Earth's, ERFA eraEpv00, plus the observer's geocentric one; the Sun's
//     deflection of the Moon's light is under a microarcsecond and left out;
//   - IAU 2006 precession with IAU 2000B nutation (eraNut00b, eraPn06) from
//     the GCRS to the true equator and equinox of date;
//   - the phase angle from the Moon's elongation from the Sun (the Sun's
//     geometric geocentric position from eraEpv00, less the observer's), the
//     illuminated fraction, the magnitude and the semidiameter as below.
// eraEpv00 is taken at TT as TDB; its Earth is within a few km of DE405's. It
// costs 40 microseconds a call, most of this function's time: the reference
// that Ephemeris, which takes the same from the precise theory's tracks, is
// held to.
// Undefined for a geometric position at or inside the observer.
MoonPlace apparent_place_of_date(const State& geometric, double tt,
                                 const Observer* observer = nullptr);

// The same from the Earth's centre at the instant `julian_day_ut` (days, UT1
// taken as UT), the geometric state from `moon`: TT = UT + Delta T
// (astro/delta_t.h).
MoonPlace apparent_place_at_ut(Track& moon, double julian_day_ut);

// The Moon's apparent place day after day, as apparent_place_of_date forms it
// but with what it takes besides the Moon from the precise theory's chain
// (astro/precise.h, astro/precise_tracks.h) on its segments: the Earth's
// heliocentric position and velocity from VSOP87 (32 days, 18 nodes), the
// Sun's barycentric velocity (256 days, 16 nodes), which together give the
// Earth's barycentric velocity, and the IAU 2000B nutation (40 days, 32
// nodes), with the IAU 2006 precession of ERFA's eraPfw06 and the matrix of
// eraFw2m (the one eraPn06 forms). Against apparent_place_of_date with the
// same state over 1900-2100, within a microarcsecond in direction and a metre
// in distance, and 0.04" in the phase angle (the Sun's direction from VSOP87
// against eraEpv00's; the test holds 1 mas). One object
// per thread: it keeps the segments of the days it was asked; separate objects
// may be used on separate threads at once. Undefined outside
// precise::covers().
class Ephemeris {
 public:
  // truncation: of the Moon's track, radians (Track).
  explicit Ephemeris(Series series = Series::interpolated, double truncation = truncation_radians);

  // The place at the instant `julian_day_ut` (days, UT1 taken as UT) from the
  // Earth's centre, the Moon from this object's track: TT = UT + Delta T.
  MoonPlace place_at_ut(double julian_day_ut);
  // The place at `tt` (days, TT), from `observer` if not null, the Moon from
  // this object's track, or from `geometric`.
  MoonPlace place_of_date(double tt, const Observer* observer = nullptr);
  MoonPlace place_of_date(const State& geometric, double tt, const Observer* observer = nullptr);

  Track& track() { return moon_; }

 private:
  Track moon_;
  precise::detail::Track earth_;
  precise::detail::Track sun_velocity_;
  precise::detail::Track nutation_;
};

// The phase angle i, degrees 0..180, from the elongation psi (degrees, 0..180,
// the angle Sun-observer-Moon) and the distances from the observer to the Sun,
// R, and to the Moon, Delta (any one unit):
//   tan i = R sin psi / (Delta - R cos psi).
// Reference: Meeus, J., Astronomical Algorithms, 2nd ed. (1998), chapter 48,
// "Illuminated Fraction of the Moon's Disk", eq. 48.3.
double phase_angle_from_elongation(double elongation, double sun_distance, double moon_distance);

// The illuminated fraction k = (1 + cos i) / 2 of the disk at phase angle i
// (degrees). Reference: Meeus, Astronomical Algorithms, eq. 48.1.
double illuminated_fraction(double phase_angle);

// The Moon's apparent visual magnitude at phase angle i (degrees, 0..180), the
// Sun-Moon distance r (AU) and the observer-Moon distance Delta (km):
//   V = -12.73 + 0.026 |i| + 4e-9 i^4 + 5 log10(r Delta / 384400 km),
// Allen's magnitude of the full Moon at its mean distance, 1 AU from the Sun,
// with his phase law, which he gives to i = 150 degrees (beyond it the law is
// carried on: the thin crescent is fainter than it says).
// Reference: Allen, C. W., Astrophysical Quantities, 3rd ed. (1973), p. 144.
double visual_magnitude(double phase_angle, double sun_distance, double moon_distance);

// The Moon's mean radius, km: IAU Working Group on Cartographic Coordinates and
// Rotational Elements, Archinal et al. 2011, Celest. Mech. Dyn. Astr. 109, 101.
inline constexpr double radius_km = 1737.4;

// The apparent semidiameter, degrees, of the Moon at `distance_km` from the
// observer: asin(radius_km / distance). Undefined at distances below radius_km.
double semidiameter(double distance_km);

}  // namespace astro::moon

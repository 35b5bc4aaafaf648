// SPDX-License-Identifier: MIT
// The Sun's apparent geocentric place by the precise theory's series, one
// step per function through ERFA's own routines: the Earth's VSOP87 vector
// turned round, light time, annual aberration, IAU 2006/2000B
// precession-nutation. The program's Sun is the precise theory's own chain
// (astro/precise.h: SunEphemeris, and a planet's Ephemeris for a search),
// which folds these steps onto its segments; this one, kept small on
// purpose, is held against DE405 step by step. The classical theory's Sun in
// the events' record (classical_place) is the events' Sun of that theory.
#pragma once

#include <array>

#include "astro/apparent.h"
#include "astro/chebyshev.h"
#include "astro/place_track.h"
#include "astro/search.h"
#include "astro/vsop87.h"

namespace astro::sun_apparent {

using Vector = std::array<double, 3>;

// The Earth's heliocentric position at `tt` (days, TT; VSOP87's argument is
// TDB, within 2 ms of it), AU, in the ICRS axes: astro::vsop87::heliocentric(0,
// tt), libnova's VSOP87B (the mean ecliptic and equinox of J2000, turned onto
// the FK5 equinox by ln_vsop87_to_fk5), turned onto the equator by the FK5
// obliquity 23 deg 26' 21.448", the FK5 axes taken for the ICRS ones (they
// meet to 0.02"), exactly as the precise theory turns its planets.
//
// Reference:
//   Bretagnon, P., Francou, G., 1988, A&A 202, 309 (VSOP87).
//   Meeus, J., Astronomical Algorithms, 2nd ed., eq. 32.3 (to FK5) and the
//   IAU 1976 obliquity of J2000 (chapter 22).
Vector earth_heliocentric(double tt);

// The Sun's barycentric velocity at `tt` (days, TT taken as TDB), AU/day,
// BCRS axes: the Earth's barycentric less its heliocentric velocity from ERFA's
// eraEpv00 (a series fitted to DE405; the Sun moves at 9 to 16 m/s).
Vector sun_barycentric_velocity(double tt);

// Light time. The vector from the Earth's centre at `tt` to the Sun's centre
// where the light seen at `tt` left it, AU, ICRS axes, from the Earth's
// heliocentric position `earth` (AU) and the Sun's barycentric velocity
// `sun_velocity` (AU/day): the Sun is where it was a light time tau = |vector|/c
// (8.3 minutes) earlier, moved back along its barycentric velocity (its
// curvature over 8 minutes is under a millimetre): -earth - sun_velocity tau.
// The motion moves the Sun some 7 km, 0.01"; tau is the geometric distance's
// (iterating it would move the Sun by a third of a millimetre). The vector
// is the barycentric one (Sun at tt - tau less Earth at tt), which
// aberration wants.
Vector light_time_corrected(const Vector& earth, const Vector& sun_velocity);

// Annual aberration. The apparent direction (unit vector, ICRS axes) of the
// geocentric vector `geocentric` (AU) seen from the Earth moving at
// `earth_velocity` (AU/day, barycentric, BCRS axes) at `sun_distance` (AU)
// from the Sun: ERFA's eraAb, the full relativistic formula with the Sun's
// gravitational term. The Sun's own light is not deflected by the Sun (the
// observer, the deflector and the source on one line: eraLd's term vanishes),
// nor is it here.
//
// Reference:
//   ERFA eraAb; Urban, S.E., Seidelmann, P.K. (eds.), Explanatory Supplement
//   to the Astronomical Almanac, 3rd ed. (2013), section 7.2.4.
Vector aberrated(const Vector& geocentric, const Vector& earth_velocity, double sun_distance);

// The IAU 2000B nutation in longitude and obliquity at `tt` (days, TT),
// radians: ERFA's eraNut00b, as the first two components of a vector (the
// third 0), which a track can interpolate.
Vector nutation(double tt);

// Precession-nutation. The direction `gcrs` (any length, GCRS axes) referred
// to the true equator and equinox of date at `tt` (days, TT): IAU 2006
// precession with the frame bias (ERFA eraPn06) and the nutation `nutation_angles`
// (radians, in longitude and obliquity: nutation() or its interpolation).
Vector to_true_equator_of_date(const Vector& gcrs, double tt, const Vector& nutation_angles);

// The Sun's apparent visual magnitude at `distance` (AU) from the Earth:
// -26.74 + 5 log10(distance), the magnitude of the Sun at 1 AU.
//
// Reference:
//   Allen, C. W., Astrophysical Quantities, 3rd ed. (1973), the Sun's
//   apparent visual magnitude V = -26.74.
double visual_magnitude(double distance);

// The Sun's apparent place at `tt` (days, TT) from the Earth's heliocentric
// position `earth` (AU) and velocity `earth_rate` (AU/day), the Sun's
// barycentric velocity (AU/day) and the nutation angles (radians), all at
// `tt`, as the steps above take them:
//   right_ascension      hours, 0 up to 24, true equator and equinox of date
//   declination          degrees
//   phase_angle          0
//   magnitude            visual_magnitude(geocentric_distance)
//   geocentric_distance  AU, light-time corrected (Horizons' delta)
// The Earth's barycentric velocity for the aberration is its heliocentric one
// (the derivative of its VSOP87 vector) plus the Sun's barycentric velocity.
ApparentPlace apparent_place(double tt, const Vector& earth, const Vector& earth_rate,
                             const Vector& sun_velocity, const Vector& nutation_angles);

namespace detail {

// The Earth's heliocentric vector (earth_heliocentric) as a function of TT
// through Chebyshev segments of 32 days and 18 nodes on a fixed grid from
// J2000, the precise theory's own for the Earth: a segment's nodes are summed
// together (vsop87::NodeSampler), a sixth of the cost of summing each alone.
// Within 6e-10 AU of the series over 1975-2025 (0.12 mas seen from the Earth;
// a test holds 1e-9), its rate within 1e-8 AU/day. The two latest segments
// are kept.
class EarthTrack {
 public:
  EarthTrack();
  // position AU, rate AU/day, ICRS axes.
  void at(double tt, Vector& position, Vector& rate);

 private:
  const chebyshev::Segment& segment_for(double tt);

  vsop87::NodeSampler nodes_;
  std::array<chebyshev::Segment, 2> segments_{};
  std::array<bool, 2> filled_{};
  int newest_ = 0;
};

}  // namespace detail

// The Sun's apparent place day after day (one object per thread): the steps'
// inputs taken from Chebyshev tracks on fixed grids, the Earth's vector on the
// precise theory's own segments (detail::EarthTrack), the Sun's barycentric
// velocity on 1024 days of 16 nodes and the nutation on 40 days of 32 nodes
// (within a microarcsecond of eraNut00b), as the precise theory takes them.
// The Earth's velocity is the derivative of its track: with the Sun's
// barycentric velocity it is within 1.1e-8 AU/day of eraEpv00's barycentric
// velocity of the Earth over 1975-2025, 0.013 milliarcsecond of aberration.
class Ephemeris {
 public:
  Ephemeris();

  // The apparent place at `tt` (days, TT), as apparent_place().
  ApparentPlace at_tt(double tt);
  // The same at the instant `julian_day_ut` (days, UT1 taken as UT): TT =
  // UT + Delta T (astro/delta_t.h).
  ApparentPlace place(double julian_day_ut);

  // The true obliquity of the ecliptic of date at the instant `julian_day_ut`
  // (UT), radians, with its rate, radians per day: the IAU 2006 mean
  // obliquity (ERFA eraObl06) and the nutation in obliquity of the place's
  // own track, so that a search on the ecliptic of date computes the
  // nutation once for the Sun and the ecliptic.
  search::Slope obliquity_of_date(double julian_day_ut);

 private:
  detail::EarthTrack earth_;
  PlaceTrack sun_velocity_;
  PlaceTrack nutation_;
};

// The classical theory's Sun (astro/sun.h: Meeus' abridgement of Newcomb,
// referred to the equinox of date with the nutation in longitude and
// obliquity of its main term, aberration included) at `julian_day` (days,
// used unchanged, as that theory takes it), in the same record: right
// ascension and declination of its rectangular coordinates, its radius vector
// as the distance, phase angle 0 and visual_magnitude(distance).
ApparentPlace classical_place(double julian_day);

}  // namespace astro::sun_apparent

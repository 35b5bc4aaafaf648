// SPDX-License-Identifier: MIT
// The precise theory: the apparent places of the planets from the full VSOP87
// series (libnova) and the IAU 2006 reductions (ERFA), to an arcsecond.
#pragma once

#include <array>

#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/precise_tracks.h"
#include "astro/sky.h"

namespace astro::precise {

// The years whose places have a stated accuracy. VSOP87 is stated to 1 arcsecond
// over 2000 years around J2000 for Jupiter and Saturn (4000 for Mercury to Mars,
// 6000 for Uranus and Neptune; Bretagnon and Francou 1988, A&A 202, 309), which is
// 1000-3000; the Delta T polynomials cover -1999..3000. The last whole year
// within both is 2999.
inline constexpr int first_year = 1000;
inline constexpr int last_year = 2999;
// 0h UT of 1000 January 1 (Julian calendar) and of 2999 December 31 (Gregorian),
// as astro::julian_day gives them.
inline constexpr double first_julian_day = 2086307.5;
inline constexpr double last_julian_day = 2816786.5;

// Whether the day of `julian_day_ut` (days, UT) lies within first_julian_day ..
// last_julian_day + 1 (the whole last day). NaN is not covered.
bool covers(double julian_day_ut);

// The nutation at an instant, and what sidereal time takes from it.
struct Nutation {
  double in_longitude;    // radians, IAU 2000B (Delta psi)
  double in_obliquity;    // radians, IAU 2000B (Delta epsilon)
  double mean_obliquity;  // radians, IAU 2006 (epsilon_A), of date
  // The equation of the equinoxes without its complementary terms (IERS
  // Conventions 2003, 5.19: Delta psi cos epsilon_A), radians: what the
  // apparent sidereal time adds to the mean. The complementary terms (ERFA's
  // eraEect00) stay under 3 milliarcseconds, 0.2 ms of time.
  double equation_of_the_equinoxes() const;
};

// The true obliquity of the ecliptic of date at an instant, and its rate: the
// IAU 2006 mean obliquity (ERFA's eraObl06) plus the IAU 2000B nutation in
// obliquity of the nutation segments the places are computed with, what a
// search on the ecliptic of date turns the places by.
struct Obliquity {
  double value;  // radians
  double rate;   // radians per day
};

// A place with what an observer's sky is built from.
struct ApparentVector {
  ApparentPlace place;  // as Ephemeris::place gives it
  // The planet's apparent direction times its light-time distance, AU, in the
  // true equator and equinox of date. A site's topocentric place is this less
  // the site's geocentric vector in the same axes (its terrestrial vector
  // turned by the apparent sidereal time), to the diurnal aberration (under
  // 0.32") and the light time over the Earth's radius.
  std::array<double, 3> true_of_date;
  double terrestrial_time;  // days, TT of the instant (UT + Delta T)
  Nutation nutation;        // at that TT
};

// A place with what else the chain finds on its way to it, and the Sun's
// apparent direction, for what an observer looks up besides the place.
struct Sighting {
  ApparentVector apparent;  // as Ephemeris::apparent gives it
  // Towards the planet at TT - tau from the Earth at TT, unit, ICRS axes: the
  // place corrected for the light time only (Horizons' astrometric place).
  std::array<double, 3> astrometric;
  double heliocentric_distance;  // AU, the planet from the Sun at TT - tau (Horizons' r)
  double light_time;             // days, tau
  // The planet's and the Sun's apparent directions (after the deflection and
  // the aberration; the Sun's after its own light time and the aberration),
  // unit, GCRS axes, both as the observer sees them: their angle is the
  // elongation.
  std::array<double, 3> planet_direction;
  std::array<double, 3> sun_direction;
};

// The apparent place of one planet, day after day. One object per thread: it
// keeps the segments of the days it was asked and what the next segment needs;
// separate objects may be used on separate threads at once, without waiting for
// each other (what they share, the series' tables and the plans of their sums
// over a segment length, is made once and not changed after; only where
// libnova's tables cannot be taken are the calls into libnova, which keeps
// static state, serialized inside, astro/vsop87.h).
class Ephemeris {
 public:
  // planet: 1 Mercury .. 7 Neptune (astro/elements.h); undefined outside.
  explicit Ephemeris(PlanetIndex planet, Series series = Series::interpolated);

  // The place at the instant `julian_day_ut` (days, UT1 taken as UT), for the
  // true equator and equinox of date (Horizons' apparent, airless place):
  //   right_ascension      hours, 0 up to 24
  //   declination          degrees
  //   phase_angle          degrees, Sun-planet-Earth at the planet at the time
  //                        the light left it
  //   magnitude            visual, Mallama and Hilton 2018 (astro/magnitude_model.h)
  //   geocentric_distance  AU, light-time corrected (Horizons' delta)
  // The chain, one step after another (astro/precise.cpp):
  //  - TT = UT + Delta T (astro/delta_t.h);
  //  - the Earth's heliocentric position and velocity at TT and the planet's
  //    position from VSOP87 (libnova's series summed by this program,
  //    astro/vsop87.h), in the ICRS axes, through the Chebyshev segments of
  //    spacing();
  //  - the Sun's barycentric velocity, minus the planets' pull
  //    (astro/sun_velocity.h, eraPlan94), on segments of 256 days;
  //  - light time: the planet at TT - tau, the Sun moved by its velocity
  //    meanwhile, so that planet - Earth is the barycentric vector; tau to 1e-12
  //    day;
  //  - the Sun's deflection of the light (ERFA's eraLd);
  //  - the annual aberration with the Earth's barycentric velocity (eraAb);
  //  - IAU 2006 precession with IAU 2000B nutation from the GCRS to the true
  //    equator and equinox of date: the Fukushima-Williams angles of eraPfw06
  //    with the nutation added, the vector turned by eraFw2m's four rotations
  //    (the matrix eraPn06 forms); the nutation on 40-day segments of 32
  //    nodes, through its own 77 terms (astro/nutation.h, within 1
  //    microarcsecond of eraNut00b).
  // Undefined outside covers(); accurate within it.
  ApparentPlace place(double julian_day_ut);

  // The same place with its true-of-date vector, its TT and the nutation there.
  ApparentVector apparent(double julian_day_ut);

  // The same place with its astrometric direction, the planet's distance from
  // the Sun when the light left it, the light time, and the Sun's apparent
  // direction: the Sun at TT - tau_sun, moved by its barycentric velocity
  // meanwhile (|-E - V_sun tau_sun| = c tau_sun, E the Earth's heliocentric
  // position at TT), then the annual aberration as for the planet (eraAb).
  Sighting sighting(double julian_day_ut);

  // The nutation at `tt` (days, TT) from the segments this object keeps:
  // within 1 microarcsecond of eraNut00b, at the cost of a segment's
  // evaluation (and of a segment's sums, 32 nodes, once every 40 days).
  Nutation nutation(double tt);

  // The Sun's apparent place at the instant `julian_day_ut` (days, UT), as
  // SunEphemeris::place gives it, from this object's own segments of the
  // Earth, the Sun's velocity and the nutation: a search that wants the
  // planet and the Sun fits the Earth and the nutation once for both. The
  // Sun's velocity on the planet's segments (256 days of 16 nodes, not the
  // Sun's 512 of 32) moves its aberration by 4 microarcseconds at most.
  ApparentPlace sun_place(double julian_day_ut);

  // The true obliquity of the ecliptic of date at the instant `julian_day_ut`
  // (days, UT) from this object's nutation segments.
  Obliquity obliquity(double julian_day_ut);

  // Segments fitted so far by the planet's and the Earth's tracks.
  int planet_fits() const { return planet_.fits(); }
  int earth_fits() const { return earth_.fits(); }

 private:
  // The chain of apparent(); with `more`, also what sighting() adds.
  ApparentVector chain(double julian_day_ut, Sighting* more);

  PlanetIndex planet_index_;
  detail::Track planet_;
  detail::Track earth_;
  detail::Track sun_velocity_;
  detail::Track nutation_;
};

// The apparent place of the Sun, day after day, from the same chain as a
// planet's (Ephemeris::place): the Earth's VSOP87 series reversed (the Sun
// seen from the Earth's centre), on the Earth's track of 32 days and 18 nodes;
// light time, the Sun at its barycentric place tau earlier, moved back by its
// barycentric velocity (8 minutes of it, some 100 m); the annual aberration;
// precession and nutation to the true equator and equinox of date. The Sun's
// deflection of light does not apply to the Sun's own light: it bends the
// light of what lies behind the Sun, and eraLdsun itself falls to zero at the
// Sun's centre.
//   right_ascension      hours, 0 up to 24
//   declination          degrees
//   phase_angle          0: the Earth sees the lit side
//   magnitude            V = -26.74 + 5 log10(distance / 1 AU)
//   geocentric_distance  AU, light-time corrected
// The magnitude: the Sun's apparent visual magnitude at 1 AU, -26.74, dimmed
// by the square of the distance.
// Reference:
//   Allen, C. W., Astrophysical Quantities, 3rd ed. (1973), section 78
//   (V = -26.74 at the mean distance).
// One object per thread, as an Ephemeris. Undefined outside covers().
class SunEphemeris {
 public:
  explicit SunEphemeris(Series series = Series::interpolated);
  ApparentPlace place(double julian_day_ut);
  ApparentVector apparent(double julian_day_ut);
  // The place with what the chain finds on its way, as Ephemeris::sighting
  // gives a planet's: the astrometric place the geometric direction at the
  // light time, the heliocentric distance 0, and the Sun's apparent
  // direction for both directions, so that its elongation is 0.
  Sighting sighting(double julian_day_ut);
  // The true obliquity of the ecliptic of date at the instant `julian_day_ut`
  // (days, UT) from this object's nutation segments, as Ephemeris::obliquity.
  Obliquity obliquity(double julian_day_ut);

 private:
  detail::Track earth_;
  detail::Track sun_velocity_;
  detail::Track nutation_;
};

// The Sun's apparent visual magnitude at `distance` AU from the observer.
double sun_magnitude(double distance);

// What an observer looks up besides the place of planet 1..7, from its
// sighting:
//   astrometric place    the astrometric direction in the ICRS (hours, degrees)
//   apparent diameter    astro::apparent_diameter at the light-time distance
//   elongation           the angle of the apparent directions of the planet
//                        and the Sun (Horizons' S-O-T)
//   illuminated fraction from the phase angle (astro::illuminated_fraction)
//   ecliptic place       the apparent place on the true ecliptic and equinox
//                        of date: the true-of-date direction turned by the true
//                        obliquity (the mean obliquity of IAU 2006 plus the
//                        nutation in obliquity)
//   heliocentric distance and light time (minutes) as sighted
//   constellation        of the astrometric place (constellation_of_icrs_place)
SkyQuantities sky_quantities(const Sighting& sighted, PlanetIndex planet);

// The Sun's quantities from SunEphemeris::sighting: as sky_quantities, with
// the Sun's own disk (sun_apparent_diameter), an elongation of 0 and the
// whole disk lit.
SkyQuantities sun_sky_quantities(const Sighting& sighted);

// The segment length (days) and node count of planet 1..7's track, and of the
// Earth's track that goes with it.
struct Spacing {
  double planet_days;  // segment length
  int planet_nodes;    // 1..chebyshev::max_nodes
  double earth_days;
  int earth_nodes;
};
Spacing spacing(PlanetIndex planet);

}  // namespace astro::precise

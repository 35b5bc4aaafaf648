// SPDX-License-Identifier: MIT
// The precise theory: the apparent places of the planets from the full VSOP87
// series (libnova) and the IAU 2006 reductions (ERFA), to an arcsecond.
#pragma once

#include <array>
#include <memory>

#include "astro/apparent.h"
#include "astro/chebyshev.h"
#include "astro/elements.h"
#include "astro/vsop87.h"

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

// How the heliocentric vectors are taken from the series.
enum class Series {
  interpolated,  // Chebyshev segments through the series at nodes (the program's)
  direct,        // the series evaluated at every instant asked (the reference)
};

namespace detail {

using Vector = std::array<double, 3>;

// A vector function of TT that a Track interpolates: a body's heliocentric
// position, the Sun's barycentric velocity, the nutation angles.
class Sampler {
 public:
  virtual ~Sampler() = default;
  // The function at the count Chebyshev nodes of the segment of `length` days
  // from `start` (days, TT): values[k] at start + length (chebyshev::node(k,
  // count) + 1) / 2, k < count. A track asks with its own length and count at
  // every call.
  virtual void at_nodes(double start, double length, int count, Vector* values) = 0;
  // The function at `tt` itself: the reference the segments are held to.
  virtual Vector at(double tt) = 0;
};

// A function of TT through Chebyshev segments on a fixed grid of `length` days
// from J2000, so a day's value never depends on which days were asked before.
// The two latest segments are kept: a light-time iteration that steps back
// across a boundary does not refit.
class Track {
 public:
  // count 1..chebyshev::max_nodes; series direct asks the sampler at every
  // instant (the rate from a central difference of 0.05 day).
  Track(std::unique_ptr<Sampler> sampler, double length, int count, Series series);
  // value in the unit of the function, rate in that unit per day; rate may be null.
  void at(double tt, Vector& value, Vector* rate);
  int fits() const { return fits_; }  // segments fitted so far

 private:
  const chebyshev::Segment& segment_for(double tt);

  std::unique_ptr<Sampler> sampler_;
  double length_;  // days
  int count_;
  Series series_;
  chebyshev::Basis basis_;
  std::array<chebyshev::Segment, 2> segments_{};
  std::array<bool, 2> filled_{};
  int newest_ = 0;
  int fits_ = 0;
};

}  // namespace detail

// The apparent place of one planet, day after day. One object per thread: it
// keeps the segments of the days it was asked; separate objects may be used on
// separate threads at once, without waiting for each other (astro/vsop87.h; only
// where libnova's tables cannot be taken are the calls into libnova, which keeps
// static state, serialized inside).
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
  // The chain: TT = UT + Delta T (astro/delta_t.h); the Earth's heliocentric
  // position and velocity at TT and the planet's at TT - tau, from VSOP87
  // (libnova's series, ecliptic of J2000, FK5 equinox; summed by astro/vsop87.h)
  // turned into the ICRS axes, through the Chebyshev segments of spacing();
  // tau iterated to 1e-12 day; the Sun's motion during tau from its barycentric
  // velocity (ERFA eraEpv00, on 1024-day segments of 16 nodes: within 3e-8
  // AU/day of it, 30 microarcseconds of aberration), so the vector is the
  // barycentric one; eraLd for the Sun's deflection, eraAb for the annual
  // aberration with the Earth's barycentric velocity; IAU 2006 precession with
  // IAU 2000B nutation (eraNut00b on 40-day segments of 32 nodes, within 1
  // microarcsecond of it; the Fukushima-Williams angles of eraPfw06 with the
  // nutation added, made a matrix by eraFw2m, as eraPn06 does) from GCRS to the true equator and
  // equinox of date. Undefined outside covers(); accurate within it.
  ApparentPlace place(double julian_day_ut);

  // Segments fitted so far by the planet's and the Earth's tracks.
  int planet_fits() const { return planet_.fits(); }
  int earth_fits() const { return earth_.fits(); }

 private:
  PlanetIndex planet_index_;
  detail::Track planet_;
  detail::Track earth_;
  detail::Track inner_planets_pull_;  // on the Sun, whose barycentric velocity
  detail::Track giant_planets_pull_;  // is minus their sum
  detail::Track nutation_;
};

// The segment length (days) and node count of planet 1..7's track, and of the
// Earth's track that goes with it.
struct Spacing {
  double planet_days;
  int planet_nodes;
  double earth_days;
  int earth_nodes;
};
Spacing spacing(PlanetIndex planet);

}  // namespace astro::precise

// SPDX-License-Identifier: MIT
// The slowly varying parts of the precise theory's chain, each a function of TT
// interpolated on Chebyshev segments: the bodies' heliocentric positions, the
// Sun's barycentric velocity, the nutation angles.
#pragma once

#include <array>
#include <memory>

#include "astro/chebyshev.h"

namespace astro::precise {

// How a track gives its function.
enum class Series {
  interpolated,  // Chebyshev segments through the function at nodes (the program's)
  direct,        // the function computed at every instant asked (the reference)
};

namespace detail {

using Vector = std::array<double, 3>;

// A vector function of TT that a Track interpolates.
class Sampler {
 public:
  virtual ~Sampler() = default;
  // The function at the count Chebyshev nodes of the segment of `length` days
  // from `start` (days, TT): values[k] at start + length (chebyshev::node(k,
  // count) + 1) / 2, k < count. A track asks with its own length and count at
  // every call, for segments on its grid from J2000.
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
  // count 1..chebyshev::max_nodes; components 1..3, those the function has
  // (the others 0); series direct asks the sampler at every instant (the rate
  // from a central difference of 0.05 day).
  Track(std::unique_ptr<Sampler> sampler, double length, int count, Series series,
        int components = 3);
  // value in the unit of the function, rate in that unit per day; rate may be null.
  void at(double tt, Vector& value, Vector* rate);
  int fits() const { return fits_; }  // segments fitted so far

 private:
  const chebyshev::Segment& segment_for(double tt);

  std::unique_ptr<Sampler> sampler_;
  double length_;  // days
  int count_;
  Series series_;
  int components_;
  chebyshev::Basis basis_;
  std::array<chebyshev::Segment, 2> segments_{};
  std::array<bool, 2> filled_{};
  int newest_ = 0;
  int fits_ = 0;
};

// The heliocentric position of body 0..7 (0 the Earth) at `tt` (days, TT; the
// series' own argument is TDB, within 2 ms of TT), AU, ICRS axes: VSOP87 as
// libnova gives it (astro/vsop87.h, ecliptic of J2000, FK5 equinox) turned onto
// the equator.
Vector heliocentric(int body, double tt);

// Samplers of the chain's functions, for tracks of `length` days and `count`
// nodes:
//  - heliocentric_sampler: heliocentric(body, tt). At a segment's nodes all at
//    once, from the sums of the body's series over the segment
//    (astro/cosine_series.h); where libnova computes the places (its tables not
//    taken), libnova at each node, moved to the node's own instant.
//  - sun_velocity_sampler: the Sun's barycentric velocity, AU/day, minus the
//    planets' pull (astro/sun_velocity.h): at the nodes, the inner planets on
//    their ellipses and the giants' pull through its own 4096-day track (or
//    directly, for a direct series).
//  - nutation_sampler: the IAU 2000B nutation in longitude and obliquity,
//    radians (the third component 0): at the nodes the series of
//    astro/nutation.h summed over the segment, at an instant ERFA's eraNut00b.
// One per track: they keep what the segment last asked needs of the next.
std::unique_ptr<Sampler> heliocentric_sampler(int body, double length, int count);
std::unique_ptr<Sampler> sun_velocity_sampler(Series series);
std::unique_ptr<Sampler> nutation_sampler(double length, int count);

}  // namespace detail

}  // namespace astro::precise

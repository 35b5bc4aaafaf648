// SPDX-License-Identifier: MIT
// A body's geocentric vector as a cheap function of time: sampled from its
// theory at the nodes of Chebyshev segments and interpolated between them.
#pragma once

#include <array>
#include <functional>
#include <limits>

#include "astro/chebyshev.h"

namespace astro {

// How a track samples its source.
struct TrackSpacing {
  double segment_days;  // days, the length of a segment, positive
  int nodes;            // the source's values per segment, 2..chebyshev::max_nodes
};

// The planets' spacing: 8-day segments of 8 nodes, one evaluation of the
// theory a day. Against the precise theory's own places it keeps every planet
// within 1 milliarcsecond wherever the planet is more than 10 degrees from the
// Sun (a test holds it for Mercury, the quickest). Closer to the Sun the
// place's light deflection grows too steeply for any polynomial of a few days
// (it reaches 1.75" at the Sun's limb), and the track stays within about 1.5"
// down to a degree from the Sun's centre, which moves a rising by a tenth of
// a second. The Moon, 13 degrees a day, wants shorter segments.
inline constexpr TrackSpacing planet_track_spacing{8, 8};

// The vector of a body at an instant, in the source's own frame and unit.
using VectorSource = std::function<std::array<double, 3>(double julian_day)>;

// A source's vectors through Chebyshev segments on a fixed grid of
// segment_days from J2000, so an instant's value never depends on which
// instants were asked before. The source is only ever asked instants within
// [first, last] (the span the theory covers): a segment that would reach
// beyond them is moved inside, wholly if the span is at least a segment long.
// The two latest segments are kept: a day that straddles two needs both.
// One track per thread.
class PlaceTrack {
 public:
  PlaceTrack(VectorSource source, TrackSpacing spacing,
             double first = -std::numeric_limits<double>::infinity(),
             double last = std::numeric_limits<double>::infinity());

  // The vector at `julian_day`, and its rate per day if `rate` is not null.
  void at(double julian_day, std::array<double, 3>& value, std::array<double, 3>* rate);

  int fits() const { return fits_; }  // segments fitted so far

 private:
  const chebyshev::Segment& segment_for(double julian_day);

  VectorSource source_;
  TrackSpacing spacing_;
  chebyshev::Basis basis_;  // the polynomials at the nodes, once for the track
  double first_;
  double last_;
  std::array<chebyshev::Segment, 2> segments_{};
  std::array<bool, 2> filled_{};
  int newest_ = 0;
  int fits_ = 0;
};

}  // namespace astro

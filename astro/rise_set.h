// SPDX-License-Identifier: MIT
// Risings, transits and settings of a body over one UT day, from one site.
#pragma once

#include <array>
#include <functional>
#include <limits>

#include "astro/apparent.h"
#include "astro/observer.h"
#include "astro/place_track.h"

namespace astro {

// The airless altitude of a body's centre at its rising and setting, degrees:
// 34' below the horizon, the standard refraction there.
//
// Reference:
//   Meeus, J., Astronomical Algorithms, 2nd ed., chapter 15 (h0 = -0 deg 34'
//   for the stars and planets); U.S. Naval Observatory, Astronomical
//   Applications Department, "Rise, Set, and Twilight Definitions".
inline constexpr double standard_horizon = -34.0 / 60;

enum class HorizonEventKind { rise, transit, set };

struct HorizonEvent {
  HorizonEventKind kind;
  double julian_day;  // days, UT
  double azimuth;     // degrees, 0 up to 360 from north through east, topocentric
  double altitude;    // degrees, airless, topocentric (the horizon's for a rise or set)
};

// One UT day's events in time order. A day may hold two risings (or settings,
// or transits) when the body's day is shorter than 24 h, and none when it is
// longer or the body stays on one side of the horizon.
struct HorizonDay {
  static constexpr int capacity = 12;  // far above the six a planet can have
  std::array<HorizonEvent, capacity> events{};
  int count = 0;
  // Neither set when the day has a rising or a setting; otherwise the one that
  // says on which side of the horizon's altitude the body stays all day.
  bool up_all_day = false;
  bool down_all_day = false;
};

// The geocentric apparent place of a body at an instant `julian_day_ut` (UT):
// right ascension, declination and light-time corrected distance are used.
using PlaceFunction = std::function<ApparentPlace(double julian_day_ut)>;

// Searches the days of one body from one site. The body's geocentric vector
// is taken from its theory at the nodes of a PlaceTrack (turned there by the
// equation of the equinoxes, so that the mean sidereal time alone measures its
// hour angle) and interpolated; the rest of the chain is topocentric_place's:
// the site's parallax and diurnal aberration in the meridian frame, the
// geodetic horizon. The Earth's rotation is taken from the mean sidereal time
// at the day's two ends, along a line (it departs from one by 1e-13 radian in
// a day).
//
// The search: the day's altitude and hour angle, and the altitude's rate, are
// sampled every 4 hours, a step shorter than the half day between a body's
// upper and lower culminations. Between two samples where the altitude's rate
// keeps its sign, the altitude is monotonic and crosses the horizon's
// altitude at most once; where the rate changes sign, the culmination is
// found first (unless a cubic through the two samples, their values and
// rates, stays clear of the horizon's altitude by 0.6 degree, ten times its
// error) and each side of it is searched. Each crossing, and each upper
// transit (the topocentric hour angle crossing zero), is refined by Brent's
// method (astro/search.h) to 0.1 s. A grazing pass whose two culminations lie
// within 4 hours of each other (near the poles, when the body's declination
// moves as fast as the altitude turns) is the one case such sampling can step
// over.
//
// One object per thread (it keeps the track's and the clock's segments).
class RiseSetSearch {
 public:
  // place: the body's theory; equator: which equator its places are of;
  // [first, last]: the instants (UT) the theory may be asked.
  RiseSetSearch(const Site& site, Equator equator, PlaceFunction place,
                TrackSpacing spacing = planet_track_spacing,
                double first = -std::numeric_limits<double>::infinity(),
                double last = std::numeric_limits<double>::infinity());
  // The track's source refers to the object itself.
  RiseSetSearch(const RiseSetSearch&) = delete;
  RiseSetSearch& operator=(const RiseSetSearch&) = delete;

  // The risings, upper transits and settings within the UT day that starts at
  // `day_start` (days, UT, usually a Julian Day ending in .5) and lasts 24 h,
  // rise and set when the airless altitude of the body's centre is `horizon`
  // degrees (standard_horizon; less the semidiameter for the Sun or the Moon;
  // -6, -12 or -18 for the Sun's twilights). An event in the last 0.1 s of the
  // day may come out in either day. At the poles the transit is still the
  // hour angle's zero, counted from the site's meridian (its longitude's).
  HorizonDay day(double day_start, double horizon = standard_horizon);

  // The topocentric place at `julian_day_ut` from the interpolated track, with
  // the sidereal time along the line of the day that starts at `day_start`:
  // what the search computes its events' altitudes and azimuths from. Airless
  // and refracted altitude both, with the standard atmosphere.
  TopocentricPlace place(double day_start, double julian_day_ut);

 private:
  struct Sample {
    double t;         // days, UT
    double height;    // sin(altitude) - sin(horizon)
    double climb;     // the rate of sin(altitude), per day (the aberration left out)
    double meridian;  // cos(dec) sin(hour angle): rises through 0 at an upper transit
    double meridian_rate;  // per day (the aberration left out)
    MeridianDirection direction;
    double distance;  // AU, from the site
  };
  Sample sample(double t);
  void begin_day(double day_start);

  SiteGeometry site_;
  SiderealClock clock_;
  PlaceFunction theory_;
  PlaceTrack track_;
  // The day being searched.
  double day_start_ = std::numeric_limits<double>::quiet_NaN();
  double sidereal_start_ = 0;  // radians, local mean sidereal time at day_start_
  double sidereal_rate_ = 0;   // radians per day
  double horizon_sine_ = 0;
  // The last samples computed: a root search's answer is one of them.
  std::array<Sample, 2> recent_{};
  int newest_ = 0;
};

}  // namespace astro

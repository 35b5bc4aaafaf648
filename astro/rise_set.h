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

// A rising, a transit, a setting; and for the Sun the twilights: its centre
// at -6, -12 and -18 degrees (airless) in the morning (dawn) and the evening
// (dusk), the civil, nautical and astronomical twilights.
// Reference: U.S. Naval Observatory, Astronomical Applications Department,
// "Rise, Set, and Twilight Definitions".
enum class HorizonEventKind {
  rise,
  transit,
  set,
  civil_dawn,
  nautical_dawn,
  astronomical_dawn,
  civil_dusk,
  nautical_dusk,
  astronomical_dusk,
};

// The Sun's centre at each twilight's start or end, degrees, airless.
inline constexpr double civil_twilight = -6;
inline constexpr double nautical_twilight = -12;
inline constexpr double astronomical_twilight = -18;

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
  // Far above the six a planet can have, and the Sun's nine with its twilights.
  static constexpr int capacity = 16;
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

// A body's theory, as the search asks it.
struct PlaceSource {
  PlaceFunction place;
  Equator equator = Equator::true_of_date;  // which equator its places are of
  // The instants (days, UT) it may be asked.
  double first = -std::numeric_limits<double>::infinity();
  double last = std::numeric_limits<double>::infinity();
  // The equation of the equinoxes (radians) at an instant (UT), where the
  // theory has it at hand from its own nutation; left empty, the search's
  // SiderealClock computes it (half an evaluation of the nutation a day).
  // Not asked for the mean equator.
  std::function<double(double julian_day_ut)> equation_of_the_equinoxes;
};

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
// found first (by Brent's method, unless a cubic through the two samples,
// their values and rates, stays clear of the horizon's altitude by 0.6
// degree, three times its error) and each side of it is searched. Each
// crossing, and each upper transit (the topocentric hour angle crossing
// zero), is refined to 0.1 s by Newton's steps within the bracket from the
// root of that cubic (astro/search.h): about 13 evaluations a day in all.
// A grazing pass whose two culminations lie
// within 4 hours of each other (near the poles, when the body's declination
// moves as fast as the altitude turns) is the one case such sampling can step
// over.
//
// One object per thread (it keeps the track's and the clock's segments).
class RiseSetSearch {
 public:
  RiseSetSearch(const Site& site, PlaceSource source, TrackSpacing spacing = planet_track_spacing);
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
    double t;              // days, UT
    double height;         // sin(altitude) - sin(horizon)
    double climb;          // the rate of sin(altitude), per day (the aberration left out)
    double meridian;       // cos(dec) sin(hour angle): rises through 0 at an upper transit
    double meridian_rate;  // per day (the aberration left out)
    MeridianDirection direction;
    double distance;  // AU, from the site
  };
  Sample sample(double t);
  void begin_day(double day_start);

  double equation_of_the_equinoxes(double julian_day_ut);

  SiteGeometry site_;
  SiderealClock clock_;
  PlaceSource source_;
  PlaceTrack track_;
  // The day being searched.
  double day_start_ = std::numeric_limits<double>::quiet_NaN();
  double sidereal_start_ = 0;  // radians, local mean sidereal time at day_start_
  double sidereal_end_ = 0;    // radians, the same 24 h later
  double sidereal_rate_ = 0;   // radians per day
  double horizon_sine_ = 0;
  // The last samples computed: a root search's answer is one of them.
  std::array<Sample, 2> recent_{};
  int newest_ = 0;
};

}  // namespace astro

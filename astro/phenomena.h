// SPDX-License-Identifier: MIT
// The events of a span: a planet's conjunctions, oppositions, greatest
// elongations, stations and closest approaches; the Moon's phases, perigees
// and apogees; the Sun's equinoxes and solstices. Each is a search on smooth
// functions of time built from the apparent places of date of the body and
// of the Sun, whatever theory gives them.
#pragma once

#include <array>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/observer.h"
#include "astro/place_track.h"
#include "astro/search.h"

namespace astro::phenomena {

enum class EventKind {
  conjunction,               // Mars to Neptune: longitude of the planet less the Sun's at 0
  inferior_conjunction,      // Mercury, Venus: at 0, the planet nearer than the Sun
  superior_conjunction,      // Mercury, Venus: at 0, the planet beyond the Sun
  opposition,                // Mars to Neptune: at 180 degrees
  greatest_elongation_east,  // Mercury, Venus: the largest angle from the Sun, east of it
  greatest_elongation_west,  // the same west of the Sun (a morning star)
  station_retrograde,        // the planet's longitude stationary, turning to decrease
  station_direct,            // stationary, turning to increase again
  closest_approach,          // the least distance from the Earth's centre
  new_moon,                  // the Moon's longitude less the Sun's at 0
  first_quarter,             // at 90 degrees
  full_moon,                 // at 180 degrees
  last_quarter,              // at 270 degrees
  perigee,                   // the Moon's least distance from the Earth's centre
  apogee,                    // its greatest
  march_equinox,             // the Sun's apparent longitude at 0
  june_solstice,             // at 90 degrees
  september_equinox,         // at 180 degrees
  december_solstice,         // at 270 degrees
};

// The event's name as scripts read it: "conjunction", "inferior_conjunction",
// ..., "december_solstice", the enumerator's own spelling.
std::string_view event_name(EventKind kind);

// One event, with the body's place at its instant (by the direct theory, not
// the search's interpolation).
struct Event {
  EventKind kind;
  double julian_day;  // days, UT
  double elongation;  // degrees, 0..180, the apparent angle of the body's centre
                      // from the Sun's (0 for the Sun's own events)
  double longitude;   // degrees, 0 up to 360, the body's apparent ecliptic longitude
                      // of date
  double distance;    // AU, the light-time corrected distance from the Earth's centre
  double magnitude;   // the theory's apparent visual magnitude of the body
};

// The geocentric apparent place of a body at an instant `julian_day_ut` (UT)
// for the equator and equinox of date: right ascension, declination,
// light-time corrected distance and magnitude are used.
using PlaceFunction = std::function<ApparentPlace(double julian_day_ut)>;

// The obliquity of the ecliptic of date at the instant `julian_day_ut` (days,
// UT; TT = UT + Delta T, astro/delta_t.h), radians: the IAU 2006 mean
// obliquity (ERFA eraObl06), plus the IAU 2000B nutation in obliquity (ERFA
// eraNut00b) for the true equator of date. The classical theory's places are
// of the mean equator of date, without nutation, so their ecliptic is the
// mean one: Equator::mean_of_date takes the mean obliquity alone.
//
// Reference:
//   Hilton, J.L. et al., 2006, Celest. Mech. Dyn. Astr. 94, 351 (IAU 2006
//   obliquity); McCarthy, D.D., Luzum, B.J., 2003, Celest. Mech. Dyn. Astr.
//   85, 37 (IAU 2000B nutation).
double obliquity_of_date(double julian_day_ut, Equator equator);

// The ecliptic rectangular coordinates of date, AU, of an equatorial place
// (right ascension, declination, distance) of the equator whose ecliptic is
// inclined to it by `obliquity` (radians): x towards the equinox, z towards
// the ecliptic's north pole. A turn about the equinox by the obliquity.
std::array<double, 3> ecliptic_vector(const ApparentPlace& place, double obliquity);

// What a search may ask of its theories, and how it interpolates them.
struct SearchSetup {
  explicit SearchSetup(Equator of) : equator(of) {}

  Equator equator;  // which equator the places are of (and so which obliquity)
  // The instants (UT) the place functions may be asked: the theory's span.
  double theory_first = -std::numeric_limits<double>::infinity();
  double theory_last = std::numeric_limits<double>::infinity();
  TrackSpacing sun_spacing = {16, 12};  // the Sun's track
  // The obliquity of date (radians) and its rate (radians per day) at an
  // instant (UT), where the caller has it already (the precise theory's
  // nutation: precise::Ephemeris::obliquity, the planet's own); empty, the search
  // takes obliquity_of_date on a track of its own (40-day segments of 24
  // nodes, within 0.5 mas).
  std::function<search::Slope(double julian_day_ut)> obliquity;
};

// The Moon's track: 32-day segments of 32 nodes, a place a day, as the
// Moon's own geometric track (astro/moon.h) is fitted: against a track of
// 2-day segments it moves no perigee or apogee of 2000-2009 by more than
// 0.02 s.
inline constexpr TrackSpacing moon_track_spacing{32, 32};

// The track a planet's search interpolates its places on: 16-day segments of
// 12 nodes, three places in four days. Against a track four times as dense
// it moves no event of 2000-2029 by more than 15 s (Neptune's stations, the
// flattest), most by under a second; the conjunctions and oppositions not at
// all, being refined on the theories themselves.
inline constexpr TrackSpacing planet_search_spacing{16, 12};

// One planet of a search, and its theory.
struct PlanetPlaces {
  PlanetIndex planet;  // 1..7
  PlaceFunction place;
};

// The events of planet 1..7 (Mercury .. Neptune) whose instants lie within
// [first, last] (days, UT), in time order, from the planet's and the Sun's
// apparent places of date:
//   Mercury, Venus: inferior_conjunction, superior_conjunction,
//     greatest_elongation_east, greatest_elongation_west, station_retrograde,
//     station_direct, closest_approach;
//   Mars .. Neptune: conjunction, opposition, station_retrograde,
//     station_direct, closest_approach.
// The conjunctions and the opposition are in ecliptic longitude of date (the
// apparent equatorial places turned by obliquity_of_date); an inferior
// conjunction is one where the planet is nearer than the Sun. The greatest
// elongations are the maxima of the apparent angle between the centres (in
// space, not in longitude), east when the planet's longitude exceeds the
// Sun's. A station is the planet's apparent longitude of date stationary.
//
// The search. The planet's and the Sun's apparent places are taken from the
// theories at the nodes of Chebyshev segments (astro/place_track.h;
// planet_search_spacing, setup.sun_spacing) as equatorial vectors of date,
// interpolated with their rates and turned onto the ecliptic of date by the
// obliquity at each instant (with the turn's own rate), from which follow
// the difference of longitudes, the planet's rate in longitude, the rate of
// the cosine of the elongation and the rate of the distance. These are
// sampled once a day from `first` to `last`. Each event is where one of them
// changes sign (the difference of longitudes where it passes 0 or 180
// degrees), found in the day of the sign change and refined there: a
// crossing of longitudes by Newton's steps with the interpolated rate,
// safeguarded (astro/search.h), to 0.1 s on the interpolation, then by
// Newton's steps on the theories themselves until a step is under 0.1 s; a
// station, a greatest elongation or a closest approach as the root of its
// rate by Brent's method to 1 s.
//
// Why a day cannot miss one: a sign change is missed only where two roots of
// one function fall within one day. The quickest any root of these functions
// recurs is Mercury's (over 1000-2999): its stations come 19.7 days apart or
// more (its retrograde arc), its greatest elongations 15 days or more from
// the least elongation near the inferior conjunction (the other root of the
// elongation's rate), its conjunctions 42 days apart or more; the difference
// of longitudes moves at most 3 degrees a day, so a day's step cannot take
// it across both 0 and 180. The Earth's monthly wobble about the Earth-Moon
// barycentre (4.6e-5 AU) moves a planet's longitude by at most 19" (Mars at
// its closest), at a rate of 4"/day whose own change, 1"/day^2 (0.02" for
// Neptune), stays far below the curvature of the longitude at a station
// (70"/day^2 for Mars, 1.3" for Neptune, the flattest): no station is
// doubled by it. A test over
// 1000-2999 holds every planet's events to one each per synodic period, in
// their order.
std::vector<Event> planet_events(PlanetIndex planet, const PlaceFunction& planet_place,
                                 const PlaceFunction& sun_place, const SearchSetup& setup,
                                 double first, double last);

// The events of several planets over one span, in one pass: the Sun's track
// and the obliquity, the same for all, are computed once. Element i holds
// planets[i]'s events, as planet_events gives them.
std::vector<std::vector<Event>> planets_events(std::span<const PlanetPlaces> planets,
                                               const PlaceFunction& sun_place,
                                               const SearchSetup& setup, double first, double last);

// The Moon's events within [first, last] (days, UT), in time order: new_moon,
// first_quarter, full_moon, last_quarter (the Moon's apparent ecliptic
// longitude of date less the Sun's at 0, 90, 180, 270 degrees), perigee and
// apogee (the extrema of its light-time corrected distance from the Earth's
// centre). Sampled once a day on the tracks (the Moon's on moon_track_spacing):
// the difference of longitudes moves 10 to 15 degrees a day, so each quarter is crossed once in a
// sample's day; perigee and apogee come 12 days apart or more. Refined as planet_events refines.
std::vector<Event> moon_events(const PlaceFunction& moon_place, const PlaceFunction& sun_place,
                               const SearchSetup& setup, double first, double last);

// The Sun's equinoxes and solstices within [first, last] (days, UT), in time
// order: its apparent ecliptic longitude of date at 0, 90, 180, 270 degrees,
// sampled once a day (it moves a degree a day) and refined as above.
std::vector<Event> sun_events(const PlaceFunction& sun_place, const SearchSetup& setup,
                              double first, double last);

}  // namespace astro::phenomena

// SPDX-License-Identifier: MIT
// What an observer looks up besides a planet's place: the size of its disk,
// how much of it is lit, how far it stands from the Sun on the sky, its
// ecliptic place, its distance from the Sun, and the constellation it is in.
#pragma once

#include <array>
#include <limits>
#include <string_view>

#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/sun.h"

namespace astro {

// One instant's quantities, as a theory gives them. A theory that has no such
// quantity (the classical theory takes no light time, so it has no astrometric
// place and no light time) leaves it NaN.
struct SkyQuantities {
  double astrometric_right_ascension = std::numeric_limits<double>::quiet_NaN();  // hours, ICRS
  double astrometric_declination = std::numeric_limits<double>::quiet_NaN();      // degrees, ICRS
  double apparent_diameter = 0;      // arcseconds, the equatorial diameter seen from the Earth
  double elongation = 0;             // degrees, 0..180, the planet's angle from the Sun
  double illuminated_fraction = 0;   // of the disk, 0..1
  double ecliptic_longitude = 0;     // degrees, 0 up to 360, ecliptic and equinox of date
  double ecliptic_latitude = 0;      // degrees
  double heliocentric_distance = 0;  // AU, the planet from the Sun
  double light_time = std::numeric_limits<double>::quiet_NaN();  // minutes
  std::string_view constellation;  // the IAU's three letters, static storage
};

// The equatorial radius of planet 1..7, km, as the IAU Working Group on
// Cartographic Coordinates and Rotational Elements gives it and JPL's Horizons
// uses for its angular diameter: Mercury 2440.53, Venus 6051.8, Mars
// 3396.19, Jupiter 71492, Saturn 60268, Uranus 25559, Neptune 24764
// (Jupiter to Neptune at the one-bar level). 0 outside 1..7.
//
// Reference:
//   Archinal, B. A. et al. (2018), "Report of the IAU Working Group on
//   Cartographic Coordinates and Rotational Elements: 2015", Celest. Mech.
//   Dyn. Astr. 130, 22, table 1 (Mercury 2440.53; the others as in the 2009
//   report, Archinal et al. 2011, Celest. Mech. Dyn. Astr. 109, 101).
double equatorial_radius(PlanetIndex planet);

// The angle, arcseconds, that the equatorial diameter of planet 1..7 takes on
// the sky at `distance` AU (the light-time distance): 2 asin(R / distance),
// R of equatorial_radius, the astronomical unit of IAU 2012 (149597870.7 km).
double apparent_diameter(PlanetIndex planet, double distance);

// The angle, arcseconds, that the Sun's disk takes on the sky at `distance`
// AU: twice its semidiameter at 1 AU, 959.63" (Auwers's, the Astronomical
// Almanac's), over the distance, as the Sun's rising and setting take it.
double sun_apparent_diameter(double distance);

// The illuminated fraction of the disk, 0..1, for the phase angle
// `phase_angle` (degrees, Sun-planet-Earth): (1 + cos i) / 2.
//
// Reference:
//   Meeus, J., Astronomical Algorithms, chapter "Illuminated Fraction of the
//   Disk and Magnitude of a Planet", formula 41.1.
double illuminated_fraction(double phase_angle);

// The angle between the directions `a` and `b` (any lengths, not zero),
// degrees 0..180: atan2(|a x b|, a . b), which keeps its precision near 0 and
// 180 where the arccosine of the dot product loses it.
double separation(const std::array<double, 3>& a, const std::array<double, 3>& b);

// An ecliptic place.
struct EclipticPlace {
  double longitude;  // degrees, 0 up to 360
  double latitude;   // degrees
};

// The ecliptic place of the direction `equatorial` (any length, not zero),
// given on an equator whose ecliptic is inclined to it by `obliquity`
// (radians): the rotation by the obliquity about the equinox's direction.
//
// Reference:
//   Meeus, J., Astronomical Algorithms, chapter "Transformation of
//   Coordinates", formulae 13.1 and 13.2.
EclipticPlace ecliptic_place(const std::array<double, 3>& equatorial, double obliquity);

// The classical theory's quantities at the instant `julian_day` (days, UT), for
// its place `place` of planet 1..7 and the Sun's geocentric place `sun` at that
// instant, as astro::apparent_place takes them: all geometric, at the instant
// itself (the theory takes no light time and no aberration), on its mean
// equator and equinox of date:
//   - the heliocentric distance of the planet at the instant;
//   - the elongation between its place and the Sun's;
//   - the ecliptic place on its own ecliptic of date, by the obliquity
//     apparent_place refers its equator to;
//   - the constellation of its place as a mean place of date
//     (constellation_of_mean_place_of_date);
//   - no astrometric place and no light time: NaN.
SkyQuantities classical_sky(const ApparentPlace& place, const SunPlace& sun, double julian_day,
                            PlanetIndex planet);

// The classical theory's quantities for the Sun's own place `place` (its
// solar series: right ascension and declination of the equator of date, the
// radius vector as distance) at `julian_day` (days, UT), its equator inclined
// to the ecliptic by `obliquity` (degrees, the series' own, with its term of
// the nutation): its disk (sun_apparent_diameter), an elongation and a
// heliocentric distance of 0, the whole disk lit, the ecliptic place on the
// series' own ecliptic (so the latitude is 0 to rounding), and the
// constellation as classical_sky takes a planet's; no astrometric place and no
// light time.
SkyQuantities classical_sun_sky(const ApparentPlace& place, double obliquity, double julian_day);

}  // namespace astro

// The Sun's geocentric place from a low-precision theory referred to 1900.
#pragma once

namespace astro {

// The Sun's geocentric equatorial rectangular coordinates, of date, pointing from
// the centre of the Earth to the Sun's apparent direction.
struct SunPlace {
  double x;  // AU, towards the equinox of date (right ascension 0 h)
  double y;  // AU, towards right ascension 6 h on the equator of date
  double z;  // AU, towards the north celestial pole
};

// The theory's intermediate results for one instant, for callers that need more
// than the coordinates (tests, accuracy tools). Angles are not reduced to 0..360.
struct SolarTheory {
  double apparent_longitude;  // degrees, lambda after the perturbations
  double radius_vector;       // AU, R after the perturbations
  double obliquity;           // degrees, with the nutation term
  double right_ascension;     // radians, 0 up to 2 pi
  double declination;         // radians
  SunPlace place;             // AU
};

// The whole theory for a Julian Day (days, used unchanged; no time-scale
// correction). Defined for every Julian Day.
SolarTheory solar_theory(double julian_day);

// The Sun's geocentric place for a Julian Day: solar_theory(julian_day).place.
SunPlace solar_position(double julian_day);

}  // namespace astro

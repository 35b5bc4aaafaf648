// SPDX-License-Identifier: MIT
// Visual magnitudes of the planets by the photometric model of the Astronomical
// Almanac.
#pragma once

#include "astro/elements.h"

namespace astro {

// What the model needs of one sight of a planet.
struct Illumination {
  double sun_distance;    // r, AU, Sun to planet
  double earth_distance;  // Delta, AU, Earth to planet
  double phase_angle;     // degrees, 0..180, Sun-planet-Earth at the planet
  double sun_latitude;    // degrees, planetocentric latitude of the sub-solar point
                          // on the planet's equator (Saturn, Uranus; else unused)
  double earth_latitude;  // degrees, the same for the sub-Earth point
  double year;            // decimal year of the sight (Neptune's secular change)
};

// Apparent visual (V) magnitude of planet 1..7 (Mercury..Neptune).
// Mercury, Venus, Jupiter, Uranus, Neptune: 5 log10(r Delta) plus the published
// polynomial of the phase angle (Mercury's valid to 170 degrees, Venus in two
// pieces meeting at 163.7 degrees). Mars: its two pieces at 50 degrees, without the
// tables of the rotational and seasonal corrections (up to 0.08 mag). Jupiter: the
// geocentric piece to 12 degrees, the logarithmic one beyond. Saturn: globe and
// rings together (the authors' equation 10, for phase angles to 6.5 degrees and an
// effective ring tilt to 27 degrees, which covers every sight from the Earth),
// the tilt being the square root of the product of the Sun's and the Earth's
// saturnicentric latitudes, zero when they differ in sign. Uranus: its
// sub-latitude term from the mean of the absolute planetographic latitudes
// (flattening 0.0229), the phase term only beyond 3.1 degrees. Neptune: the
// magnitude at unit distance brightening linearly from -6.89 (1980) to -7.00
// (2000) and constant outside, its phase term only beyond 1.9 degrees and from
// 2000 on, as published. Outside 1..7: 5 log10(r Delta).
// Reference: A. Mallama and J. L. Hilton, "Computing apparent planetary
// magnitudes for The Astronomical Almanac", Astronomy and Computing 25, 10-24
// (2018), equations 1-17.
double visual_magnitude(PlanetIndex planet, const Illumination& sight);

}  // namespace astro

// SPDX-License-Identifier: MIT
// The constellation a direction lies in: the IAU's boundaries of 1930, in the
// arrangement N. G. Roman made of them for finding a constellation from a
// position.
#pragma once

#include <span>
#include <string_view>

namespace astro {

// A direction on the sky in equatorial coordinates. Which equator and equinox
// is said by each routine that takes or gives one.
struct EquatorialPlace {
  double right_ascension;  // hours
  double declination;      // degrees
};

// One line of Roman's table: the southern edge of a piece of a constellation,
// an arc of the parallel dec_lower from ra_lower to ra_upper, on the mean
// equator and equinox of B1875.0 on which the boundaries were drawn. The
// figures are those published, to the four decimals published.
struct ConstellationBoundary {
  double ra_lower;       // hours, B1875.0
  double ra_upper;       // hours, B1875.0
  double dec_lower;      // degrees, B1875.0
  char abbreviation[4];  // the IAU's three letters ("UMi"), NUL-terminated
};

// Roman's 357 lines, in her order: by lower declination from the north pole to
// the south pole (so the first line at or below a place's declination whose
// right ascensions hold it is the place's constellation).
//
// Reference:
//   Roman, N. G. (1987), "Identification of a Constellation from a Position",
//   PASP 99, 695; the table as CDS distributes it, catalogue VI/42, file
//   data.dat (lower RA, upper RA, lower Dec, abbreviation). The boundaries are
//   those of Delporte, E. (1930), "Delimitation scientifique des
//   constellations", IAU, Cambridge University Press.
std::span<const ConstellationBoundary> constellation_boundaries();

// The constellation holding the direction `b1875`, a place on the mean equator
// and equinox of B1875.0 (right ascension hours, any value: it is taken modulo
// 24, so 24 h is 0 h and -1 h is 23 h; declination degrees, -90 to +90).
// Returns the IAU's three-letter abbreviation ("Ori"), a view of static
// storage; an empty view when the declination lies beyond +-90 degrees or
// either coordinate is not a finite number.
//
// A place exactly on a boundary belongs, as in Roman's search, to the
// constellation whose line holds it with a lower limit: a line holds right
// ascensions ra_lower <= ra < ra_upper and declinations dec >= dec_lower.
// On a parallel that divides two constellations a place is in the northern one
// (the parallel is that one's southern edge); on a meridian that divides two,
// in the eastern one (the one at the larger right ascension). The poles: +90
// is in Ursa Minor, -90 in Octans, at every right ascension.
//
// The figures are rounded to 0.0001 h in right ascension (5.4" times cos dec
// on the sky) and 0.0001 deg in declination (0.36"): for a place closer to a
// boundary than that, the table, not the sky, decides.
//
// Reference:
//   Roman (1987), as for constellation_boundaries().
std::string_view constellation_of_b1875_place(EquatorialPlace b1875);

// The place on the mean equator and equinox of B1875.0 of the direction
// `icrs`, given in the ICRS (right ascension hours, declination degrees; a
// catalogue's mean place of J2000.0 is the same to 0.1", well below the
// table's figures). Right ascension 0 up to 24 h, declination degrees.
//
// The boundaries are lines of the mean equator and equinox of B1875.0, so no
// nutation enters. The rotation is ERFA's IAU 2006 precession with the ICRS
// frame bias (eraPmat06) at B1875.0 (eraEpb2jd: Besselian epoch 1875.0, JD
// 2405889.25855 TT), the precession the rest of astro/ uses for the places it
// gives. The boundaries were drawn on the older FK4 system, whose own B1875.0
// place (Newcomb's precession, with the E-terms of aberration; ERFA has no
// Newcomb precession) differs from this one by 0.5" to 1.3" at most, as the
// FK4 epoch is taken from 1875 to 2100 (astropy's FK4 over 405 places, which
// tools/accuracy/constellation_reference.py prints): the size of the table's
// own rounding, so only a place within about an arcsecond of a boundary can
// fall on the other side of it for one treatment than for the other.
//
// Reference:
//   Capitaine, N., Wallace, P. T., Chapront, J. (2003), A&A 412, 567
//   (IAU 2006 precession); Lieske, J. H. (1979), A&A 73, 282 (Besselian epoch).
EquatorialPlace b1875_place_from_icrs(EquatorialPlace icrs);

// The place on the mean equator and equinox of B1875.0 of a direction given on
// the mean equator and equinox of the date `julian_day_tt` (days, TT): back to
// the ICRS through the transpose of eraPmat06 at that date, then as
// b1875_place_from_icrs. A place on the true equator of date (nutation
// included, as an apparent place is) is up to 20" off if given here.
EquatorialPlace b1875_place_from_mean_of_date(EquatorialPlace mean_of_date, double julian_day_tt);

// constellation_of_b1875_place(b1875_place_from_icrs(icrs)), with the same
// empty view for a declination beyond +-90 or a coordinate that is not finite.
std::string_view constellation_of_icrs_place(EquatorialPlace icrs);

// constellation_of_b1875_place(b1875_place_from_mean_of_date(...)), with the
// same empty view, and an empty view for a date that is not finite.
std::string_view constellation_of_mean_place_of_date(EquatorialPlace mean_of_date,
                                                     double julian_day_tt);

}  // namespace astro

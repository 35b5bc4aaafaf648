// SPDX-License-Identifier: MIT
// An observer on the Earth: the site, the Earth's rotation under it, and a
// geocentric place seen from it (topocentric place, hour angle, altitude and
// azimuth, refraction).
#pragma once

#include <array>

#include "astro/apparent.h"
#include "astro/chebyshev.h"

namespace astro {

// A place on the Earth.
struct Site {
  double latitude = 0;   // degrees, geodetic (WGS84), north positive, -90..+90
  double longitude = 0;  // degrees, east positive, -180..+180
  double height = 0;     // metres above the WGS84 ellipsoid
};

// The air at the site, for the refraction only.
struct Atmosphere {
  double pressure = 1010;   // hPa; 0 takes the refraction out
  double temperature = 10;  // degrees Celsius
};

// Which equator and equinox of date a geocentric place is referred to, and so
// which sidereal time measures its hour angle:
//   true_of_date  the precise theory's (nutation included): apparent sidereal
//                 time, the mean one plus the equation of the equinoxes;
//   mean_of_date  the classical theory's (no nutation): mean sidereal time.
//                 With the nutation left out of both the place and the clock,
//                 the hour angle misses only the nutation's part that is not
//                 a turn about the pole, (d_eps cos ra - d_psi sin(eps) sin ra)
//                 tan(dec), up to about 17" tan(dec); the declination is the
//                 mean one, within 17" of the true. Both lie far below the
//                 classical theory's own arcminutes.
enum class Equator { true_of_date, mean_of_date };

// The site's geocentric position in the Earth's own frame (ITRS, polar motion
// taken as zero), metres: x towards longitude 0 on the equator, y towards 90
// degrees east, z towards the north pole. The latitude is expected within
// -90..+90 (beyond, the formulas run on to a point on the other side).
//
// Reference:
//   ERFA eraGd2gc with the WGS84 ellipsoid (a = 6378137 m, f = 1/298.257223563;
//   NIMA TR8350.2, 3rd ed., 2000).
std::array<double, 3> terrestrial_position(const Site& site);

// What the reductions keep of a site: its position about the Earth's axis and
// the two angles of its horizon.
struct SiteGeometry {
  double axis_distance;  // AU, from the Earth's axis
  double axial_height;   // AU, along the axis, north positive (above the equator)
  double longitude;      // radians, east positive
  double sin_latitude;   // of the geodetic latitude, the horizon's tilt
  double cos_latitude;
};
SiteGeometry site_geometry(const Site& site);

// The Earth's rotation rate, radians per day of UT1: the rate of the Earth
// rotation angle (eraEra00), 2 pi times 1.00273781191135448.
//
// Reference:
//   Capitaine, N., Guinot, B. and McCarthy, D.D., 2000, A&A 355, 398; IERS
//   Conventions (2010), eq. 5.15. The same constant as ERFA's eraPvtob.
inline constexpr double earth_rotation_rate = 2 * 3.141592653589793238462643 * 1.00273781191135448;

// A position and velocity, AU and AU per day.
struct PositionVelocity {
  std::array<double, 3> position;
  std::array<double, 3> velocity;
};

// The site's geocentric position and velocity (the Earth's rotation, polar
// motion zero) in the frame of the equator of date whose Greenwich sidereal
// angle is `sidereal_time` (radians): with the apparent sidereal time, the true
// equator and equinox of date; with the Earth rotation angle, the CIRS.
//
// Reference:
//   ERFA eraPvtob (with xp = yp = sp = 0), which computes the same vectors in
//   metres and metres per second.
PositionVelocity site_position_velocity(const SiteGeometry& site, double sidereal_time);

// The sidereal time of an instant, split into its two parts.
struct SiderealTime {
  double mean;                       // radians, 0 up to 2 pi: Greenwich mean sidereal time
  double equation_of_the_equinoxes;  // radians: apparent minus mean; 0 for the mean equator
};

// Greenwich mean sidereal time, radians 0 up to 2 pi, at `julian_day_ut` (UT1
// taken as UT), its TT part from astro/delta_t.h.
//
// Reference:
//   ERFA eraGmst06: the Earth rotation angle plus the accumulated precession in
//   right ascension, IAU 2006 (Capitaine, Wallace and Chapront 2005, A&A 432,
//   355, eq. 42).
double mean_sidereal_time(double julian_day_ut);

// The equation of the equinoxes, radians, at the instant `julian_day_tt` (TT),
// evaluated in full, for the frame of the precise theory's places: ERFA's
// apparent sidereal time for the IAU 2006 precession and IAU 2000B nutation
// (eraGst06 with eraPn06's matrix and eraNut00b's angles: the Earth rotation
// angle less the equation of the origins) less the mean sidereal time
// (eraGmst06). Near J2000 it is the classical series, the nutation in
// longitude times the cosine of the mean obliquity plus the complementary
// terms (eraEe00); the years 1000 and 3000 take it 7 and 12 mas from that.
//
// Reference:
//   Capitaine, N., Wallace, P.T. and McCarthy, D.D., 2003, "Expressions to
//   implement the IAU 2000 definition of UT1", A&A 406, 1135; Capitaine, N.
//   and Wallace, P.T., 2006, A&A 450, 855 (the IAU 2006 equation of the
//   origins); McCarthy, D.D. and Luzum, B.J., 2003, Cel. Mech. Dyn. Astr. 85,
//   37 (IAU 2000B).
double equation_of_the_equinoxes(double julian_day_tt);

// Sidereal time at any instant, cheaply. The mean part is computed at each
// instant (eraGmst06). The equation of the equinoxes is taken from Chebyshev
// segments of 64 days with 32 nodes on a fixed grid from J2000 (so an instant's
// value never depends on which came before): at its nodes the nutation in
// longitude times the cosine of the mean obliquity, and the rest of
// equation_of_the_equinoxes (a few tenths of a milliarcsecond's change over a
// segment) along the line between its values at the segment's ends. Within 4
// milliarcseconds of equation_of_the_equinoxes (a test holds it), for half an
// evaluation of the nutation a day. The two latest segments are kept. One
// clock per thread.
class SiderealClock {
 public:
  explicit SiderealClock(Equator equator);

  // At `julian_day_ut` (days, UT1 taken as UT).
  SiderealTime at(double julian_day_ut);

  // The equation of the equinoxes alone, radians: 0 for the mean equator.
  double equation_of_the_equinoxes_at(double julian_day_ut);

  Equator equator() const { return equator_; }

 private:
  const chebyshev::Segment& segment_for(double julian_day_ut);

  Equator equator_;
  std::array<chebyshev::Segment, 2> segments_{};
  std::array<bool, 2> filled_{};
  int newest_ = 0;
};

// The refraction, degrees, that lifts a body at the airless altitude
// `altitude` (degrees): Saemundsson's formula, which takes the true altitude h
// and gives R = 1.02' / tan(h + 10.3/(h + 5.11)) at 1010 hPa and 10 degrees C,
// with Meeus's 0.0019279' added so that R is 0 at the zenith, scaled by
// (P / 1010) (283 / (273 + T)). It gives 29.0' at h = 0 and lifts a body of
// airless altitude -0.574 degrees onto the apparent horizon (the 34' of the
// risings and settings). Below an airless altitude of -1 degree, where the
// formula stops meaning anything, the refraction at -1 degree is kept (38.8'
// in the standard air), so that the refracted altitude stays continuous and
// rising. A temperature at or below -273 degrees C gives NaN.
//
// Reference:
//   Saemundsson, T., 1986, Sky and Telescope 72, 70; Meeus, J., Astronomical
//   Algorithms, 2nd ed., chapter 16, eq. 16.4 and the pressure and
//   temperature factor given there. It agrees with Bennett's formula (1982,
//   Journal of Navigation 35, 255), which takes the apparent altitude, within
//   0.064' from an airless altitude of -0.5 degree up (a test holds 0.07').
double refraction(double altitude, const Atmosphere& atmosphere = {});

// A direction in the site's meridian frame, a unit vector: x towards the
// meridian on the equator of date, y towards the east point, z towards the
// north pole. Its hour angle is atan2(-y, x).
struct MeridianDirection {
  double x;
  double y;
  double z;
};

// The direction in which the site sees a body whose geocentric vector, in the
// site's meridian frame, is (x, y, z) AU, and the body's distance from the
// site (AU) in `distance`: the site's vector (axis_distance, 0, axial_height)
// taken off (the parallax), then the diurnal aberration of the site's
// eastward velocity, to first order in v/c. The vector must not be the site's.
//
// Reference:
//   The parallax as a difference of vectors (Meeus, J., Astronomical
//   Algorithms, 2nd ed., chapter 40, does it in right ascension and
//   declination), the site's position and velocity as eraPvtob's; the
//   aberration as the first-order term of ERFA eraAb, with the site's velocity.
MeridianDirection seen_from_site(const SiteGeometry& site, double x, double y, double z,
                                 double& distance);

// Altitude above the geodetic horizon and azimuth from north through east,
// degrees (altitude -90..+90, azimuth 0 up to 360), of a direction in the
// site's meridian frame.
//
// Reference:
//   The rotation of ERFA eraHd2ae (Meeus, Astronomical Algorithms, 2nd ed.,
//   chapter 13, counts the azimuth from the south), here from the direction's
//   components rather than its hour angle and declination.
struct Horizontal {
  double altitude;
  double azimuth;
};
Horizontal horizontal(const SiteGeometry& site, const MeridianDirection& direction);

// A place seen from the site.
struct TopocentricPlace {
  double right_ascension;     // hours, 0 up to 24, on the geocentric place's equator
  double declination;         // degrees
  double distance;            // AU, from the site
  double hour_angle;          // hours, -12 up to +12, west of the meridian positive
  double altitude;            // degrees, airless, above the geodetic horizon
  double azimuth;             // degrees, 0 up to 360, from north through east
  double refracted_altitude;  // degrees, altitude + refraction(altitude)
};

// The topocentric place of a body from its geocentric apparent place (right
// ascension, declination, light-time corrected distance) and the sidereal time
// of the instant:
//  - the site's geocentric vector in the frame of date (site_position_velocity
//    at the local sidereal angle) is taken from the body's geocentric vector:
//    the parallax (Mars's reaches 24", the Moon's a degree);
//  - the diurnal aberration, from the site's velocity (0.32" at the equator),
//    to first order in v/c (the second order is 1e-12 radian);
//  - the hour angle from the local sidereal time (mean + the equation of the
//    equinoxes + the longitude), and the altitude and azimuth of the direction
//    against the geodetic horizon (the deflection of the vertical left out);
//  - the refraction (see refraction()).
// The site is taken from the apparent, not the geometric, vector, so the
// annual aberration of the parallax itself is left out: 1e-4 times the
// parallax, 2.4 milliarcseconds for Mars, 0.4" for the Moon (whose chain should
// take the site off before the aberration). At the poles the azimuth is
// measured as at a point just off the pole on the site's meridian: from the
// direction of the longitude + 180 degrees at the north pole, of the
// longitude at the south pole; the hour angle is still counted from the
// site's meridian.
// distance must be positive.
TopocentricPlace topocentric_place(const ApparentPlace& geocentric, const SiteGeometry& site,
                                   const SiderealTime& sidereal, const Atmosphere& atmosphere);

// A site with its air and clock, for places at any instant: one object per
// thread (the clock keeps segments).
class Observer {
 public:
  Observer(const Site& site, Equator equator, Atmosphere atmosphere = {});

  // The place at `julian_day_ut` (UT1 taken as UT) of the geocentric place
  // computed for that instant, of the observer's equator.
  TopocentricPlace place(const ApparentPlace& geocentric, double julian_day_ut);

  // The same with the sidereal time the caller has (for instance from a
  // nutation its theory has already computed).
  TopocentricPlace place(const ApparentPlace& geocentric, const SiderealTime& sidereal) const {
    return topocentric_place(geocentric, geometry_, sidereal, atmosphere_);
  }

  const SiteGeometry& geometry() const { return geometry_; }
  const Atmosphere& atmosphere() const { return atmosphere_; }
  SiderealClock& clock() { return clock_; }

 private:
  SiteGeometry geometry_;
  Atmosphere atmosphere_;
  SiderealClock clock_;
};

}  // namespace astro

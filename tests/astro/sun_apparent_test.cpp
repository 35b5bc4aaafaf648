// SPDX-License-Identifier: MIT
#include "astro/sun_apparent.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "astro/sun.h"

namespace {

using astro::ApparentPlace;
using astro::sun_apparent::Vector;

constexpr double arcseconds_per_radian = 180 / M_PI * 3600;
constexpr double au_km = 149597870.7;
constexpr double j2000 = 2451545.0;

double norm(const Vector& a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

Vector unit(double ra_hours, double dec_degrees) {
  double v[3];
  eraS2c(ra_hours * M_PI / 12, dec_degrees * M_PI / 180, v);
  return {v[0], v[1], v[2]};
}

// The angle between two directions, arcseconds.
double separation(const Vector& a, const Vector& b) {
  double pa[3] = {a[0], a[1], a[2]};
  double pb[3] = {b[0], b[1], b[2]};
  return eraSepp(pa, pb) * arcseconds_per_radian;
}

// One row of tests/astro/sun_de405.inc (tools/accuracy/events.py --fixture):
// Skyfield's apparent Sun of date over JPL DE405.
struct De405Row {
  double tt;        // Julian day, TT
  double ra, dec;   // hours, degrees: the apparent place of date
  double distance;  // AU, light-time corrected
};

const std::vector<De405Row> de405_rows = {
#include "tests/astro/sun_de405.inc"
};

// Against DE405 every 3.7 days over 1960-2059 the place keeps within 35 mas
// and 4 km (tools/accuracy/events.py, docs/accuracy.md): VSOP87's Earth.
// Without the light time's 0.01" it would still pass; without the aberration
// (20.5") or the nutation (up to 17") it would not.
TEST(SunApparentDe405, PlaceWithinFiftyMilliarcsecondsAndFiveKilometres) {
  astro::sun_apparent::Ephemeris sun;
  for (const De405Row& row : de405_rows) {
    const ApparentPlace p = sun.at_tt(row.tt);
    EXPECT_LT(separation(unit(p.right_ascension, p.declination), unit(row.ra, row.dec)), 0.05)
        << row.tt;
    EXPECT_NEAR(p.geocentric_distance, row.distance, 5 / au_km) << row.tt;
    EXPECT_EQ(p.phase_angle, 0);
  }
}

// The day-after-day object is the chain of steps on the series themselves,
// its tracks within a milliarcsecond and 150 m of them.
TEST(SunApparent, EphemerisFollowsTheStepsOnTheSeriesThemselves) {
  astro::sun_apparent::Ephemeris sun;
  for (double tt = j2000 - 4000; tt < j2000 + 4000; tt += 13.37) {
    const Vector earth = astro::sun_apparent::earth_heliocentric(tt);
    const double h = 0.01;
    const Vector before = astro::sun_apparent::earth_heliocentric(tt - h);
    const Vector after = astro::sun_apparent::earth_heliocentric(tt + h);
    Vector rate{};
    for (std::size_t c = 0; c < 3; ++c) rate[c] = (after[c] - before[c]) / (2 * h);
    const ApparentPlace direct = astro::sun_apparent::apparent_place(
        tt, earth, rate, astro::sun_apparent::sun_barycentric_velocity(tt),
        astro::sun_apparent::nutation(tt));
    const ApparentPlace tracked = sun.at_tt(tt);
    EXPECT_LT(separation(unit(direct.right_ascension, direct.declination),
                         unit(tracked.right_ascension, tracked.declination)),
              0.001)
        << tt;
    EXPECT_NEAR(direct.geocentric_distance, tracked.geocentric_distance, 1e-9) << tt;
  }
}

// The Earth's barycentric velocity the aberration takes (its VSOP87 vector's
// derivative on the track, plus the Sun's barycentric velocity) against
// ERFA's eraEpv00, a series of its own fitted to DE405: within 2e-8 AU/day
// (1.1e-8 over 1975-2025), 0.02 mas of aberration.
TEST(SunApparent, EarthVelocityAgreesWithEpv00) {
  astro::sun_apparent::detail::EarthTrack track;
  double worst = 0;
  for (double tt = j2000 - 9000; tt < j2000 + 9000; tt += 7.1) {
    Vector position{}, rate{};
    track.at(tt, position, rate);
    const Vector sun = astro::sun_apparent::sun_barycentric_velocity(tt);
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(tt, 0, heliocentric, barycentric);
    const Vector difference{rate[0] + sun[0] - barycentric[1][0],
                            rate[1] + sun[1] - barycentric[1][1],
                            rate[2] + sun[2] - barycentric[1][2]};
    worst = std::fmax(worst, norm(difference));
  }
  EXPECT_LT(worst, 2e-8);
}

// The Earth's track against its series: within 1e-9 AU (0.2 mas seen from
// the Earth; 5.8e-10 over 1975-2025), and its rate, the velocity the
// aberration takes, within 2e-8 AU/day of the series' central difference.
TEST(SunApparent, EarthTrackFollowsTheSeries) {
  astro::sun_apparent::detail::EarthTrack track;
  for (double tt = j2000 - 2000; tt < j2000 + 2000; tt += 3.3) {
    Vector position{}, rate{};
    track.at(tt, position, rate);
    const Vector series = astro::sun_apparent::earth_heliocentric(tt);
    const Vector difference{position[0] - series[0], position[1] - series[1],
                            position[2] - series[2]};
    EXPECT_LT(norm(difference), 1e-9) << tt;
    const double h = 0.01;
    const Vector before = astro::sun_apparent::earth_heliocentric(tt - h);
    const Vector after = astro::sun_apparent::earth_heliocentric(tt + h);
    const Vector rate_difference{rate[0] - (after[0] - before[0]) / (2 * h),
                                 rate[1] - (after[1] - before[1]) / (2 * h),
                                 rate[2] - (after[2] - before[2]) / (2 * h)};
    EXPECT_LT(norm(rate_difference), 2e-8) << tt;
  }
}

// Annual aberration moves the Sun by the constant of aberration, 20.5"
// (20.15" to 20.85" as the Earth's speed changes through the year), back
// along its yearly path: towards the Earth's own motion, so that its
// apparent longitude falls short of the geometric one.
TEST(SunApparent, AberrationMovesTheSunTwentyArcsecondsBackAlongItsPath) {
  for (double tt = j2000; tt < j2000 + 366; tt += 30.5) {
    const Vector earth = astro::sun_apparent::earth_heliocentric(tt);
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(tt, 0, heliocentric, barycentric);
    const Vector velocity{barycentric[1][0], barycentric[1][1], barycentric[1][2]};
    const Vector geometric{-earth[0], -earth[1], -earth[2]};
    const Vector seen = astro::sun_apparent::aberrated(geometric, velocity, norm(earth));
    const double shift = separation(seen, geometric);
    EXPECT_GT(shift, 20.1) << tt;
    EXPECT_LT(shift, 20.9) << tt;
    EXPECT_NEAR(norm(seen), 1, 1e-15);
    // The shift points along the Earth's velocity.
    const double along = (seen[0] - geometric[0] / norm(geometric)) * velocity[0] +
                         (seen[1] - geometric[1] / norm(geometric)) * velocity[1] +
                         (seen[2] - geometric[2] / norm(geometric)) * velocity[2];
    EXPECT_GT(along, 0) << tt;
  }
}

// Light time: the Sun's barycentric motion over the 8.3 minutes moves it by
// its velocity times the light time, a few kilometres.
TEST(SunApparent, LightTimeMovesTheSunByItsOwnMotionOnly) {
  const double tt = j2000 + 1234.5;
  const Vector earth = astro::sun_apparent::earth_heliocentric(tt);
  const Vector velocity = astro::sun_apparent::sun_barycentric_velocity(tt);
  const Vector seen = astro::sun_apparent::light_time_corrected(earth, velocity);
  const double tau = norm(earth) * au_km / 299792.458 / 86400;  // days
  EXPECT_NEAR(tau * 1440, 8.3, 0.2);                            // minutes
  const Vector moved{seen[0] + earth[0], seen[1] + earth[1], seen[2] + earth[2]};
  EXPECT_NEAR(norm(moved), norm(velocity) * tau, 1e-14);
  EXPECT_GT(norm(moved) * au_km, 3);
  EXPECT_LT(norm(moved) * au_km, 15);
}

// The turn to the true equator of date is IAU 2006 precession with the
// nutation given: with IAU 2000B's it stays within a milliarcsecond of ERFA's
// IAU 2006/2000A matrix (eraPnm06a), whatever the direction.
TEST(SunApparent, TrueEquatorOfDateAgreesWithIau2006And2000A) {
  for (double tt : {j2000 - 20000.25, j2000 + 0.0, j2000 + 9131.6}) {
    double full[3][3];
    eraPnm06a(tt, 0, full);
    for (const Vector& v :
         {Vector{1, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}, Vector{0.3, -2, 5}}) {
      const Vector ours =
          astro::sun_apparent::to_true_equator_of_date(v, tt, astro::sun_apparent::nutation(tt));
      double in[3] = {v[0], v[1], v[2]};
      double theirs[3];
      eraRxp(full, in, theirs);
      EXPECT_LT(separation(ours, Vector{theirs[0], theirs[1], theirs[2]}), 0.001) << tt;
    }
  }
}

TEST(SunApparent, MagnitudeIsMinus26Point74AtOneAuAndFallsAsTheSquareOfTheDistance) {
  EXPECT_DOUBLE_EQ(astro::sun_apparent::visual_magnitude(1), -26.74);
  EXPECT_NEAR(astro::sun_apparent::visual_magnitude(0.983), -26.777, 0.001);  // perihelion
  EXPECT_NEAR(astro::sun_apparent::visual_magnitude(1.017), -26.703, 0.001);  // aphelion
}

// The classical Sun in the record is the classical theory's own place.
TEST(SunApparent, ClassicalPlaceIsTheClassicalTheorysSun) {
  for (double jd : {2415020.0, 2451545.0, 2460676.5, 2816786.5}) {
    const astro::SolarTheory theory = astro::solar_theory(jd);
    const ApparentPlace p = astro::sun_apparent::classical_place(jd);
    EXPECT_NEAR(p.right_ascension, theory.right_ascension * 12 / M_PI, 1e-12) << jd;
    EXPECT_NEAR(p.declination, theory.declination * 180 / M_PI, 1e-12) << jd;
    EXPECT_NEAR(p.geocentric_distance, theory.radius_vector, 1e-14) << jd;
    EXPECT_DOUBLE_EQ(p.magnitude, astro::sun_apparent::visual_magnitude(theory.radius_vector));
  }
}

}  // namespace

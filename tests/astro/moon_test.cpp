// SPDX-License-Identifier: MIT
#include "astro/moon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "astro/delta_t.h"
#include "tests/common/case_names.h"

namespace {

using astro::moon::MoonPlace;
using astro::moon::Observer;
using astro::moon::Series;
using astro::moon::State;
using astro::moon::Track;
using tarvo::testing::PrintTo;

constexpr double arcseconds_per_degree = 3600;
constexpr double degrees_per_hour = 15;
constexpr double radians_per_degree = M_PI / 180;
constexpr double j2000 = 2451545.0;

using Vector = std::array<double, 3>;

double norm(const Vector& a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

double distance_between(const Vector& a, const Vector& b) {
  return norm(Vector{a[0] - b[0], a[1] - b[1], a[2] - b[2]});
}

// The angle between two directions, arcseconds (from the cross product: well
// conditioned for small angles).
double angle_arcseconds(const Vector& a, const Vector& b) {
  const Vector cross{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                     a[0] * b[1] - a[1] * b[0]};
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::atan2(norm(cross), dot) / radians_per_degree * arcseconds_per_degree;
}

// Great-circle separation, arcseconds, of two places (RA hours, Dec degrees).
double separation_arcseconds(double ra1, double dec1, double ra2, double dec2) {
  const double a1 = ra1 * degrees_per_hour * radians_per_degree;
  const double a2 = ra2 * degrees_per_hour * radians_per_degree;
  const double d1 = dec1 * radians_per_degree;
  const double d2 = dec2 * radians_per_degree;
  const double h = std::pow(std::sin((d2 - d1) / 2), 2) +
                   std::cos(d1) * std::cos(d2) * std::pow(std::sin((a2 - a1) / 2), 2);
  return 2 * std::asin(std::sqrt(h)) / radians_per_degree * arcseconds_per_degree;
}

// One row of tests/astro/moon_de405.inc (tools/accuracy/moon.py --fixture):
// JPL DE405 through Skyfield at an instant of 1960-2059.
struct De405Row {
  double tt;                 // Julian day, TT
  Vector position;           // km, geocentric Moon, GCRS axes
  Vector velocity;           // km/day
  double ra, dec;            // hours, degrees: apparent place of date, geocentric
  double distance_km;        // light-time corrected
  double phase_angle;        // degrees
  Vector site_position;      // km, Bucharest from the Earth's centre, GCRS axes
  Vector site_velocity;      // km/day
  double site_ra, site_dec;  // hours, degrees: apparent place of date from the site
  double site_distance_km;   // light-time corrected
  double site_phase_angle;   // degrees
};

const std::vector<De405Row> de405_rows = {
#include "tests/astro/moon_de405.inc"
};

Observer site_of(const De405Row& row) {
  return Observer{row.site_position, row.site_velocity};
}

// The theory's departure from DE405 over 1960-2059, as tools/accuracy/moon.py
// measures it every 1.7 days on the program's segments: every place within
// 0.81" and 0.13 km of DE405 (docs/accuracy.md; 1.02" and 0.45 km at the
// truncation 3e-8 the program took before), the goal 2" and 2 km.
constexpr double theory_arcseconds = 0.85;
constexpr double theory_km = 0.15;

TEST(MoonDe405, GeometricPositionWithinTheTheorysAccuracy) {
  Track track;
  for (const De405Row& row : de405_rows) {
    const State state = track.at(row.tt);
    EXPECT_LT(angle_arcseconds(state.position, row.position), theory_arcseconds) << row.tt;
    EXPECT_NEAR(norm(state.position), norm(row.position), theory_km) << row.tt;
    // Along the orbit the 1.1" are 2 km at the Moon's distance.
    EXPECT_LT(distance_between(state.position, row.position), 2.0) << row.tt;
    // The velocity: within 0.01 % (9 km/day), the Moon's own motion.
    EXPECT_LT(distance_between(state.velocity, row.velocity), 1e-4 * norm(row.velocity)) << row.tt;
  }
}

TEST(MoonDe405, ApparentPlaceFromTheEarthsCentreWithinTheTheorysAccuracy) {
  Track track;
  for (const De405Row& row : de405_rows) {
    const MoonPlace place = astro::moon::apparent_place_of_date(track.at(row.tt), row.tt);
    EXPECT_LT(separation_arcseconds(place.right_ascension, place.declination, row.ra, row.dec),
              theory_arcseconds)
        << row.tt;
    EXPECT_NEAR(place.distance_km, row.distance_km, theory_km) << row.tt;
    EXPECT_NEAR(place.phase_angle, row.phase_angle, 0.001) << row.tt;
  }
}

TEST(MoonDe405, ApparentPlaceFromASiteWithinTheTheorysAccuracy) {
  Track track;
  for (const De405Row& row : de405_rows) {
    const Observer site = site_of(row);
    const MoonPlace place = astro::moon::apparent_place_of_date(track.at(row.tt), row.tt, &site);
    EXPECT_LT(
        separation_arcseconds(place.right_ascension, place.declination, row.site_ra, row.site_dec),
        theory_arcseconds)
        << row.tt;
    EXPECT_NEAR(place.distance_km, row.site_distance_km, theory_km) << row.tt;
    EXPECT_NEAR(place.phase_angle, row.site_phase_angle, 0.001) << row.tt;
  }
}

// The reductions alone, fed with DE405's own geometric state: what light time,
// aberration and precession-nutation add is Skyfield's to the milliarcseconds
// IAU 2000B's nutation leaves (under 1 mas against 2000A) and the rounding of
// the table; a missing step would be off by 0.5" (the Moon's own aberration) to
// 20" (the Earth's motion during the light time).
TEST(MoonDe405, ReductionsGiveSkyfieldsApparentPlaceFromDe405sGeometry) {
  for (const De405Row& row : de405_rows) {
    const State geometric{row.position, row.velocity};
    const MoonPlace centre = astro::moon::apparent_place_of_date(geometric, row.tt);
    EXPECT_LT(separation_arcseconds(centre.right_ascension, centre.declination, row.ra, row.dec),
              0.005)
        << row.tt;
    EXPECT_NEAR(centre.distance_km, row.distance_km, 0.001) << row.tt;
    EXPECT_NEAR(centre.phase_angle, row.phase_angle, 1e-4) << row.tt;
    const Observer site = site_of(row);
    const MoonPlace sited = astro::moon::apparent_place_of_date(geometric, row.tt, &site);
    EXPECT_LT(
        separation_arcseconds(sited.right_ascension, sited.declination, row.site_ra, row.site_dec),
        0.005)
        << row.tt;
    EXPECT_NEAR(sited.distance_km, row.site_distance_km, 0.001) << row.tt;
    EXPECT_NEAR(sited.phase_angle, row.site_phase_angle, 1e-4) << row.tt;
  }
}

// The segments against the theory at every instant, over three years at a step
// that falls on every part of the segments: the position within 15 m (0.008"),
// the velocity within 0.5 km/day (the direct velocity's own central difference
// errs by up to 0.1 km/day).
TEST(MoonInterpolation, SegmentsStayWithinFifteenMetresOfTheTheory) {
  Track interpolated(Series::interpolated);
  Track direct(Series::direct);
  const double start = j2000 + 20 * astro::moon::segment_days;
  constexpr double step = 0.371;  // days
  constexpr int instants = 3000;
  double worst = 0;
  double worst_rate = 0;
  for (int i = 0; i < instants; ++i) {
    const double tt = start + i * step;
    const State a = interpolated.at(tt);
    const State b = direct.at(tt);
    worst = std::fmax(worst, distance_between(a.position, b.position));
    worst_rate = std::fmax(worst_rate, distance_between(a.velocity, b.velocity));
    ASSERT_LT(distance_between(a.position, b.position), 0.015) << tt;
    ASSERT_LT(distance_between(a.velocity, b.velocity), 0.5) << tt;
  }
  RecordProperty("worst_position_km", std::to_string(worst));
  RecordProperty("worst_velocity_km_per_day", std::to_string(worst_rate));
}

TEST(MoonInterpolation, SameInstantGivesTheSameStateWhicheverInstantsCameBefore) {
  const double tt = j2000 + 7000.25;
  Track fresh;
  const State alone = fresh.at(tt);
  Track used;
  for (double t : {tt - 100.0, tt + 40.0, tt - 31.9, tt + 0.5}) {
    used.at(t);
  }
  const State after = used.at(tt);
  EXPECT_EQ(alone.position, after.position);
  EXPECT_EQ(alone.velocity, after.velocity);
}

TEST(MoonInterpolation, ConsecutiveDaysFitOneSegmentPerSegmentLength) {
  Track track;
  const double start = j2000 + 100 * astro::moon::segment_days;  // a segment's first day
  constexpr int days = 320;
  for (int day = 0; day < days; ++day) {
    const double tt = start + day + 0.5;
    astro::moon::apparent_place_of_date(track.at(tt), tt);
  }
  EXPECT_EQ(track.fits(), 10);
}

// Two tracks fitting their segments at once (their sums' plans shared) must
// give what one alone gives, bit for bit.
TEST(MoonThreads, SeparateTracksAtOnceGiveTheSameStatesAsOneAlone) {
  constexpr int instants = 96;  // three segments each
  const double first = j2000 - 5000.3;
  const double second = j2000 + 9000.7;
  auto run = [](double start, std::vector<State>& out) {
    Track track;
    for (int i = 0; i < instants; ++i) {
      out.push_back(track.at(start + i));
    }
  };
  std::vector<State> alone_first, alone_second;
  run(first, alone_first);
  run(second, alone_second);
  std::vector<State> together_first, together_second;
  std::thread a(run, first, std::ref(together_first));
  std::thread b(run, second, std::ref(together_second));
  a.join();
  b.join();
  ASSERT_EQ(together_first.size(), alone_first.size());
  ASSERT_EQ(together_second.size(), alone_second.size());
  for (std::size_t i = 0; i < alone_first.size(); ++i) {
    EXPECT_EQ(together_first[i].position, alone_first[i].position) << i;
    EXPECT_EQ(together_second[i].position, alone_second[i].position) << i;
    EXPECT_EQ(together_first[i].velocity, alone_first[i].velocity) << i;
  }
}

TEST(MoonTime, PlaceAtUtIsThePlaceAtUtPlusDeltaT) {
  Track track;
  const double ut = 2460000.5;  // 2023 February 24, 0h UT
  const double tt = ut + astro::delta_t_seconds(astro::decimal_year(ut)) / 86400;
  const MoonPlace from_ut = astro::moon::apparent_place_at_ut(track, ut);
  const MoonPlace from_tt = astro::moon::apparent_place_of_date(track.at(tt), tt);
  EXPECT_EQ(from_ut.right_ascension, from_tt.right_ascension);
  EXPECT_EQ(from_ut.declination, from_tt.declination);
  EXPECT_EQ(from_ut.distance_km, from_tt.distance_km);
}

// The program's reductions (Ephemeris: the Earth, the Sun's velocity and the
// nutation from the precise chain's tracks) fed with DE405's geometric state,
// held to Skyfield as tightly as the reference reductions above.
TEST(MoonDe405, TracksReductionsGiveSkyfieldsApparentPlaceFromDe405sGeometry) {
  astro::moon::Ephemeris moon;
  for (const De405Row& row : de405_rows) {
    const State geometric{row.position, row.velocity};
    const MoonPlace centre = moon.place_of_date(geometric, row.tt);
    EXPECT_LT(separation_arcseconds(centre.right_ascension, centre.declination, row.ra, row.dec),
              0.005)
        << row.tt;
    EXPECT_NEAR(centre.distance_km, row.distance_km, 0.001) << row.tt;
    EXPECT_NEAR(centre.phase_angle, row.phase_angle, 1e-4) << row.tt;
    const Observer site = site_of(row);
    const MoonPlace sited = moon.place_of_date(geometric, row.tt, &site);
    EXPECT_LT(
        separation_arcseconds(sited.right_ascension, sited.declination, row.site_ra, row.site_dec),
        0.005)
        << row.tt;
    EXPECT_NEAR(sited.distance_km, row.site_distance_km, 0.001) << row.tt;
    EXPECT_NEAR(sited.phase_angle, row.site_phase_angle, 1e-4) << row.tt;
  }
}

// The program's whole Moon, its track and its reductions, from the Earth's
// centre and from the site: within the theory's accuracy of DE405.
TEST(MoonDe405, ProgramsPlaceWithinTheTheorysAccuracy) {
  astro::moon::Ephemeris moon;
  for (const De405Row& row : de405_rows) {
    const MoonPlace centre = moon.place_of_date(row.tt);
    EXPECT_LT(separation_arcseconds(centre.right_ascension, centre.declination, row.ra, row.dec),
              theory_arcseconds)
        << row.tt;
    EXPECT_NEAR(centre.distance_km, row.distance_km, theory_km) << row.tt;
    const Observer site = site_of(row);
    const MoonPlace sited = moon.place_of_date(row.tt, &site);
    EXPECT_LT(
        separation_arcseconds(sited.right_ascension, sited.declination, row.site_ra, row.site_dec),
        theory_arcseconds)
        << row.tt;
    EXPECT_NEAR(sited.distance_km, row.site_distance_km, theory_km) << row.tt;
  }
}

// The tracks' reductions against ERFA's at every instant (eraEpv00's Earth,
// eraNut00b), the same geometric state, over eraEpv00's years 1900-2100, from
// the centre and from a site: the Earth's velocity of VSOP87 against
// eraEpv00's moves the aberration by microarcseconds, the Sun's direction the
// phase angle by up to 0.04".
TEST(MoonEphemeris, TracksReductionsStayWithinAMilliarcsecondOfErfas) {
  astro::moon::Ephemeris moon;
  Track track;
  const Observer site{{3000.0, -4000.0, 3500.0}, {29000.0, 22000.0, 0.0}};
  double worst = 0;
  for (double tt = 2415020.5; tt < 2488069.5; tt += 73.05) {
    const State geometric = track.at(tt);
    for (const Observer* observer : {static_cast<const Observer*>(nullptr), &site}) {
      const MoonPlace ours = moon.place_of_date(geometric, tt, observer);
      const MoonPlace erfa = astro::moon::apparent_place_of_date(geometric, tt, observer);
      const double off = separation_arcseconds(ours.right_ascension, ours.declination,
                                               erfa.right_ascension, erfa.declination);
      worst = std::fmax(worst, off);
      EXPECT_LT(off, 0.001) << tt;
      EXPECT_NEAR(ours.distance_km, erfa.distance_km, 0.001) << tt;
      EXPECT_NEAR(ours.phase_angle, erfa.phase_angle, 2e-5) << tt;
    }
  }
  RecordProperty("worst_arcseconds", std::to_string(worst));
}

// The program's Moon as it was when libnova summed ELP 2000-82B at every node,
// at the truncation 3e-8, and ERFA gave the Earth and the nutation at every
// instant: `tarvo -t precise -p moon -d 1000-01-01 -s 97 -u 2999-12-31 --csv`,
// every 500th row and the last. At that truncation the series summed here and
// the tracks' reductions keep those places within 0.02 mas and 12 cm over the
// theory's years (0.013 mas and 3 cm over 1960-2059); the phase angle moves by
// up to 0.9" far from J2000, where eraEpv00's Sun, fitted to 1900-2100, drifts
// from VSOP87's.
struct RecordedPlace {
  double julian_day_ut;
  double right_ascension;  // hours
  double declination;      // degrees
  double phase_angle;      // degrees
  double distance;         // AU
};

constexpr double libnova_truncation = 3e-8;  // radians, the program's then

const std::vector<RecordedPlace> recorded_places = {
    {2086307.5, 12.722853462027365, -3.241148270498636, 85.28070791888466,
     0.002627281612918858},  // 1000-01-01
    {2134807.5, 15.822235813429524, -25.325474870442644, 146.22523665482555,
     0.002701691333332185},  // 1132-10-14
    {2183307.5, 19.594456322428854, -21.552978295314237, 19.423508016643318,
     0.0026787931166724617},  // 1265-07-28
    {2231807.5, 22.79385441304922, -2.0884512768239905, 104.40459118207369,
     0.002584289762864596},  // 1398-05-11
    {2280307.5, 2.6403543655782094, 12.746172320646476, 121.09427836851081,
     0.0025044632844746307},  // 1531-02-22
    {2328797.5, 21.650942661878037, -13.93749382906099, 111.38018872417088,
     0.002664307870247397},  // 1663-12-06
    {2377296.5, 0.5024083192064747, -2.198935824788532, 11.40959324654362,
     0.00254271744099985},  // 1796-09-18
    {2425794.5, 2.0610832016800584, 10.910291794674206, 112.81513102835618,
     0.0024978385350448973},  // 1929-07-02
    {2474294.5, 6.406704095571718, 28.538757577996485, 109.72847920277998,
     0.002463839051128165},  // 2062-04-15
    {2522793.5, 9.509047759682664, 13.872068242323508, 13.454437668376054,
     0.002415035691784462},  // 2195-01-27
    {2571291.5, 11.326460905463438, -1.2961354126449016, 124.3107285057774,
     0.0025466418785856978},  // 2327-11-10
    {2619791.5, 15.020508429703616, -15.922536701861997, 103.39484745094938,
     0.002627914054823164},  // 2460-08-23
    {2668290.5, 17.655902848236877, -18.31883706182773, 10.070148436076682,
     0.002697303138454329},  // 2593-06-06
    {2716788.5, 19.608781701007427, -20.744259528566314, 113.61067793379213,
     0.0027045180744339143},  // 2726-03-20
    {2765288.5, 23.021473420504705, -11.889862476746611, 118.2512078401813,
     0.0026788988422146876},  // 2859-01-01
    {2813787.5, 1.534657651674025, 9.729584741826374, 2.8252994281182917,
     0.00255409634121828},  // 2991-10-15
    {2816697.5, 14.284477573462938, -14.663542269942395, 153.39255508072023,
     0.002652593642320641},  // 2999-10-03
};

TEST(MoonRecorded, PlacesStayWhereLibnovasSumsPutThem) {
  astro::moon::Ephemeris moon(Series::interpolated, libnova_truncation);
  for (const RecordedPlace& row : recorded_places) {
    const MoonPlace place = moon.place_at_ut(row.julian_day_ut);
    EXPECT_LT(separation_arcseconds(place.right_ascension, place.declination, row.right_ascension,
                                    row.declination),
              1e-4)
        << row.julian_day_ut;
    EXPECT_NEAR(place.geocentric_distance * 149597870.7, row.distance * 149597870.7, 0.002)
        << row.julian_day_ut;
    EXPECT_NEAR(place.phase_angle, row.phase_angle, 5e-4) << row.julian_day_ut;
  }
}

// Phase angle from the elongation, Meeus eq. 48.3. The first row is Meeus's
// example 48.a (1992 April 12, 0h TD): psi 110.7929 degrees, R 149 971 520 km,
// Delta 368 410 km, i 69.0756 degrees.
struct PhaseCase {
  std::string name;
  double elongation;     // degrees
  double sun_distance;   // km
  double moon_distance;  // km
  double phase_angle;    // degrees, expected
  double tolerance;      // degrees
};

class MoonPhaseAngle : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(MoonPhaseAngle, FromTheElongation) {
  const PhaseCase& c = GetParam();
  EXPECT_NEAR(
      astro::moon::phase_angle_from_elongation(c.elongation, c.sun_distance, c.moon_distance),
      c.phase_angle, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Meeus, MoonPhaseAngle,
    ::testing::Values(PhaseCase{"Example48a", 110.7929, 149971520, 368410, 69.0756, 1e-4},
                      PhaseCase{"FullMoon", 180, 1.496e8, 384400, 0, 1e-12},
                      PhaseCase{"NewMoon", 0, 1.496e8, 384400, 180, 1e-12},
                      // At quadrature the Moon is 0.147 degrees short of a right angle.
                      PhaseCase{"Quadrature", 90, 1.496e8, 384400, 90 - 0.14722, 1e-4}),
    tarvo::testing::ByName{});

struct FractionCase {
  std::string name;
  double phase_angle;  // degrees
  double fraction;
  double tolerance;
};

class MoonIlluminatedFraction : public ::testing::TestWithParam<FractionCase> {};

TEST_P(MoonIlluminatedFraction, OfThePhaseAngle) {
  const FractionCase& c = GetParam();
  EXPECT_NEAR(astro::moon::illuminated_fraction(c.phase_angle), c.fraction, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Meeus, MoonIlluminatedFraction,
                         ::testing::Values(FractionCase{"Example48a", 69.0756, 0.6786, 5e-5},
                                           FractionCase{"Full", 0, 1, 1e-15},
                                           FractionCase{"Quarter", 90, 0.5, 1e-15},
                                           FractionCase{"New", 180, 0, 1e-15}),
                         tarvo::testing::ByName{});

// Allen's phase law against his own table of the Moon's magnitude below the
// full Moon (Astrophysical Quantities, 3rd ed., p. 144), at the mean distance
// and 1 AU from the Sun: the polynomial follows the table to a few hundredths,
// a tenth at 140 degrees.
struct MagnitudeCase {
  std::string name;
  double phase_angle;  // degrees
  double below_full;   // magnitudes, from the table
  double tolerance;    // magnitudes
};

class MoonMagnitude : public ::testing::TestWithParam<MagnitudeCase> {};

TEST_P(MoonMagnitude, FollowsAllensTable) {
  const MagnitudeCase& c = GetParam();
  EXPECT_NEAR(astro::moon::visual_magnitude(c.phase_angle, 1.0, 384400), -12.73 + c.below_full,
              c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Allen, MoonMagnitude,
                         ::testing::Values(MagnitudeCase{"Full", 0, 0.00, 1e-12},
                                           MagnitudeCase{"At10", 10, 0.23, 0.04},
                                           MagnitudeCase{"At30", 30, 0.79, 0.03},
                                           MagnitudeCase{"At60", 60, 1.62, 0.03},
                                           MagnitudeCase{"At90", 90, 2.63, 0.04},
                                           MagnitudeCase{"At120", 120, 3.93, 0.03},
                                           MagnitudeCase{"At140", 140, 5.07, 0.12},
                                           MagnitudeCase{"At150", 150, 5.9, 0.05}),
                         tarvo::testing::ByName{});

TEST(MoonMagnitudeDistance, FadesAsTheSquaresOfBothDistances) {
  const double near = astro::moon::visual_magnitude(45, 1.0, 384400);
  EXPECT_NEAR(astro::moon::visual_magnitude(45, 1.0, 2 * 384400) - near, 5 * std::log10(2.0),
              1e-12);
  EXPECT_NEAR(astro::moon::visual_magnitude(45, 1.02, 384400) - near, 5 * std::log10(1.02), 1e-12);
}

// The semidiameter: 15.54' at the mean distance; from a site under the Moon the
// distance is an Earth radius shorter and the Moon a quarter of an arcminute
// larger.
TEST(MoonSemidiameter, OfTheMeanRadiusAtTheDistance) {
  EXPECT_NEAR(astro::moon::semidiameter(384400) * 60, 15.538, 0.001);
  EXPECT_NEAR(astro::moon::semidiameter(384400 - 6378) * 60, 15.800, 0.001);
}

TEST(MoonSemidiameter, OfThePlaceIsAtItsDistance) {
  Track track;
  const De405Row& row = de405_rows.front();
  const Observer site = site_of(row);
  const MoonPlace place = astro::moon::apparent_place_of_date(track.at(row.tt), row.tt, &site);
  EXPECT_DOUBLE_EQ(place.semidiameter, astro::moon::semidiameter(place.distance_km));
  EXPECT_DOUBLE_EQ(place.illuminated_fraction,
                   astro::moon::illuminated_fraction(place.phase_angle));
  EXPECT_NEAR(place.geocentric_distance * 149597870.7, place.distance_km, 1e-6);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "astro/precise.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "astro/calendar.h"
#include "astro/delta_t.h"
#include "tests/astro/precise_recorded_places.h"
#include "tests/common/case_names.h"

namespace {

using astro::precise::Ephemeris;
using astro::precise::Series;

constexpr double arcseconds_per_degree = 3600;
constexpr double degrees_per_hour = 15;
constexpr double radians_per_degree = M_PI / 180;

double julian_day_0h(int year, int month, int day) {
  return astro::julian_day(0, 0, 0, 0, static_cast<std::int16_t>(day),
                           static_cast<std::int16_t>(month), static_cast<std::int16_t>(year), 0);
}

// Great-circle separation, arcseconds, of two places (RA hours, Dec degrees).
double separation_arcseconds(double ra1, double dec1, double ra2, double dec2) {
  const double a1 = ra1 * degrees_per_hour * radians_per_degree;
  const double a2 = ra2 * degrees_per_hour * radians_per_degree;
  const double d1 = dec1 * radians_per_degree;
  const double d2 = dec2 * radians_per_degree;
  // Haversine: well conditioned for the milliarcseconds the interpolation test asks.
  const double h = std::pow(std::sin((d2 - d1) / 2), 2) +
                   std::cos(d1) * std::cos(d2) * std::pow(std::sin((a2 - a1) / 2), 2);
  return 2 * std::asin(std::sqrt(h)) / radians_per_degree * arcseconds_per_degree;
}

// Apparent places (true equator and equinox of date, airless, geocentric, 0h UT)
// from JPL Horizons on DE405, as shipped with PyEphem's tests
// (ephem/tests/jpl/<planet>.txt, the "R.A.__(a-apparent)__DEC" columns): RA to
// 0.01 s (0.15"), Dec to 0.1".
struct HorizonsRow {
  std::string name;
  astro::PlanetIndex planet;
  int year, month, day;
  int ra_h, ra_m;
  double ra_s;
  int dec_sign, dec_d, dec_m;
  double dec_s;
  double tolerance;  // arcseconds: the rounding of the row, the planet centre
                     // against VSOP87's barycentre of the planet and its moons,
                     // and VSOP87's own error (near an arcsecond for Uranus and
                     // Neptune, a tenth or two for the others)
};

void PrintTo(const HorizonsRow& row, std::ostream* out) {
  *out << row.name;
}

const std::vector<HorizonsRow> horizons_rows = {
    {"Mars20031216", 3, 2003, 12, 16, 23, 59, 24.03, -1, 0, 27, 54.2, 0.3},
    {"Mars20031218", 3, 2003, 12, 18, 0, 3, 33.43, +1, 0, 3, 1.7, 0.3},
    {"Jupiter20080506", 4, 2008, 5, 6, 19, 36, 34.60, -1, 21, 37, 28.2, 0.5},
    {"Jupiter20080508", 4, 2008, 5, 8, 19, 36, 38.82, -1, 21, 37, 34.5, 0.5},
    {"Saturn20141210", 5, 2014, 12, 10, 15, 46, 43.15, -1, 17, 57, 4.6, 0.5},
    {"Saturn20141212", 5, 2014, 12, 12, 15, 47, 39.48, -1, 18, 0, 1.3, 0.5},
    {"Uranus20190130", 6, 2019, 1, 30, 1, 47, 56.17, +1, 10, 34, 27.6, 1.25},
    {"Uranus20190201", 6, 2019, 2, 1, 1, 48, 5.53, +1, 10, 35, 24.0, 1.25},
    {"Neptune20091225", 7, 2009, 12, 25, 21, 47, 19.45, -1, 13, 47, 14.2, 1.25},
    {"Neptune20091227", 7, 2009, 12, 27, 21, 47, 31.98, -1, 13, 46, 9.6, 1.25},
};

class HorizonsPlace : public ::testing::TestWithParam<HorizonsRow> {};

TEST_P(HorizonsPlace, WithinTheRowsTolerance) {
  const HorizonsRow& row = GetParam();
  Ephemeris ephemeris(row.planet);
  const astro::ApparentPlace place = ephemeris.place(julian_day_0h(row.year, row.month, row.day));
  const double ra = row.ra_h + row.ra_m / 60.0 + row.ra_s / 3600;
  const double dec = row.dec_sign * (row.dec_d + row.dec_m / 60.0 + row.dec_s / 3600);
  EXPECT_LT(separation_arcseconds(place.right_ascension, place.declination, ra, dec),
            row.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Planets, HorizonsPlace, ::testing::ValuesIn(horizons_rows),
                         tarvo::testing::ByName{});

// The interpolated series against the series evaluated at every instant, over
// 30 years at a step that falls on every part of the segments, for each planet:
// the place within 1 milliarcsecond, the distance within the same part of itself
// (4.85e-9), the phase angle and magnitude within 1e-6.
class Interpolation : public ::testing::TestWithParam<int> {};

TEST_P(Interpolation, StaysWithinOneMilliarcsecondOfTheDirectSeries) {
  const auto planet = static_cast<astro::PlanetIndex>(GetParam());
  Ephemeris interpolated(planet, Series::interpolated);
  Ephemeris direct(planet, Series::direct);
  const double start = julian_day_0h(1995, 1, 1);
  constexpr double step = 3.37;  // days
  constexpr int days = 3300;
  double worst = 0;
  double worst_day = 0;
  for (int i = 0; i < days; ++i) {
    const double jd = start + i * step;
    const astro::ApparentPlace a = interpolated.place(jd);
    const astro::ApparentPlace b = direct.place(jd);
    const double separation =
        separation_arcseconds(a.right_ascension, a.declination, b.right_ascension, b.declination);
    if (separation > worst) {
      worst = separation;
      worst_day = jd;
    }
    ASSERT_LT(separation, 0.001) << jd;
    ASSERT_NEAR(a.geocentric_distance, b.geocentric_distance, 4.85e-9 * b.geocentric_distance)
        << jd;
    ASSERT_NEAR(a.phase_angle, b.phase_angle, 1e-6) << jd;
    ASSERT_NEAR(a.magnitude, b.magnitude, 1e-6) << jd;
  }
  EXPECT_LT(worst, 0.001) << "at JD " << worst_day;
  RecordProperty("worst_milliarcseconds", std::to_string(worst * 1000));
}

INSTANTIATE_TEST_SUITE_P(Planets, Interpolation, ::testing::Range(1, 8));

// The chain as it is against the places it gave before its reductions went onto
// segments (tests/astro/precise_recorded_places.h): every planet, instants spread
// over the whole range and twenty days around a close approach, each within a
// tenth of a milliarcsecond, the distance within the same part of itself
// (4.85e-10), the phase angle within 1e-7 degree, the magnitude within 1e-6.
TEST(RecordedPlaces, EveryPlanetStaysWithinATenthOfAMilliarcsecond) {
  for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
    Ephemeris ephemeris(planet);
    double worst = 0;  // arcseconds
    for (const tarvo::testing::RecordedPlace& recorded : tarvo::testing::recorded_places) {
      if (recorded.planet != planet) {
        continue;
      }
      const astro::ApparentPlace place = ephemeris.place(recorded.julian_day_ut);
      const double separation = separation_arcseconds(
          place.right_ascension, place.declination, recorded.right_ascension, recorded.declination);
      worst = std::fmax(worst, separation);
      EXPECT_LT(separation, 1e-4) << planet << " at JD " << recorded.julian_day_ut;
      EXPECT_NEAR(place.geocentric_distance, recorded.geocentric_distance,
                  4.85e-10 * recorded.geocentric_distance)
          << planet << " at JD " << recorded.julian_day_ut;
      EXPECT_NEAR(place.phase_angle, recorded.phase_angle, 1e-7)
          << planet << " at JD " << recorded.julian_day_ut;
      EXPECT_NEAR(place.magnitude, recorded.magnitude, 1e-6)
          << planet << " at JD " << recorded.julian_day_ut;
    }
    RecordProperty("worst_microarcseconds_" + std::to_string(planet), std::to_string(worst * 1e6));
  }
}

TEST(Interpolation, SameDayGivesTheSamePlaceWhicheverDaysCameBefore) {
  const double day = julian_day_0h(2024, 3, 1);
  Ephemeris fresh(1);
  const astro::ApparentPlace alone = fresh.place(day);
  Ephemeris walked(1);
  for (int i = -40; i <= 0; ++i) {
    walked.place(day + i);
  }
  const astro::ApparentPlace after = walked.place(day);
  EXPECT_EQ(alone.right_ascension, after.right_ascension);
  EXPECT_EQ(alone.declination, after.declination);
  EXPECT_EQ(alone.geocentric_distance, after.geocentric_distance);
}

TEST(Interpolation, ConsecutiveDaysFitOneSegmentPerSegmentLength) {
  for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
    Ephemeris ephemeris(planet);
    const double start = julian_day_0h(2000, 1, 1);
    constexpr int days = 2048;
    for (int i = 0; i < days; ++i) {
      ephemeris.place(start + i);
    }
    const astro::precise::Spacing s = astro::precise::spacing(planet);
    EXPECT_LE(ephemeris.planet_fits(), days / s.planet_days + 2) << planet;
    EXPECT_LE(ephemeris.earth_fits(), days / s.earth_days + 2) << planet;
  }
}

// Objects on separate threads at once, all of the same planet (so the same series
// and the same nodes), give what one object alone gives.
TEST(Threads, SeparateObjectsAtOnceGiveTheSamePlacesAsOneAlone) {
  constexpr int days = 400;
  const double start = julian_day_0h(2030, 5, 1);
  std::vector<double> alone(days);
  Ephemeris reference(1);
  for (int i = 0; i < days; ++i) {
    alone[static_cast<std::size_t>(i)] = reference.place(start + i).right_ascension;
  }
  constexpr int threads = 4;
  std::vector<std::vector<double>> together(threads, std::vector<double>(days));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&together, t, start] {
      Ephemeris own(1);
      for (int i = 0; i < days; ++i) {
        together[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] =
            own.place(start + i).right_ascension;
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(together[static_cast<std::size_t>(t)], alone) << t;
  }
}

// apparent() is place() with the vector it came from: the true-of-date vector
// points at the place's right ascension and declination and is as long as its
// distance; its TT is UT + Delta T.
TEST(Apparent, VectorIsThePlacesDirectionTimesItsDistance) {
  for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
    Ephemeris ephemeris(planet);
    Ephemeris other(planet);
    for (const double day : {julian_day_0h(1010, 3, 1), julian_day_0h(2024, 8, 12) + 0.3,
                             julian_day_0h(2990, 11, 30)}) {
      const astro::precise::ApparentVector apparent = ephemeris.apparent(day);
      const astro::ApparentPlace place = other.place(day);
      EXPECT_EQ(apparent.place.right_ascension, place.right_ascension);
      EXPECT_EQ(apparent.place.declination, place.declination);
      EXPECT_EQ(apparent.place.geocentric_distance, place.geocentric_distance);
      const auto& v = apparent.true_of_date;
      const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      EXPECT_NEAR(length, place.geocentric_distance, 1e-15 * length);
      double ra = 0, dec = 0;
      double in[3] = {v[0], v[1], v[2]};
      eraC2s(in, &ra, &dec);
      EXPECT_LT(separation_arcseconds(eraAnp(ra) * 12 / M_PI, dec / radians_per_degree,
                                      place.right_ascension, place.declination),
                1e-9);
      EXPECT_NEAR((apparent.terrestrial_time - day) * 86400,
                  astro::delta_t_seconds(astro::decimal_year(day)),
                  1e-4);  // a Julian day's last bit
    }
  }
}

// The nutation an object gives at an instant is eraNut00b's within a
// microarcsecond, with the IAU 2006 mean obliquity (eraObl06), and the
// equation of the equinoxes is ERFA's (eraEe00 of the same nutation) less its
// complementary terms (eraEect00).
TEST(Nutation, AtAnInstantIsErfasWithinAMicroarcsecond) {
  Ephemeris ephemeris(3);
  constexpr double microarcsecond = 1e-6 / arcseconds_per_degree * radians_per_degree;
  for (double tt = 2086307.5 + 0.3; tt < 2816787.5; tt += 7304.87 * 1.3) {
    const astro::precise::Nutation nutation = ephemeris.nutation(tt);
    double dpsi = 0, deps = 0;
    eraNut00b(tt, 0, &dpsi, &deps);
    EXPECT_NEAR(nutation.in_longitude, dpsi, microarcsecond) << tt;
    EXPECT_NEAR(nutation.in_obliquity, deps, microarcsecond) << tt;
    EXPECT_NEAR(nutation.mean_obliquity, eraObl06(tt, 0), 1e-15) << tt;
    EXPECT_NEAR(nutation.equation_of_the_equinoxes(),
                eraEe00(tt, 0, eraObl06(tt, 0), dpsi) - eraEect00(tt, 0), microarcsecond)
        << tt;
  }
}

// The true obliquity an object gives for a search is IAU 2006's mean
// obliquity with eraNut00b's nutation in obliquity, within a microarcsecond,
// and its rate that of the same sum (by a central difference of 0.01 day,
// itself within 1e-12 radian a day), within 0.1 milliarcsecond a day: the
// fortnightly term alone moves the obliquity by 40 milliarcseconds a day. The
// Sun's object gives the same.
TEST(Obliquity, IsTheMeanObliquityWithErfasNutationAndItsRate) {
  Ephemeris ephemeris(5);
  astro::precise::SunEphemeris sun;
  constexpr double microarcsecond = 1e-6 / arcseconds_per_degree * radians_per_degree;
  const auto true_obliquity = [](double tt) {
    double dpsi = 0, deps = 0;
    eraNut00b(tt, 0, &dpsi, &deps);
    return eraObl06(tt, 0) + deps;
  };
  for (double ut = 2086307.5 + 0.3; ut < 2816787.5; ut += 7304.87 * 1.3) {
    const double tt = ut + astro::delta_t_seconds(astro::decimal_year(ut)) / 86400;
    constexpr double h = 0.01;  // days
    const double rate = (true_obliquity(tt + h) - true_obliquity(tt - h)) / (2 * h);
    for (const astro::precise::Obliquity o : {ephemeris.obliquity(ut), sun.obliquity(ut)}) {
      EXPECT_NEAR(o.value, true_obliquity(tt), microarcsecond) << ut;
      EXPECT_NEAR(o.rate, rate, 100 * microarcsecond) << ut;
    }
  }
}

// A planet's object gives the Sun of SunEphemeris from its own segments of
// the Earth and the nutation: the same chain, the Sun's velocity on shorter
// segments, within 10 microarcseconds and a metre, for every planet over the
// whole range (the segments of a planet's Earth are those of the Sun's), and
// its distance and magnitude with it.
TEST(SunOfAPlanet, IsTheSunsEphemerisWithinTenMicroarcseconds) {
  for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
    Ephemeris ephemeris(planet);
    astro::precise::SunEphemeris sun;
    for (double ut = 2086307.5 + 0.7; ut < 2816787.5; ut += 3652.5 * 1.7) {
      for (double day = 0; day < 40; day += 3.3) {
        const astro::ApparentPlace ours = ephemeris.sun_place(ut + day);
        const astro::ApparentPlace theirs = sun.place(ut + day);
        EXPECT_LT(separation_arcseconds(ours.right_ascension, ours.declination,
                                        theirs.right_ascension, theirs.declination),
                  1e-5)
            << planet << " " << ut + day;
        EXPECT_NEAR(ours.geocentric_distance, theirs.geocentric_distance, 3e-11) << ut + day;
        EXPECT_NEAR(ours.magnitude, theirs.magnitude, 1e-10) << ut + day;
        EXPECT_EQ(ours.phase_angle, 0);
      }
    }
  }
}

// One row of tests/astro/sun_de405.inc (tools/accuracy/events.py --fixture):
// Skyfield's apparent Sun of date over JPL DE405.
struct SunDe405Row {
  double tt;        // Julian day, TT
  double ra, dec;   // hours, degrees: the apparent place of date
  double distance;  // AU, light-time corrected
};

const std::vector<SunDe405Row> sun_de405_rows = {
#include "tests/astro/sun_de405.inc"
};

// The Sun the program shows and searches (SunEphemeris, and a planet's
// Ephemeris giving it from its own segments) against DE405 at the fixture's
// instants: within 50 milliarcseconds and 5 km (VSOP87's Earth; over
// 1960-2059 every 3.7 days 35 mas, docs/accuracy.md). Without the aberration
// (20.5") or the nutation (up to 17") it would be far off.
TEST(SunDe405, PlaceWithinFiftyMilliarcsecondsAndFiveKilometres) {
  astro::precise::SunEphemeris sun;
  Ephemeris venus(2);
  constexpr double au_km = 149597870.7;
  for (const SunDe405Row& row : sun_de405_rows) {
    const double ut = row.tt - astro::delta_t_seconds(astro::decimal_year(row.tt)) / 86400;
    const astro::precise::ApparentVector seen = sun.apparent(ut);
    ASSERT_NEAR(seen.terrestrial_time, row.tt, 1e-9);  // a tenth of a millisecond
    for (const astro::ApparentPlace& p : {seen.place, venus.sun_place(ut)}) {
      EXPECT_LT(separation_arcseconds(p.right_ascension, p.declination, row.ra, row.dec), 0.05)
          << row.tt;
      EXPECT_NEAR(p.geocentric_distance, row.distance, 5 / au_km) << row.tt;
    }
  }
}

// What each track interpolates, at a segment's nodes all at once, is the
// function at the nodes' instants, at segments a century apart over the whole
// range: the bodies within what a Julian day's last bit moves them and how
// libnova's sums round a millennium away (Mercury 5e-11 AU, the Earth 2e-11),
// the nutation within its series' agreement with
// eraNut00b, the Sun's velocity within the giants' track and the ellipses of
// the inner planets.
struct SamplerCase {
  std::string name;
  std::unique_ptr<astro::precise::detail::Sampler> (*make)(double, int);
  double length;  // days
  int count;
  double tolerance;  // in the function's unit
};

using tarvo::testing::PrintTo;

class Samplers : public ::testing::TestWithParam<SamplerCase> {};

TEST_P(Samplers, AtTheNodesAreTheFunctionAtTheirInstants) {
  const SamplerCase& c = GetParam();
  const auto sampler = c.make(c.length, c.count);
  const auto reference = c.make(c.length, c.count);
  std::vector<astro::precise::detail::Vector> values(static_cast<std::size_t>(c.count));
  const double j2000 = 2451545.0;
  for (double day = 2086307.5; day < 2816787.5; day += 36524.25 * 1.01) {
    const double start = j2000 + std::floor((day - j2000) / c.length) * c.length;
    sampler->at_nodes(start, c.length, c.count, values.data());
    for (int k = 0; k < c.count; ++k) {
      const double instant = start + c.length * (astro::chebyshev::node(k, c.count) + 1) / 2;
      const astro::precise::detail::Vector expected = reference->at(instant);
      const astro::precise::detail::Vector& value = values[static_cast<std::size_t>(k)];
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(value[i], expected[i], c.tolerance) << "node " << k << " at " << instant;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, Samplers, ::testing::ValuesIn([] {
      using astro::precise::detail::heliocentric_sampler;
      std::vector<SamplerCase> cases;
      cases.push_back(
          {"Earth", [](double l, int n) { return heliocentric_sampler(0, l, n); }, 32, 18, 2e-11});
      cases.push_back({"Mercury", [](double l, int n) { return heliocentric_sampler(1, l, n); }, 64,
                       32, 5e-11});
      cases.push_back({"Neptune", [](double l, int n) { return heliocentric_sampler(7, l, n); },
                       256, 22, 2e-11});
      cases.push_back({"Nutation", astro::precise::detail::nutation_sampler, 40, 32, 1e-15});
      cases.push_back({"SunVelocity",
                       [](double, int) {
                         return astro::precise::detail::sun_velocity_sampler(
                             astro::precise::Series::interpolated);
                       },
                       256, 16, 3e-10});
      return cases;
    }()),
    tarvo::testing::ByName{});

TEST(Range, EndsAreTheJulianDaysOfTheirDates) {
  EXPECT_EQ(astro::precise::first_julian_day, julian_day_0h(astro::precise::first_year, 1, 1));
  EXPECT_EQ(astro::precise::last_julian_day, julian_day_0h(astro::precise::last_year, 12, 31));
}

struct CoverCase {
  std::string name;
  double julian_day;
  bool covered;
};

class Covers : public ::testing::TestWithParam<CoverCase> {};

TEST_P(Covers, TellsTheDaysWithinTheRange) {
  EXPECT_EQ(astro::precise::covers(GetParam().julian_day), GetParam().covered);
}

INSTANTIATE_TEST_SUITE_P(Days, Covers,
                         ::testing::ValuesIn(std::vector<CoverCase>{
                             {"FirstDay", astro::precise::first_julian_day, true},
                             {"DayBeforeFirst", astro::precise::first_julian_day - 1, false},
                             {"LastDay", astro::precise::last_julian_day, true},
                             {"LastDayEvening", astro::precise::last_julian_day + 0.99, true},
                             {"DayAfterLast", astro::precise::last_julian_day + 1, false},
                             {"Year30000", 12678000.5, false},
                             {"NotANumber", std::nan(""), false},
                             {"Today", 2461033.5, true},
                         }),
                         tarvo::testing::ByName{});

}  // namespace

namespace {

// Mercury passes 20" from the Sun's centre on 2640 May 1 (JD 2685621.52 TT,
// by the Swiss Ephemeris), behind its disk. Within 81" of the centre the
// deflection is held back, falling to nothing at the centre, and the place
// moves on bent by at most 5.8": its path turns most where the limiter takes
// over, by about 1" from one step of 7.2 minutes to the next. A limiter a
// thousand times smaller would bend it by over 20" in the minutes around the
// closest approach and back, turning it by 13" from one step to the next.
TEST(Deflection, BehindTheSunsDiskThePathStaysSmooth) {
  Ephemeris ephemeris(1);
  constexpr double closest = 2685621.50;  // JD, UT
  constexpr double step = 0.005;          // days, 7.2 minutes
  constexpr int steps = 60;
  std::vector<double> x, y;  // arcsec, east and north of the first place
  double ra0 = 0, dec0 = 0;
  for (int i = -steps; i <= steps; ++i) {
    const astro::ApparentPlace place = ephemeris.place(closest + i * step);
    const double ra = place.right_ascension * degrees_per_hour * arcseconds_per_degree;
    const double dec = place.declination * arcseconds_per_degree;
    if (i == -steps) {
      ra0 = ra;
      dec0 = dec;
    }
    x.push_back((ra - ra0) * std::cos(place.declination * radians_per_degree));
    y.push_back(dec - dec0);
  }
  double largest = 0;  // arcsec, the largest second difference
  for (std::size_t i = 1; i + 1 < x.size(); ++i) {
    largest = std::max(largest,
                       std::hypot(x[i + 1] - 2 * x[i] + x[i - 1], y[i + 1] - 2 * y[i] + y[i - 1]));
  }
  EXPECT_LT(largest, 3.0);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "astro/phenomena.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "astro/apparent.h"
#include "astro/delta_t.h"
#include "astro/elements.h"
#include "astro/moon.h"
#include "astro/precise.h"
#include "astro/sun.h"
#include "astro/sun_apparent.h"
#include "tests/common/case_names.h"

namespace {

namespace ph = astro::phenomena;
using ph::Event;
using ph::EventKind;
using tarvo::testing::PrintTo;

constexpr double seconds_per_day = 86400;
constexpr double j2000 = 2451545.0;
constexpr int sun_body = 0;    // the fixture's numbers for the Sun
constexpr int moon_body = 10;  // and the Moon

double tt_of(double ut) {
  return ut + astro::delta_t_seconds(astro::decimal_year(ut)) / seconds_per_day;
}

astro::ApparentPlace classical_planet(double julian_day, astro::PlanetIndex planet) {
  const astro::SunPlace sun = astro::solar_position(julian_day);
  astro::ElementTables tables{};
  astro::mean_elements(julian_day, planet, tables);
  return astro::apparent_place(astro::planet_slot(tables, planet), julian_day, sun, planet);
}

ph::SearchSetup precise_setup() {
  ph::SearchSetup setup{astro::Equator::true_of_date};
  setup.theory_first = astro::precise::first_julian_day;
  setup.theory_last = astro::precise::last_julian_day + 1;
  return setup;
}

// The same with the obliquity of `source` (a planet's Ephemeris or a
// SunEphemeris), whose Sun the search takes, as the program searches.
template <class Source>
ph::SearchSetup precise_setup_of(Source& source) {
  ph::SearchSetup setup = precise_setup();
  setup.obliquity = [&source](double t) {
    const astro::precise::Obliquity o = source.obliquity(t);
    return astro::search::Slope{o.value, o.rate};
  };
  return setup;
}

const ph::SearchSetup classical_setup{astro::Equator::mean_of_date};

// The seven planets by the precise theory, their events of [first, last],
// the Sun and the obliquity Mercury's object gives.
std::vector<std::vector<Event>> precise_planets(double first, double last) {
  std::vector<std::unique_ptr<astro::precise::Ephemeris>> ephemerides;
  std::vector<ph::PlanetPlaces> planets;
  for (astro::PlanetIndex p = 1; p <= 7; ++p) {
    ephemerides.push_back(std::make_unique<astro::precise::Ephemeris>(p));
    astro::precise::Ephemeris& e = *ephemerides.back();
    planets.push_back({p, [&e](double t) { return e.place(t); }});
  }
  astro::precise::Ephemeris& sun = *ephemerides.front();
  return ph::planets_events(
      planets, [&](double t) { return sun.sun_place(t); }, precise_setup_of(sun), first, last);
}

std::vector<std::vector<Event>> classical_planets(double first, double last) {
  std::vector<ph::PlanetPlaces> planets;
  for (astro::PlanetIndex p = 1; p <= 7; ++p) {
    planets.push_back({p, [p](double t) { return classical_planet(t, p); }});
  }
  return ph::planets_events(planets, astro::sun_apparent::classical_place, classical_setup, first,
                            last);
}

// The Moon by ELP 2000-82B, as an apparent place of date.
struct MoonPlaces {
  astro::moon::Track track;
  astro::ApparentPlace operator()(double t) {
    const astro::moon::MoonPlace m = astro::moon::apparent_place_at_ut(track, t);
    return {m.right_ascension, m.declination, m.phase_angle, m.magnitude, m.geocentric_distance};
  }
};

// ---------------------------------------------------------------------------
// The names scripts read.

TEST(EventName, EveryKindIsSpelledAsScriptsReadIt) {
  const std::map<EventKind, std::string_view> names = {
      {EventKind::conjunction, "conjunction"},
      {EventKind::inferior_conjunction, "inferior_conjunction"},
      {EventKind::superior_conjunction, "superior_conjunction"},
      {EventKind::opposition, "opposition"},
      {EventKind::greatest_elongation_east, "greatest_elongation_east"},
      {EventKind::greatest_elongation_west, "greatest_elongation_west"},
      {EventKind::station_retrograde, "station_retrograde"},
      {EventKind::station_direct, "station_direct"},
      {EventKind::closest_approach, "closest_approach"},
      {EventKind::new_moon, "new_moon"},
      {EventKind::first_quarter, "first_quarter"},
      {EventKind::full_moon, "full_moon"},
      {EventKind::last_quarter, "last_quarter"},
      {EventKind::perigee, "perigee"},
      {EventKind::apogee, "apogee"},
      {EventKind::march_equinox, "march_equinox"},
      {EventKind::june_solstice, "june_solstice"},
      {EventKind::september_equinox, "september_equinox"},
      {EventKind::december_solstice, "december_solstice"},
  };
  EXPECT_EQ(names.size(), 19u);
  for (const auto& [kind, name] : names) EXPECT_EQ(ph::event_name(kind), name);
}

// ---------------------------------------------------------------------------
// The ecliptic of date.

// IAU 2006's mean obliquity at J2000.0 is 84381.406" (Hilton et al. 2006);
// the true one adds the nutation in obliquity, within the 9.2" of its main
// term.
TEST(Obliquity, MeanIsIau2006sAndTrueAddsTheNutation) {
  const double j2000_ut = j2000 - astro::delta_t_seconds(2000.0) / seconds_per_day;
  constexpr double arcseconds = 180 / M_PI * 3600;
  EXPECT_NEAR(ph::obliquity_of_date(j2000_ut, astro::Equator::mean_of_date) * arcseconds, 84381.406,
              0.001);
  for (double ut = j2000 - 3650; ut < j2000 + 3650; ut += 97.3) {
    const double mean = ph::obliquity_of_date(ut, astro::Equator::mean_of_date);
    const double true_ = ph::obliquity_of_date(ut, astro::Equator::true_of_date);
    EXPECT_LT(std::abs(true_ - mean) * arcseconds, 10.0) << ut;
    double dpsi = 0, deps = 0;
    eraNut00b(tt_of(ut), 0, &dpsi, &deps);
    EXPECT_DOUBLE_EQ(true_, mean + deps) << ut;
  }
}

struct EclipticCase {
  const char* name;
  double right_ascension;  // hours
  double declination;      // degrees, as a multiple of the obliquity where marked
  bool declination_is_obliquity;
  std::array<double, 3> expected;  // unit vector, ecliptic of date
};

class EclipticVector : public ::testing::TestWithParam<EclipticCase> {};

// The equinox, the solstice (on the ecliptic at longitude 90) and the
// ecliptic's north pole (18 h, 90 degrees less the obliquity).
TEST_P(EclipticVector, TurnsTheEquatorOntoTheEcliptic) {
  const EclipticCase& c = GetParam();
  const double obliquity = 23.44 * M_PI / 180;
  const double dec = c.declination_is_obliquity ? c.declination * 23.44 : c.declination;
  const std::array<double, 3> v =
      ph::ecliptic_vector(astro::ApparentPlace{c.right_ascension, dec, 0, 0, 2.5}, obliquity);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(v[i], 2.5 * c.expected[i], 1e-14) << i;
}

INSTANTIATE_TEST_SUITE_P(Places, EclipticVector,
                         ::testing::Values(EclipticCase{"equinox", 0, 0, false, {1, 0, 0}},
                                           EclipticCase{"autumn_equinox", 12, 0, false, {-1, 0, 0}},
                                           EclipticCase{"june_solstice", 6, 1, true, {0, 1, 0}},
                                           EclipticCase{
                                               "ecliptic_pole", 18, 90 - 23.44, false, {0, 0, 1}}),
                         tarvo::testing::ByName{});

// ---------------------------------------------------------------------------
// Against Skyfield's searches over DE405.

// One row of tests/astro/events_de405.inc (tools/accuracy/events.py --fixture).
struct ReferenceEvent {
  int body;          // 1..7 a planet, sun_body, moon_body
  const char* kind;  // the event's name
  double tt;         // Julian day, TT
};

const std::vector<ReferenceEvent> reference_events = {
#include "tests/astro/events_de405.inc"
};

// How far the precise theory's events may lie from DE405's, seconds: the
// issue's goals, 60 s for the crossings of longitude, 10 minutes for the
// greatest elongations, 30 for the stations (measured over 1960-2059 within
// 3 s, 2.4 s and 16 s, to Saturn). Uranus and Neptune are as far as the
// theory's own longitude leaves them: the precise theory's Neptune is up to
// 3.2" from DE405 (docs/accuracy.md), which is 80 s of its motion from the
// Sun at conjunction, and its events are all as far (42 s for Uranus). The
// closest approaches, perigees and apogees are flat: 2 minutes.
double tolerance(int body, std::string_view kind) {
  if (kind.starts_with("greatest_elongation")) return 600;
  if (kind.starts_with("station")) return 1800;
  if (kind == "closest_approach" || kind == "perigee" || kind == "apogee") return 120;
  if (body == 7) return 100;
  return 60;
}

std::vector<ReferenceEvent> reference_of(int body) {
  std::vector<ReferenceEvent> rows;
  std::copy_if(reference_events.begin(), reference_events.end(), std::back_inserter(rows),
               [body](const ReferenceEvent& e) { return e.body == body; });
  return rows;
}

// Every reference event is found, once, of its kind and within its
// tolerance, and nothing else is found between the first and the last.
void expect_the_reference(int body, const std::vector<Event>& found) {
  const std::vector<ReferenceEvent> rows = reference_of(body);
  ASSERT_FALSE(rows.empty());
  std::vector<Event> inside;
  for (const Event& e : found) {
    const double tt = tt_of(e.julian_day);
    if (tt > rows.front().tt - 0.5 && tt < rows.back().tt + 0.5) inside.push_back(e);
  }
  ASSERT_EQ(inside.size(), rows.size()) << "body " << body;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(ph::event_name(inside[i].kind), rows[i].kind)
        << "body " << body << " at " << rows[i].tt;
    EXPECT_NEAR(tt_of(inside[i].julian_day), rows[i].tt,
                tolerance(body, rows[i].kind) / seconds_per_day)
        << "body " << body << " " << rows[i].kind << " at " << rows[i].tt;
  }
}

// 2024 January 1 to 2027 January 1, 0h UT.
constexpr double fixture_first = 2460310.5;
constexpr double fixture_last = 2461406.5;

TEST(PhenomenaDe405, PlanetsEventsOfThePreciseTheoryAreSkyfieldsOverDe405) {
  const std::vector<std::vector<Event>> found = precise_planets(fixture_first, fixture_last);
  for (int planet = 1; planet <= 7; ++planet) {
    expect_the_reference(planet, found[static_cast<std::size_t>(planet - 1)]);
  }
}

TEST(PhenomenaDe405, SeasonsOfThePreciseSunAreSkyfieldsOverDe405) {
  astro::precise::SunEphemeris sun;
  expect_the_reference(sun_body,
                       ph::sun_events([&](double t) { return sun.place(t); }, precise_setup_of(sun),
                                      fixture_first, fixture_last));
}

TEST(PhenomenaDe405, MoonsPhasesPerigeesAndApogeesAreSkyfieldsOverDe405) {
  astro::precise::SunEphemeris sun;
  MoonPlaces moon;
  expect_the_reference(
      moon_body,
      ph::moon_events([&](double t) { return moon(t); }, [&](double t) { return sun.place(t); },
                      precise_setup_of(sun), fixture_first, fixture_first + 190));
}

// The values of an event: the elongation is the angle from the Sun (the
// inferior conjunction of Mercury of 2024 April 11 passed 2.2 degrees from
// it, the opposition of Jupiter of 2024 December 7 at 179.3 degrees), the
// distance the light-time corrected one, the magnitude the theory's.
TEST(Phenomena, EventsCarryTheBodysPlaceAtTheirInstant) {
  astro::precise::Ephemeris mercury(1), jupiter(4), reference(4);
  const std::vector<Event> inner = ph::planet_events(
      1, [&](double t) { return mercury.place(t); }, [&](double t) { return mercury.sun_place(t); },
      precise_setup_of(mercury), 2460410.5, 2460415.5);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].kind, EventKind::inferior_conjunction);
  EXPECT_NEAR(inner[0].elongation, 2.22, 0.01);
  const std::vector<Event> outer = ph::planet_events(
      4, [&](double t) { return jupiter.place(t); }, [&](double t) { return jupiter.sun_place(t); },
      precise_setup_of(jupiter), 2460650.5, 2460653.5);
  ASSERT_EQ(outer.size(), 2u);
  EXPECT_EQ(outer[0].kind, EventKind::closest_approach);
  EXPECT_EQ(outer[1].kind, EventKind::opposition);
  EXPECT_NEAR(outer[1].elongation, 179.33, 0.01);
  const astro::ApparentPlace at = reference.place(outer[1].julian_day);
  EXPECT_DOUBLE_EQ(outer[1].distance, at.geocentric_distance);
  EXPECT_DOUBLE_EQ(outer[1].magnitude, at.magnitude);
  EXPECT_NEAR(outer[1].longitude, 76.256, 0.001);
}

// ---------------------------------------------------------------------------
// The search itself.

// Cut into pieces anywhere, a span gives the same events: none is lost or
// found twice where two pieces meet, whatever the sample grid (each piece's
// starts at its own first instant).
TEST(Phenomena, SpanCutIntoPiecesGivesTheSameEvents) {
  const double first = 2460310.5, last = first + 400;
  const auto search = [](double from, double to) {
    return classical_planets(from, to)[0];  // Mercury, the quickest
  };
  const std::vector<Event> whole = search(first, last);
  ASSERT_GT(whole.size(), 20u);
  std::vector<Event> pieces;
  double from = first;
  for (double to : {first + 17.3, first + 17.30001, first + 61.77, first + 199.0, last}) {
    const std::vector<Event> piece = search(from, to);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
    from = to;
  }
  ASSERT_EQ(pieces.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(pieces[i].kind, whole[i].kind) << i;
    EXPECT_NEAR(pieces[i].julian_day, whole[i].julian_day, 1e-5) << i;
  }
}

// A span shorter than the sampling step, a span of one instant and an
// inverted span: only the events inside, and no failure.
TEST(Phenomena, ShortAndEmptySpans) {
  const double march_equinox_2024 = 2460389.6294;  // 2024 March 20 03:06 UT
  astro::precise::SunEphemeris sun;
  const ph::PlaceFunction place = [&](double t) { return sun.place(t); };
  const std::vector<Event> near = ph::sun_events(
      place, precise_setup_of(sun), march_equinox_2024 - 0.01, march_equinox_2024 + 0.01);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0].kind, EventKind::march_equinox);
  EXPECT_NEAR(near[0].julian_day, march_equinox_2024, 1e-4);
  EXPECT_TRUE(
      ph::sun_events(place, precise_setup(), near[0].julian_day + 1e-4, near[0].julian_day + 0.5)
          .empty());
  EXPECT_TRUE(
      ph::sun_events(place, precise_setup(), march_equinox_2024, march_equinox_2024 - 1).empty());
  EXPECT_TRUE(ph::sun_events(place, precise_setup(), march_equinox_2024 + 1, march_equinox_2024 + 1)
                  .empty());
}

// At the ends of the precise theory's years the search asks the theories
// nothing outside them.
TEST(Phenomena, AsksTheTheoriesNothingOutsideTheirSpan) {
  double earliest = INFINITY, latest = -INFINITY;
  astro::precise::Ephemeris mars(3);
  const auto watched = [&](ph::PlaceFunction f) {
    return ph::PlaceFunction([&earliest, &latest, f](double t) {
      earliest = std::fmin(earliest, t);
      latest = std::fmax(latest, t);
      return f(t);
    });
  };
  const ph::SearchSetup setup = precise_setup_of(mars);
  const ph::PlaceFunction planet = watched([&](double t) { return mars.place(t); });
  const ph::PlaceFunction sun_place = watched([&](double t) { return mars.sun_place(t); });
  ph::planet_events(3, planet, sun_place, setup, setup.theory_first, setup.theory_first + 40);
  ph::planet_events(3, planet, sun_place, setup, setup.theory_last - 40, setup.theory_last);
  EXPECT_GE(earliest, setup.theory_first);
  EXPECT_LE(latest, setup.theory_last);
}

// ---------------------------------------------------------------------------
// No event missed or doubled over 1000-2999.

// The events of each synodic period in the one order they come in, from the
// conjunction that opens it.
const std::vector<EventKind> inner_cycle = {
    EventKind::superior_conjunction, EventKind::greatest_elongation_east,
    EventKind::station_retrograde,   EventKind::inferior_conjunction,
    EventKind::station_direct,       EventKind::greatest_elongation_west};
const std::vector<EventKind> outer_cycle = {EventKind::conjunction, EventKind::station_retrograde,
                                            EventKind::opposition, EventKind::station_direct};

struct Synodic {
  double shortest;  // days, conjunction to conjunction of the same kind
  double longest;
};

// The synodic periods' spread, a few days beyond what 1000-2999 shows: the
// two orbits' eccentricities make Mercury's vary from 104 to 132 days,
// Venus's from 575 to 592, Mars's from 766 to 804, Jupiter's from 395 to
// 403, Saturn's from 376 to 380, Uranus's 369 to 370, Neptune's 367.4 to
// 367.6. A missed conjunction doubles a gap, a doubled one halves it.
const std::map<int, Synodic> synodic = {
    {1, {100, 136}}, {2, {570, 597}}, {3, {760, 810}},     {4, {391, 407}},
    {5, {372, 384}}, {6, {367, 372}}, {7, {366.5, 368.5}},
};

void expect_physical_order(int planet, const std::vector<Event>& events) {
  const std::vector<EventKind>& cycle = planet <= 2 ? inner_cycle : outer_cycle;
  std::vector<const Event*> main;
  std::vector<double> approaches, conjunctions;
  for (const Event& e : events) {
    if (e.kind == EventKind::closest_approach) {
      approaches.push_back(e.julian_day);
    } else {
      main.push_back(&e);
    }
    if (e.kind == cycle.front()) conjunctions.push_back(e.julian_day);
  }
  ASSERT_GT(main.size(), cycle.size());
  const auto start = static_cast<std::size_t>(
      std::find(cycle.begin(), cycle.end(), main.front()->kind) - cycle.begin());
  ASSERT_LT(start, cycle.size());
  for (std::size_t i = 0; i < main.size(); ++i) {
    ASSERT_EQ(main[i]->kind, cycle[(start + i) % cycle.size()])
        << "planet " << planet << " at JD " << main[i]->julian_day;
  }
  const Synodic period = synodic.at(planet);
  for (std::size_t i = 1; i < conjunctions.size(); ++i) {
    const double gap = conjunctions[i] - conjunctions[i - 1];
    EXPECT_GT(gap, period.shortest) << "planet " << planet << " at JD " << conjunctions[i];
    EXPECT_LT(gap, period.longest) << "planet " << planet << " at JD " << conjunctions[i];
  }
  // One closest approach in each synodic period.
  std::size_t a = 0;
  for (std::size_t i = 1; i < conjunctions.size(); ++i) {
    int inside = 0;
    while (a < approaches.size() && approaches[a] < conjunctions[i]) {
      if (approaches[a] >= conjunctions[i - 1]) ++inside;
      ++a;
    }
    ASSERT_EQ(inside, 1) << "planet " << planet << " before JD " << conjunctions[i];
  }
}

TEST(PhenomenaOrder, ClassicalPlanetsKeepTheirOrderOver1000To2999) {
  const std::vector<std::vector<Event>> found =
      classical_planets(astro::precise::first_julian_day, astro::precise::last_julian_day + 1);
  for (int planet = 1; planet <= 7; ++planet) {
    expect_physical_order(planet, found[static_cast<std::size_t>(planet - 1)]);
  }
}

// The precise theory over the first and the last fifty years of its years
// (tools/accuracy/events.py holds all of them, and the Moon).
TEST(PhenomenaOrder, PrecisePlanetsKeepTheirOrderAtTheEndsOfTheirYears) {
  const double fifty_years = 18262.5;
  for (const double first :
       {astro::precise::first_julian_day, astro::precise::last_julian_day + 1 - fifty_years}) {
    const std::vector<std::vector<Event>> found = precise_planets(first, first + fifty_years);
    for (int planet = 1; planet <= 7; ++planet) {
      expect_physical_order(planet, found[static_cast<std::size_t>(planet - 1)]);
    }
  }
}

TEST(PhenomenaOrder, SeasonsAndPhasesCycleInOrder) {
  const double first = astro::precise::first_julian_day;
  const double last = astro::precise::last_julian_day + 1;
  const std::vector<Event> seasons =
      ph::sun_events(astro::sun_apparent::classical_place, classical_setup, first, last);
  ASSERT_EQ(seasons.size(), 4u * 2000u);
  for (std::size_t i = 0; i < seasons.size(); ++i) {
    EXPECT_EQ(static_cast<int>(seasons[i].kind),
              static_cast<int>(EventKind::march_equinox) + static_cast<int>(i % 4))
        << seasons[i].julian_day;
    if (i > 0) {
      const double gap = seasons[i].julian_day - seasons[i - 1].julian_day;
      EXPECT_GT(gap, 88) << seasons[i].julian_day;
      EXPECT_LT(gap, 95) << seasons[i].julian_day;
    }
  }
  // Ten years of the Moon: quarters in turn, a week apart; perigee and
  // apogee in turn.
  MoonPlaces moon;
  const std::vector<Event> events =
      ph::moon_events([&](double t) { return moon(t); }, astro::sun_apparent::classical_place,
                      classical_setup, j2000, j2000 + 3652.5);
  std::vector<const Event*> quarters, distances;
  for (const Event& e : events) {
    (e.kind == EventKind::perigee || e.kind == EventKind::apogee ? distances : quarters)
        .push_back(&e);
  }
  EXPECT_NEAR(static_cast<double>(quarters.size()), 3652.5 / 29.5306 * 4, 4);
  for (std::size_t i = 1; i < quarters.size(); ++i) {
    const int step =
        (static_cast<int>(quarters[i]->kind) - static_cast<int>(quarters[i - 1]->kind) + 4) % 4;
    EXPECT_EQ(step, 1) << quarters[i]->julian_day;
    const double gap = quarters[i]->julian_day - quarters[i - 1]->julian_day;
    EXPECT_GT(gap, 6) << quarters[i]->julian_day;
    EXPECT_LT(gap, 9) << quarters[i]->julian_day;
  }
  for (std::size_t i = 1; i < distances.size(); ++i) {
    EXPECT_NE(distances[i]->kind, distances[i - 1]->kind) << distances[i]->julian_day;
  }
}

}  // namespace

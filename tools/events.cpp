// SPDX-License-Identifier: MIT
// The events of a span as astro/phenomena.h finds them, and the precise
// theory's apparent Sun (astro/precise.h, SunEphemeris), for the accuracy tool
// (tools/accuracy/events.py), which holds them against DE405.
//
//   tarvo-events [--classic] BODY FIRST LAST
//   tarvo-events --sun < instants
//
// BODY is a planet's number 1..7, "planets" (the seven in one search), "sun"
// or "moon"; FIRST and LAST are Julian days (UT). Each line written is one
// event: the body (its number, "sun" or "moon"), the event's name, its instant as a
// Julian day in UT and in TT (UT + the program's Delta T), the elongation
// (degrees), the ecliptic longitude of date (degrees), the distance (AU) and
// the magnitude. The precise theory's places as the program takes them (a
// planet's search its Sun and obliquity from the planet's own Ephemeris, the
// seven planets' from Mercury's; the Sun's and the Moon's, ELP 2000-82B,
// from a SunEphemeris), or with --classic the classical theory's (the Moon
// then with the classical Sun, the mean equator).
// With --sun, each line read holds an instant, TT as a Julian day, and each
// line written the instant and the Sun's apparent right ascension (hours),
// declination (degrees) of date and distance (AU).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "astro/apparent.h"
#include "astro/delta_t.h"
#include "astro/elements.h"
#include "astro/moon.h"
#include "astro/phenomena.h"
#include "astro/precise.h"
#include "astro/sun.h"
#include "astro/sun_apparent.h"

namespace {

namespace ph = astro::phenomena;

int usage() {
  std::cerr << "usage: tarvo-events [--classic] BODY FIRST LAST | tarvo-events --sun < instants\n";
  return 2;
}

bool number(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

astro::ApparentPlace classical_planet(double julian_day, astro::PlanetIndex planet) {
  const astro::SunPlace sun = astro::solar_position(julian_day);
  astro::ElementTables tables{};
  astro::mean_elements(julian_day, planet, tables);
  return astro::apparent_place(astro::planet_slot(tables, planet), julian_day, sun, planet);
}

// The Sun asks an instant in UT: the TT read less the program's Delta T
// there, whose TT (printed) is the one read to a microsecond.
int sun_places() {
  astro::precise::SunEphemeris sun;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream fields(line);
    double tt = 0;
    if (!(fields >> tt)) continue;
    const double ut = tt - astro::delta_t_seconds(astro::decimal_year(tt)) / 86400;
    const astro::precise::ApparentVector v = sun.apparent(ut);
    const astro::ApparentPlace& p = v.place;
    std::printf("%.9f %.12f %.11f %.12f\n", v.terrestrial_time, p.right_ascension, p.declination,
                p.geocentric_distance);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--sun") == 0) return sun_places();
  int at = 1;
  const bool classic = argc > 1 && std::strcmp(argv[1], "--classic") == 0;
  if (classic) ++at;
  if (argc - at != 3) return usage();
  const std::string body = argv[at];
  double first = 0, last = 0;
  if (!number(argv[at + 1], first) || !number(argv[at + 2], last)) return usage();

  ph::SearchSetup setup{classic ? astro::Equator::mean_of_date : astro::Equator::true_of_date};
  if (!classic) {
    setup.theory_first = astro::precise::first_julian_day;
    setup.theory_last = astro::precise::last_julian_day + 1;
  }
  // Made only for the precise theory: its first call takes libnova's tables.
  // The Sun's places and the obliquity come from the first planet's
  // Ephemeris or from precise_sun, as the program takes them.
  std::optional<astro::precise::SunEphemeris> precise_sun;
  std::vector<std::unique_ptr<astro::precise::Ephemeris>> ephemerides;
  ph::PlaceFunction sun;
  const auto take_the_obliquity_of = [&](auto& source) {
    setup.obliquity = [&source](double t) {
      const astro::precise::Obliquity o = source.obliquity(t);
      return astro::search::Slope{o.value, o.rate};
    };
  };
  if (classic) {
    sun = astro::sun_apparent::classical_place;
  } else if (body == "sun" || body == "moon") {
    precise_sun.emplace();
    sun = [&](double t) { return precise_sun->place(t); };
    take_the_obliquity_of(*precise_sun);
  }
  // The events of each body searched, after the body's word.
  std::vector<std::pair<std::string, std::vector<ph::Event>>> found;
  if (body == "sun") {
    found.emplace_back("sun", ph::sun_events(sun, setup, first, last));
  } else if (body == "moon") {
    astro::moon::Ephemeris ephemeris;  // the program's Moon (app/theory.cpp's)
    const ph::PlaceFunction moon = [&](double t) {
      const astro::moon::MoonPlace m = ephemeris.place_at_ut(t);
      return astro::ApparentPlace{m.right_ascension, m.declination, m.phase_angle, m.magnitude,
                                  m.geocentric_distance};
    };
    found.emplace_back("moon", ph::moon_events(moon, sun, setup, first, last));
  } else {
    int from = 1, to = 7;
    if (body != "planets") {
      double index = 0;
      if (!number(body.c_str(), index) || index < 1 || index > 7 || index != std::floor(index)) {
        return usage();
      }
      from = to = static_cast<int>(index);
    }
    std::vector<ph::PlanetPlaces> planets;
    for (int i = from; i <= to; ++i) {
      const auto planet = static_cast<astro::PlanetIndex>(i);
      if (classic) {
        planets.push_back({planet, [planet](double t) { return classical_planet(t, planet); }});
        continue;
      }
      ephemerides.push_back(std::make_unique<astro::precise::Ephemeris>(planet));
      astro::precise::Ephemeris& ephemeris = *ephemerides.back();
      planets.push_back({planet, [&ephemeris](double t) { return ephemeris.place(t); }});
      if (ephemerides.size() == 1) {
        sun = [&ephemeris](double t) { return ephemeris.sun_place(t); };
        take_the_obliquity_of(ephemeris);
      }
    }
    std::vector<std::vector<ph::Event>> events =
        ph::planets_events(planets, sun, setup, first, last);
    for (std::size_t i = 0; i < events.size(); ++i) {
      found.emplace_back(std::to_string(from + static_cast<int>(i)), std::move(events[i]));
    }
  }
  for (const auto& [word, events] : found) {
    for (const ph::Event& e : events) {
      const double tt =
          e.julian_day + astro::delta_t_seconds(astro::decimal_year(e.julian_day)) / 86400;
      std::printf("%s %s %.8f %.8f %.6f %.6f %.9f %.3f\n", word.c_str(),
                  std::string(ph::event_name(e.kind)).c_str(), e.julian_day, tt, e.elongation,
                  e.longitude, e.distance, e.magnitude);
    }
  }
  return 0;
}

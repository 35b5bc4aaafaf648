// SPDX-License-Identifier: MIT
// tarvo-observer-accuracy: how far tarvo's places from a site, and its
// risings, transits and settings, are from a reference computed elsewhere.
//
//   tarvo-observer-accuracy DIR
//
// DIR holds the reference as tools/accuracy/observer.py writes it (Skyfield
// over JPL DE405), one record a line, comma-separated:
//   places.csv  latitude, longitude, height, planet, JD (UT1), geocentric RA
//               (h), Dec (deg), distance (AU), topocentric RA, Dec, distance,
//               hour angle (h), airless altitude, azimuth, refracted altitude
//   days.csv    name, latitude, longitude, height, planet, 0h (UT1), up at 0h
//   events.csv  day (line of days.csv from 0), kind (0 rise, 1 transit,
//               2 set), JD (UT1), azimuth, airless altitude
// The same is computed with the precise theory (astro/observer.h,
// astro/rise_set.h) and the differences go to standard output as a section of
// Markdown for docs/accuracy.md (@SKYFIELD@ stands for Skyfield's version).
// Exits 0, or 1 when a file cannot be read or a line is not understood.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "astro/observer.h"
#include "astro/precise.h"
#include "astro/rise_set.h"

namespace {

constexpr double radians_per_degree = M_PI / 180;
constexpr double arcseconds_per_radian = 180 / M_PI * 3600;
constexpr const char* names[] = {"",        "Mercury", "Venus",  "Mars",
                                 "Jupiter", "Saturn",  "Uranus", "Neptune"};

struct Failure {
  std::string why;
};

std::vector<std::vector<std::string>> read_csv(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure{path + ": cannot be read"};
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, ',')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

double number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') throw Failure{"not a number: " + text};
  return value;
}

// A whole number from lo to hi, or a complaint.
int whole(const std::string& text, int lo, int hi) {
  const double value = number(text);
  if (!(value >= lo && value <= hi) || value != std::floor(value)) {
    throw Failure{"not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                  ": " + text};
  }
  return static_cast<int>(value);
}

double separation(double a1, double b1, double a2, double b2, double scale) {
  const double x1 = a1 * scale * radians_per_degree, y1 = b1 * radians_per_degree;
  const double x2 = a2 * scale * radians_per_degree, y2 = b2 * radians_per_degree;
  const double h = std::pow(std::sin((y2 - y1) / 2), 2) +
                   std::cos(y1) * std::cos(y2) * std::pow(std::sin((x2 - x1) / 2), 2);
  return 2 * std::asin(std::sqrt(h)) * arcseconds_per_radian;
}

struct Spread {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  double quantile(double q) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
  }
};

astro::PlaceSource precise_theory(int planet) {
  auto ephemeris =
      std::make_shared<astro::precise::Ephemeris>(static_cast<astro::PlanetIndex>(planet));
  return {[ephemeris](double jd) { return ephemeris->place(jd); },
          astro::Equator::true_of_date,
          astro::precise::first_julian_day,
          astro::precise::last_julian_day + 1,
          {}};
}

void places(const std::string& dir) {
  std::map<int, Spread> radec, altaz;
  double reduced_radec = 0, reduced_altaz = 0, reduced_hour_angle = 0;
  double refracted = 0, refracted_below = 0;  // arcseconds: above and below the apparent horizon
  std::size_t count = 0, sites = 0;
  std::vector<std::string> seen;
  for (const auto& f : read_csv(dir + "/places.csv")) {
    if (f.size() != 15) throw Failure{"places.csv: a line without 15 fields"};
    std::vector<double> v;
    for (const auto& field : f) v.push_back(number(field));
    const astro::Site site{v[0], v[1], v[2]};
    const int planet = whole(f[3], 1, 7);
    const double jd = v[4];
    const std::string key = f[0] + "," + f[1] + "," + f[2];
    if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
    astro::Observer observer(site, astro::Equator::true_of_date);
    astro::precise::Ephemeris ephemeris(static_cast<astro::PlanetIndex>(planet));
    const astro::TopocentricPlace t = observer.place(ephemeris.place(jd), jd);
    radec[planet].add(separation(t.right_ascension, t.declination, v[8], v[9], 15));
    altaz[planet].add(separation(t.azimuth, t.altitude, v[13], v[12], 1));
    // The reduction alone, from Skyfield's own geocentric place.
    const astro::TopocentricPlace r = observer.place({v[5], v[6], 0, 0, v[7]}, jd);
    reduced_radec =
        std::fmax(reduced_radec, separation(r.right_ascension, r.declination, v[8], v[9], 15));
    reduced_altaz = std::fmax(reduced_altaz, separation(r.azimuth, r.altitude, v[13], v[12], 1));
    reduced_hour_angle =
        std::fmax(reduced_hour_angle, std::abs(std::remainder(r.hour_angle - v[11], 24)) * 54000 *
                                          std::cos(v[9] * radians_per_degree));
    // Skyfield refracts only between -1 and 89.9 degrees of apparent altitude.
    if (v[12] > -1 && v[14] > -1 && v[14] < 89.9) {
      double& worst = v[14] >= 0 ? refracted : refracted_below;
      worst = std::fmax(worst, std::abs(r.refracted_altitude - v[14]) * 3600);
    }
    ++count;
  }
  sites = seen.size();
  std::printf(
      "### Places from a site\n\n"
      "%zu instants at %zu sites (every planet, spread over 1960-2059 and over the day, and "
      "some at rising and setting), the precise theory's place seen from the site "
      "(astro::Observer) against Skyfield's topocentric apparent place over DE405: right "
      "ascension and declination of date, and the airless altitude and azimuth, as great-circle "
      "separations. The goals are the geocentric place's: every place within 1\" (3.5\" for "
      "Uranus and Neptune).\n\n",
      count, sites);
  std::printf(
      "| Planet | RA/Dec median (\") | 95 %% (\") | largest (\") | alt/az median (\") | 95 %% "
      "(\") | largest (\") | goal (\") |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (int planet = 1; planet <= 7; ++planet) {
    std::printf("| %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.1f |\n", names[planet],
                radec[planet].quantile(0.5), radec[planet].quantile(0.95),
                radec[planet].quantile(1), altaz[planet].quantile(0.5),
                altaz[planet].quantile(0.95), altaz[planet].quantile(1), planet >= 6 ? 3.5 : 1.0);
  }
  std::printf(
      "\nThe reduction alone (Skyfield's own geocentric place seen from the site by "
      "tarvo, against Skyfield's topocentric place) differs by at most %.4f\" in right "
      "ascension and declination, %.4f\" in altitude and azimuth and %.4f\" in hour angle "
      "(times cos dec): the IAU 2000B nutation of tarvo's sidereal time against Skyfield's "
      "2000A, and the site taken from the apparent rather than the geometric vector. The "
      "refracted altitude (Saemundsson's formula, 1010 hPa, 10 C) is within %.1f\" of "
      "Skyfield's (Bennett's formula at the apparent altitude) from the apparent horizon up; "
      "below it, down to -1 degree, where neither formula was fitted, they part by up to "
      "%.1f\".\n\n",
      reduced_radec, reduced_altaz, reduced_hour_angle, refracted, refracted_below);
}

void events(const std::string& dir) {
  struct Day {
    std::string name;
    astro::Site site;
    int planet;
    double start;
    bool up;
    std::vector<std::vector<double>> events;  // kind, jd, azimuth, altitude
  };
  std::vector<Day> days;
  for (const auto& f : read_csv(dir + "/days.csv")) {
    if (f.size() != 7) throw Failure{"days.csv: a line without 7 fields"};
    days.push_back({f[0],
                    {number(f[1]), number(f[2]), number(f[3])},
                    static_cast<int>(number(f[4])),
                    number(f[5]),
                    number(f[6]) != 0,
                    {}});
  }
  for (const auto& f : read_csv(dir + "/events.csv")) {
    if (f.size() != 5) throw Failure{"events.csv: a line without 5 fields"};
    const auto day = static_cast<std::size_t>(whole(f[0], 0, static_cast<int>(days.size()) - 1));
    days[day].events.push_back({number(f[1]), number(f[2]), number(f[3]), number(f[4])});
  }

  std::map<int, Spread> times, polar;
  std::map<int, int> day_count, event_count;
  std::vector<std::string> differing;
  for (const Day& day : days) {
    astro::RiseSetSearch search(day.site, precise_theory(day.planet));
    const astro::HorizonDay found = search.day(day.start);
    const bool pole = std::abs(day.site.latitude) == 90;
    std::vector<astro::HorizonEvent> ours;
    for (int i = 0; i < found.count; ++i) {
      const auto& e = found.events[static_cast<std::size_t>(i)];
      if (!(pole && e.kind == astro::HorizonEventKind::transit)) ours.push_back(e);
    }
    ++day_count[day.planet];
    bool same = ours.size() == day.events.size();
    for (std::size_t i = 0; same && i < ours.size(); ++i) {
      same = static_cast<int>(ours[i].kind) == static_cast<int>(day.events[i][0]);
    }
    const bool crossings =
        std::any_of(day.events.begin(), day.events.end(), [](const auto& e) { return e[0] != 1; });
    if (!crossings) same = same && found.up_all_day == day.up && found.down_all_day == !day.up;
    if (!same) {
      differing.push_back(day.name);
      continue;
    }
    for (std::size_t i = 0; i < ours.size(); ++i) {
      ++event_count[day.planet];
      const double reference = day.events[i][1];
      if (std::abs(day.site.latitude) <= 80) {
        times[day.planet].add(std::abs(ours[i].julian_day - reference) * 86400);
      } else {
        // Near the poles: the altitude (or the hour angle) at the reference's instant.
        const astro::TopocentricPlace there = search.place(day.start, reference);
        polar[day.planet].add(ours[i].kind == astro::HorizonEventKind::transit
                                  ? std::abs(there.hour_angle) * 54000 *
                                        std::cos(there.declination * radians_per_degree)
                                  : std::abs(there.altitude - astro::standard_horizon) * 3600);
      }
    }
  }
  std::printf(
      "### Risings, transits and settings\n\n"
      "%zu UT days (every planet at 45 N, 34 S, the date line from either side, a 4000 m "
      "site, 78 N and 78 S on days spread over 1960-2059, and the special days "
      "tools/accuracy/observer.py finds: two risings, settings or transits in a day, none in "
      "a day, a transit minutes after 0h, the end of a polar night, up or down all day, a "
      "crossing at the poles and at 89.5 N), astro::RiseSetSearch with the precise theory "
      "against Skyfield's almanac (risings_and_settings at -0 deg 34', meridian_transits, "
      "refined to a millisecond). The events must be the same, in the same order, and the "
      "day up or down all day alike; at the poles Skyfield has no transit, which is left out. "
      "Within 80 degrees of the equator the times are compared (goal: 2 s); beyond, where the "
      "altitude can move by thousandths of an arcsecond a second, the airless altitude (for a "
      "rising or setting) or the hour angle times cos dec (for a transit) at Skyfield's "
      "instant.\n\n",
      days.size());
  std::printf(
      "| Planet | days | events | time median (s) | 95 %% (s) | largest (s) | beyond 80 deg: "
      "largest (\") |\n|---|---:|---:|---:|---:|---:|---:|\n");
  for (int planet = 1; planet <= 7; ++planet) {
    char beyond[32] = "-";
    if (!polar[planet].values.empty()) {
      std::snprintf(beyond, sizeof beyond, "%.3f", polar[planet].quantile(1));
    }
    std::printf("| %s | %d | %d | %.3f | %.3f | %.3f | %s |\n", names[planet], day_count[planet],
                event_count[planet], times[planet].quantile(0.5), times[planet].quantile(0.95),
                times[planet].quantile(1), beyond);
  }
  std::printf("\nDays whose events differ: %zu%s", differing.size(),
              differing.empty() ? ".\n" : ":");
  for (std::size_t i = 0; i < differing.size(); ++i) {
    std::printf(" %s%s", differing[i].c_str(), i + 1 == differing.size() ? ".\n" : ",");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvo-observer-accuracy DIR\n");
    return 1;
  }
  try {
    std::printf(
        "## An observer's sky\n\n"
        "Written by `/usr/bin/python3 tools/accuracy/observer.py measure` (the reference: "
        "Skyfield @SKYFIELD@ over DE405, as in the sections above, for WGS84 sites with polar "
        "motion zero, instants taken as UT1; tarvo's side computed by "
        "build/tools/tarvo-observer-accuracy).\n\n");
    places(argv[1]);
    events(argv[1]);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "tarvo-observer-accuracy: %s\n", failure.why.c_str());
    return 1;
  }
  return 0;
}

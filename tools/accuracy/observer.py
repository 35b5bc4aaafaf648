#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Topocentric places and risings, transits and settings from JPL DE405 through
Skyfield: the test table of tests/astro, and the measurement of docs/accuracy.md.

  /usr/bin/python3 tools/accuracy/observer.py fixture [-o FILE]
  /usr/bin/python3 tools/accuracy/observer.py measure [--tool FILE] [--page FILE]

`fixture` writes the C++ table the astro tests hold tarvo's observer against
(default tests/astro/skyfield_observer.h). `measure` computes a larger set of
the same (every planet, every site, instants and days spread over 1960-2059),
hands it to build/tools/tarvo-observer-accuracy as CSV files, which computes
the same with the precise theory and prints the differences, and puts them
into its own section of docs/accuracy.md (between the marker comments; the
rest of the page is left as it is). Build tarvo first (tools/setup tests).

DE405 comes from Debian's casacore-data-jpl-de405, converted once by
tools/accuracy/de405.py. Needs python3-skyfield, python3-jplephem and
python3-numpy.

What Skyfield computes, for an observer at a WGS84 site (wgs84.latlon, polar
motion zero) and an instant taken as UT1 (its built-in Delta T gives TT):

  * the geocentric apparent place of the planet's barycentre (earth.at(t)
    .observe(planet).apparent(), right ascension and declination of the true
    equator and equinox of date, IAU 2000A nutation) and its light-time
    corrected distance;
  * the same from the site ((earth + site).at(t).observe(planet).apparent()):
    the topocentric place of date, its hour angle (hadec), its airless
    altitude and azimuth (altaz), and its altitude refracted by Skyfield's
    model (Bennett's formula, 1010 hPa, 10 degrees C);
  * for whole UT days (0h to 24h UT1), the risings and settings (the airless
    topocentric altitude of the centre crossing -0 deg 34', as
    almanac.risings_and_settings with horizon_degrees=-34/60, searched every
    half hour instead of its 6 hours, so that a grazing rising and setting is
    not stepped over) and the meridian transits (almanac.meridian_transits:
    the topocentric hour angle crossing 0), with the azimuth and airless
    altitude at each; almanac's search refines to a millisecond. At the
    poles themselves Skyfield finds no transit (its meridian is the
    direction of the site from the Earth's axis, which is then none).

The special days (a planet rising twice in a UT day, a UT day without a rising
away from the poles, two transits in a day, the days around the end of a polar
night) are found by scanning a span with the same functions.
"""

import argparse
import math
import pathlib
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import de405  # noqa: E402

from skyfield import __version__ as SKYFIELD_VERSION  # noqa: E402
from skyfield import almanac  # noqa: E402
from skyfield.api import load, load_file, wgs84  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parents[2]
NAMES = {1: "Mercury", 2: "Venus", 3: "Mars", 4: "Jupiter", 5: "Saturn", 6: "Uranus",
         7: "Neptune"}
NAIF = {1: 1, 2: 2, 3: 4, 4: 5, 5: 6, 6: 7, 7: 8}
HORIZON = -34.0 / 60.0  # degrees
STEP = 1.0 / 48.0  # days between the samples of a rising search
J1960 = 2436934.5  # 1960 January 1, 0h
J2059 = 2473459.5  # 2059 December 31, 0h: DE405 here covers the years between

# name: latitude (deg), longitude (deg), height (m)
SITES = {
    "mid45n": (45.0, 10.0, 0.0),
    "south34s": (-33.9, 18.4, 20.0),
    "asia45n": (45.0, 90.0, 500.0),  # sunrise near 0h UT
    "pacific34s": (-33.9, -90.0, 0.0),  # sunset near 0h UT
    "svalbard78n": (78.0, 15.0, 0.0),
    "mcmurdo78s": (-77.85, 166.67, 10.0),
    "near_north_pole": (89.5, -40.0, 0.0),
    "north_pole": (90.0, 0.0, 0.0),
    "south_pole": (-90.0, 0.0, 2835.0),
    "dateline_east": (-17.0, 180.0, 0.0),
    "dateline_west": (-17.0, -180.0, 0.0),
    "high4000m": (19.8, -155.5, 4000.0),
}


def julian_day(year, month, day):
    """0h UT of a Gregorian date, as tarvo's calendar gives it."""
    a = (14 - month) // 12
    y = year + 4800 - a
    m = month + 12 * a - 3
    return day + (153 * m + 2) // 5 + 365 * y + y // 4 - y // 100 + y // 400 - 32045 - 0.5


class Sky:
    def __init__(self, spk):
        self.ts = load.timescale()
        self.eph = load_file(str(spk))
        self.earth = self.eph[399]

    def site(self, name):
        lat, lon, height = SITES[name]
        return wgs84.latlon(lat, lon, elevation_m=height)

    def places(self, site_name, planet, jds):
        t = self.ts.ut1_jd(np.asarray(jds, dtype=float))
        body = self.eph[NAIF[planet]]
        geo = self.earth.at(t).observe(body).apparent()
        g_ra, g_dec, g_dist = geo.radec(epoch="date")
        topo = (self.earth + self.site(site_name)).at(t).observe(body).apparent()
        t_ra, t_dec, t_dist = topo.radec(epoch="date")
        ha, _, _ = topo.hadec()
        alt, az, _ = topo.altaz()
        refracted, _, _ = topo.altaz(temperature_C=10.0, pressure_mbar=1010.0)
        hour_angle = (ha.hours + 12.0) % 24.0 - 12.0
        return np.column_stack([g_ra.hours, g_dec.degrees, g_dist.au, t_ra.hours, t_dec.degrees,
                                t_dist.au, hour_angle, alt.degrees, az.degrees,
                                refracted.degrees])

    def events(self, site_name, planet, first, last):
        """[(kind, jd_ut1)] in [first, last], kind 0 rise, 1 transit, 2 set."""
        site = self.site(site_name)
        body = self.eph[NAIF[planet]]
        t0, t1 = self.ts.ut1_jd(first), self.ts.ut1_jd(last)
        up = almanac.risings_and_settings(self.eph, body, site, horizon_degrees=HORIZON)
        up.step_days = STEP
        found = []
        times, values = almanac.find_discrete(t0, t1, up)
        found += [(0 if v else 2, t.ut1) for t, v in zip(times, values)]
        west = almanac.meridian_transits(self.eph, body, site)
        times, values = almanac.find_discrete(t0, t1, west)
        found += [(1, t.ut1) for t, v in zip(times, values) if v]
        return sorted(found, key=lambda e: e[1])

    def is_up(self, site_name, planet, jd):
        return self.places(site_name, planet, [jd])[0, 7] > HORIZON


def day_of(jd):
    return math.floor(jd - 0.5) + 0.5


def scan(sky, site_name, planet, first, days):
    """{day start: [(kind, jd)]} over `days` days from `first`."""
    by_day = {first + i: [] for i in range(days)}
    for kind, jd in sky.events(site_name, planet, first, first + days):
        by_day.setdefault(day_of(jd), []).append((kind, jd))
    return by_day


def margin_ok(events, start, seconds=5.0):
    """No event within `seconds` of the day's ends, where the two searches
    might put it in neighbouring days."""
    return all(abs(jd - start) * 86400 > seconds and abs(start + 1 - jd) * 86400 > seconds
               for _, jd in events)


def special_days(sky):
    """(name, site, planet, day start) of the days the edge cases need."""
    chosen = []

    def first_day(name, site, planet, first, days, wanted):
        for start, events in sorted(scan(sky, site, planet, first, days).items()):
            if wanted(start, events) and margin_ok(events, start):
                chosen.append((name, site, planet, start))
                return
        raise SystemExit(f"observer.py: no day for {name} in the scan")

    def kinds(events):
        return [k for k, _ in events]

    # An outer planet's events come about four minutes earlier each day: once
    # a year two risings (and settings, and transits) fall into one UT day.
    first_day("saturn_rises_twice", "mid45n", 5, julian_day(2021, 1, 1), 400,
              lambda s, e: kinds(e).count(0) == 2)
    first_day("jupiter_transits_twice", "mid45n", 4, julian_day(2021, 1, 1), 400,
              lambda s, e: kinds(e).count(1) == 2)
    first_day("neptune_sets_twice_dateline", "dateline_east", 7, julian_day(2030, 1, 1), 400,
              lambda s, e: kinds(e).count(2) == 2)
    # An inner planet moving east faster than the Sun comes later each day:
    # where it rises (or sets) near 0h UT, a UT day then has none.
    first_day("mercury_no_rise", "asia45n", 1, julian_day(2022, 1, 1), 400,
              lambda s, e: kinds(e).count(0) == 0 and kinds(e).count(2) == 1)
    first_day("venus_no_set", "pacific34s", 2, julian_day(2023, 1, 1), 600,
              lambda s, e: kinds(e).count(2) == 0 and kinds(e).count(0) == 1)
    # A transit within minutes of 0h.
    first_day("saturn_transit_near_0h", "high4000m", 5, julian_day(2024, 1, 1), 400,
              lambda s, e: any(k == 1 and (jd - s) * 1440 < 6 for k, jd in e))
    first_day("mars_set_near_24h", "svalbard78n", 3, julian_day(2025, 1, 1), 400,
              lambda s, e: any(k == 2 and (s + 1 - jd) * 1440 < 6 for k, jd in e))
    # At 78 degrees: the first rising after weeks below the horizon (a rising
    # and a setting minutes apart about the transit), a day up all day and one
    # down all day.
    for site, planet, year in [("svalbard78n", 3, 2020), ("svalbard78n", 4, 2021),
                               ("mcmurdo78s", 5, 2036)]:
        days = scan(sky, site, planet, julian_day(year, 1, 1), 900)
        ordered = sorted(days.items())
        for (start, events), (_, before) in zip(ordered[1:], ordered[:-1]):
            if 0 in kinds(events) and 0 not in kinds(before) and 2 not in kinds(before) \
                    and not sky.is_up(site, planet, start) and margin_ok(events, start):
                chosen.append((f"{NAMES[planet].lower()}_{site}_first_rise", site, planet, start))
                break
        else:
            raise SystemExit(f"observer.py: no polar night ends at {site} for {planet}")
        for state, wanted in (("up", True), ("down", False)):
            for start, events in ordered:
                if not [k for k in kinds(events) if k != 1] and margin_ok(events, start) \
                        and sky.is_up(site, planet, start) == wanted:
                    chosen.append((f"{NAMES[planet].lower()}_{site}_{state}_all_day", site,
                                   planet, start))
                    break
    # At the poles a planet rises when its declination crosses the horizon's
    # altitude, once in months.
    for site, planet, year in [("north_pole", 3, 2020), ("south_pole", 4, 2021),
                               ("near_north_pole", 2, 2022)]:
        days = scan(sky, site, planet, julian_day(year, 1, 1), 800)
        for start, events in sorted(days.items()):
            if [k for k in kinds(events) if k != 1] and margin_ok(events, start):
                chosen.append((f"{NAMES[planet].lower()}_{site}_crossing", site, planet, start))
                break
        else:
            raise SystemExit(f"observer.py: no crossing at {site} for {planet}")
    return chosen


def ordinary_days(sky, per_site):
    """Every planet at the ordinary sites, `per_site` days each over the span;
    the date line's two sides on the same days. A day with an event within
    seconds of its ends is moved on by one."""
    days = []
    rng = np.random.default_rng(26)
    for planet in NAMES:
        for site in ("mid45n", "south34s", "dateline_east", "high4000m", "svalbard78n",
                     "mcmurdo78s"):
            for start in sorted(rng.integers(0, int(J2059 - J1960) - 2, per_site)):
                jd = J1960 + float(start)
                if not margin_ok(sky.events(site, planet, jd, jd + 1), jd):
                    jd += 1
                sites = ("dateline_east", "dateline_west") if site == "dateline_east" else (site,)
                for name in sites:
                    days.append((f"{NAMES[planet].lower()}_{name}_{int(jd)}", name, planet, jd))
    return days


def place_rows(sky, per_site):
    """(site, planet, jd, values) at instants spread over the span and the day."""
    rng = np.random.default_rng(2026)
    rows = []
    for site in SITES:
        for planet in NAMES:
            jds = J1960 + rng.uniform(0, J2059 - J1960, per_site)
            for jd, values in zip(jds, sky.places(site, planet, jds)):
                rows.append((site, planet, float(jd), values))
    # Near the horizon, where the refraction is largest.
    for planet in (3, 5):
        for start in (julian_day(2020, 3, 1), julian_day(2041, 9, 1)):
            for kind, jd in sky.events("mid45n", planet, start, start + 1):
                if kind != 1:
                    for offset in (-0.004, 0.0, 0.01, 0.05):
                        values = sky.places("mid45n", planet, [jd + offset])[0]
                        rows.append(("mid45n", planet, jd + offset, values))
    return rows


def day_events(sky, days):
    """[(day index, kind, jd, azimuth, altitude)] and each day's state at 0h."""
    events = []
    up = []
    for i, (_, site, planet, start) in enumerate(days):
        up.append(sky.is_up(site, planet, start))
        found = sky.events(site, planet, start, start + 1)
        if found:
            at = sky.places(site, planet, [jd for _, jd in found])
            events += [(i, kind, jd, v[8], v[7]) for (kind, jd), v in zip(found, at)]
    return events, up


def write_header(path, rows, days, events, up):
    lines = [
        "// SPDX-License-Identifier: MIT",
        "// Generated by tools/accuracy/observer.py; do not edit. Regenerate with",
        "//   /usr/bin/python3 tools/accuracy/observer.py fixture",
        f"// JPL DE405 (Debian's casacore-data-jpl-de405) through Skyfield {SKYFIELD_VERSION}:",
        "// see the script for what each value is.",
        "#pragma once",
        "",
        "namespace skyfield_fixture {",
        "",
        "struct Site {",
        "  const char* name;",
        "  double latitude;   // degrees",
        "  double longitude;  // degrees",
        "  double height;     // metres",
        "};",
        "",
        "inline constexpr Site sites[] = {",
    ]
    index = {}
    for i, (name, (lat, lon, height)) in enumerate(SITES.items()):
        index[name] = i
        lines.append(f'    {{"{name}", {lat!r}, {lon!r}, {height!r}}},')
    lines += [
        "};",
        "",
        "// The place of a planet from a site at an instant (UT1).",
        "struct Place {",
        "  int site;                  // index into sites",
        "  int planet;                // 1 Mercury .. 7 Neptune",
        "  double julian_day;         // UT1",
        "  double geocentric_ra;      // hours, apparent, true equator and equinox of date",
        "  double geocentric_dec;     // degrees",
        "  double geocentric_distance;  // AU",
        "  double topocentric_ra;     // hours",
        "  double topocentric_dec;    // degrees",
        "  double topocentric_distance;  // AU",
        "  double hour_angle;         // hours, -12..+12",
        "  double altitude;           // degrees, airless",
        "  double azimuth;            // degrees from north through east",
        "  double refracted_altitude;  // degrees, Skyfield's Bennett, 1010 hPa, 10 C",
        "};",
        "",
        "inline constexpr Place places[] = {",
    ]
    for site, planet, jd, v in rows:
        numbers = ", ".join(f"{x:.17g}" for x in v)
        lines.append(f"    {{{index[site]}, {planet}, {jd:.17g}, {numbers}}},")
    lines += [
        "};",
        "",
        "// A UT day's events: kind 0 rise, 1 transit, 2 set.",
        "struct Event {",
        "  int day;             // index into days",
        "  int kind;",
        "  double julian_day;   // UT1",
        "  double azimuth;      // degrees",
        "  double altitude;     // degrees, airless",
        "};",
        "",
        "struct Day {",
        "  const char* name;",
        "  int site;",
        "  int planet;",
        "  double start;        // 0h UT1 of the day",
        "  bool up_at_start;    // above -34' at 0h",
        "};",
        "",
        "inline constexpr Day days[] = {",
    ]
    for (name, site, planet, start), is_up in zip(days, up):
        lines.append(f'    {{"{name}", {index[site]}, {planet}, {start!r}, '
                     f'{"true" if is_up else "false"}}},')
    lines += ["};", "", "inline constexpr Event events[] = {"]
    for i, kind, jd, az, alt in events:
        lines.append(f"    {{{i}, {kind}, {jd:.17g}, {az:.17g}, {alt:.17g}}},")
    lines += ["};", "", "}  // namespace skyfield_fixture", ""]
    path.write_text("\n".join(lines), encoding="ascii")


def write_csv(directory, rows, days, events, up):
    """places.csv, days.csv and events.csv for tarvo-observer-accuracy."""
    with open(directory / "places.csv", "w", encoding="ascii") as out:
        for site, planet, jd, v in rows:
            lat, lon, height = SITES[site]
            out.write(",".join(f"{x:.17g}" for x in (lat, lon, height, planet, jd, *v)) + "\n")
    with open(directory / "days.csv", "w", encoding="ascii") as out:
        for (name, site, planet, start), is_up in zip(days, up):
            lat, lon, height = SITES[site]
            out.write(f"{name},{lat!r},{lon!r},{height!r},{planet},{start!r},{int(is_up)}\n")
    with open(directory / "events.csv", "w", encoding="ascii") as out:
        for i, kind, jd, az, alt in events:
            out.write(f"{i},{kind},{jd:.17g},{az:.17g},{alt:.17g}\n")


BEGIN = "<!-- begin: written by tools/accuracy/observer.py measure -->"
END = "<!-- end: written by tools/accuracy/observer.py measure -->"


def put_section(page, text):
    """The page with its section between the markers replaced by `text`, or
    `text` appended at its end."""
    old = page.read_text(encoding="utf-8") if page.exists() else ""
    section = f"{BEGIN}\n{text.rstrip()}\n{END}\n"
    if BEGIN in old and END in old:
        head, rest = old.split(BEGIN, 1)
        tail = rest.split(END, 1)[1].lstrip("\n")
        new = head + section + tail
    else:
        new = old.rstrip("\n") + "\n\n" + section
    page.write_text(new, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=("fixture", "measure"))
    parser.add_argument("-o", "--output", type=pathlib.Path,
                        default=REPO / "tests" / "astro" / "skyfield_observer.h",
                        help="fixture: the C++ table to write")
    parser.add_argument("--tool", type=pathlib.Path,
                        default=REPO / "build" / "tools" / "tarvo-observer-accuracy",
                        help="measure: the program that computes tarvo's side")
    parser.add_argument("--page", type=pathlib.Path, default=REPO / "docs" / "accuracy.md",
                        help="measure: the page whose section to write")
    parser.add_argument("--spk", type=pathlib.Path, default=de405.default_cache(),
                        help="DE405 as an SPK file, made if missing")
    args = parser.parse_args()
    try:
        sky = Sky(de405.ensure(args.spk))
    except de405.Failure as failure:
        print(f"observer.py: {failure}", file=sys.stderr)
        return 1
    if args.what == "fixture":
        rows = place_rows(sky, 3)
        days = special_days(sky) + ordinary_days(sky, 2)
        events, up = day_events(sky, days)
        write_header(args.output, rows, days, events, up)
        print(f"{args.output}: {len(rows)} places, {len(days)} days, {len(events)} events")
        return 0
    rows = place_rows(sky, 40)
    days = special_days(sky) + ordinary_days(sky, 20)
    events, up = day_events(sky, days)
    with tempfile.TemporaryDirectory() as directory:
        write_csv(pathlib.Path(directory), rows, days, events, up)
        try:
            result = subprocess.run([str(args.tool), directory], check=True,
                                    capture_output=True, text=True)
        except (OSError, subprocess.CalledProcessError) as error:
            print(f"observer.py: {args.tool}: {error}", file=sys.stderr)
            return 1
    text = result.stdout.replace("@SKYFIELD@", SKYFIELD_VERSION)
    put_section(args.page, text)
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

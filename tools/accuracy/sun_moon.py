#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How far tarvo's Sun and Moon (-t precise -p sun, -p moon) are from JPL's DE405.

  /usr/bin/python3 tools/accuracy/sun_moon.py [--tarvo build/app/tarvo]
      [--delta-t build/tools/tarvo-delta-t]

Runs the program itself (its CSV rows) and holds them against DE405 read by
Skyfield (Debian: python3-skyfield, python3-jplephem, casacore-data-jpl-de405,
converted once by tools/accuracy/de405.py), at the program's own time scales:
each row's instant (UT) plus the Delta T the program adds to it
(tools/delta_t.cpp, tarvo-delta-t) is the TT Skyfield is given, and the same
Delta T its UT1, so that neither the theory's TT nor the Earth's rotation under
the site differs from the program's (after 2019 Skyfield's own Delta T is a
prediction seconds away from the program's, some 0.55" of the Moon's motion a
second):

  * the apparent place of date (Skyfield's apparent(), radec(epoch="date")),
    geocentric and from Bucharest (WGS84), every 37 days over 1960-2059: the
    largest separation (arcseconds) and distance error (km);
  * the risings and settings by the upper limb and the Sun's twilights of
    2025 at Bucharest and at Tromso, found by Skyfield's find_discrete on the
    airless topocentric altitude of the centre with the program's
    definitions: the Sun's centre at -34' less 959.63"/r, the Moon's at -34'
    less asin(1737.4 km / its topocentric distance), the twilights at -6, -12,
    -18 degrees; the largest time difference (seconds) of matched events.
    Skyfield's Delta T there is the program's, held at its value of mid-2025
    (it moves by a fraction of a second over the year).
Prints a Markdown section for docs/accuracy.md.
"""
import argparse
import csv
import io
import math
import pathlib
import subprocess
import sys

import numpy as np
from skyfield.api import load, load_file, wgs84
from skyfield.searchlib import find_discrete

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import de405  # noqa: E402
import eras  # noqa: E402

KM_PER_AU = 149597870.7
SITES = {"Bucharest": (44.43, 26.10, 80.0), "Tromso": (69.65, 18.96, 0.0)}
NAIF = {"sun": 10, "moon": 301}
DEPTHS = {"rise": None, "set": None, "civil_dawn": -6, "civil_dusk": -6,
          "nautical_dawn": -12, "nautical_dusk": -12,
          "astronomical_dawn": -18, "astronomical_dusk": -18}


def tarvo_rows(tarvo, arguments):
    out = subprocess.run([tarvo, "-t", "precise", "--csv"] + arguments, check=True,
                         capture_output=True, text=True).stdout
    return list(csv.DictReader(io.StringIO(out)))


def separation(ra1, dec1, ra2, dec2):
    a1, d1, a2, d2 = (np.radians(ra1 * 15), np.radians(dec1), np.radians(ra2 * 15),
                      np.radians(dec2))
    c = np.sin(d1) * np.sin(d2) + np.cos(d1) * np.cos(d2) * np.cos(a1 - a2)
    return np.degrees(np.arccos(np.clip(c, -1, 1))) * 3600


def at_program_time(sky, delta_t_tool, jd_ut):
    """Skyfield's instants at the program's TT = UT + Delta T, with that Delta T."""
    delta_t = eras.tarvo_delta_t(delta_t_tool, jd_ut)
    t = sky.ts.tt_jd(jd_ut + delta_t / 86400.0)
    # Skyfield's UT1 (the Earth's rotation under the site) is TT less its
    # delta_t, which it computes only when first asked.
    t.delta_t = delta_t
    return t


def places(sky, tarvo, delta_t_tool, body):
    lat, lon, height = SITES["Bucharest"]
    rows = tarvo_rows(tarvo, ["-p", body, "-d", "1960-01-01", "-s", "37", "-u", "2059-12-31",
                              f"--site={lat},{lon},{height}"])
    jd = np.array([float(r["julian_day"]) for r in rows])
    t = at_program_time(sky, delta_t_tool, jd)
    target = sky.eph[NAIF[body]]
    geo = sky.earth.at(t).observe(target).apparent()
    g_ra, g_dec, g_dist = geo.radec(epoch="date")
    topo = (sky.earth + wgs84.latlon(lat, lon, elevation_m=height)).at(t).observe(target).apparent()
    t_ra, t_dec, t_dist = topo.radec(epoch="date")

    def column(name):
        return np.array([float(r[name]) for r in rows])
    geocentric = separation(column("right_ascension_h"), column("declination_deg"), g_ra.hours,
                            g_dec.degrees)
    seen = separation(column("topocentric_right_ascension_h"),
                      column("topocentric_declination_deg"), t_ra.hours, t_dec.degrees)
    distance = np.abs(column("distance_au") - g_dist.au) * KM_PER_AU
    # Up to 2019 Delta T is measured; after it, the program's polynomials
    # predict it (both sides take the program's).
    measured = jd < 2458849.5
    return [(span, len(geocentric[m]), geocentric[m].max(), distance[m].max(), seen[m].max())
            for span, m in (("1960-2019", measured), ("2020-2059", ~measured))]


def events(sky, tarvo, body, site_name):
    sky = sky.at_2025
    lat, lon, height = SITES[site_name]
    rows = tarvo_rows(tarvo, ["-p", body, "-d", "2025-01-01", "-u", "2025-12-31",
                              f"--site={lat},{lon},{height}", "--rise-set"])
    site = wgs84.latlon(lat, lon, elevation_m=height)
    observer = sky.earth + site
    target = sky.eph[NAIF[body]]
    t0, t1 = sky.ts.ut1_jd(2460676.5 - 1), sky.ts.ut1_jd(2461041.5 + 1)

    def above(depth):
        def f(t):
            alt, _, dist = observer.at(t).observe(target).apparent().altaz()
            if depth is not None:
                return alt.degrees > depth
            if body == "sun":
                h = -34 / 60 - 959.63 / 3600 / dist.au
            else:
                h = -34 / 60 - np.degrees(np.arcsin(1737.4 / dist.km))
            return alt.degrees > h
        f.step_days = 1 / 48
        return f
    found = {}
    for depth in sorted({d for d in DEPTHS.values() if d is not None} | {None},
                        key=lambda d: 0 if d is None else d):
        if body == "moon" and depth is not None:
            continue
        times, ups = find_discrete(t0, t1, above(depth))
        found[depth] = [(t.ut1, bool(u)) for t, u in zip(times, ups)]
    worst = 0.0
    matched = 0
    for r in rows:
        kind = r["event"]
        if kind == "transit":
            continue
        stamp = r["time"]
        y, mo, d = int(stamp[0:4]), int(stamp[5:7]), int(stamp[8:10])
        hh, mm, ss = int(stamp[11:13]), int(stamp[14:16]), int(stamp[17:19])
        jd = _ut_jd(y, mo, d, hh, mm, ss)  # UT, as Skyfield's UT1
        rising = kind == "rise" or kind.endswith("dawn")
        candidates = [u for u, up in found[DEPTHS[kind]] if up == rising]
        nearest = min(candidates, key=lambda u: abs(u - jd))
        difference = abs(nearest - jd) * 86400
        if difference < 600:
            matched += 1
            worst = max(worst, difference)
    return worst, matched, sum(1 for r in rows if r["event"] != "transit")


def _ut_jd(y, mo, d, hh, mm, ss):
    # The Julian Day of a Gregorian date and time, taken as UT.
    a = (14 - mo) // 12
    yy = y + 4800 - a
    m = mo + 12 * a - 3
    jdn = d + (153 * m + 2) // 5 + 365 * yy + yy // 4 - yy // 100 + yy // 400 - 32045
    return jdn - 0.5 + (hh * 3600 + mm * 60 + ss) / 86400


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvo", default="build/app/tarvo")
    parser.add_argument("--delta-t", default="build/tools/tarvo-delta-t")
    parser.add_argument("--spk", type=pathlib.Path, default=de405.default_cache())
    args = parser.parse_args()

    class Sky:
        pass
    sky = Sky()
    sky.ts = load.timescale()
    sky.eph = load_file(str(de405.ensure(args.spk)))
    sky.earth = sky.eph[399]
    # For the events of 2025: a time scale whose Delta T is the program's at
    # mid-2025.
    sky.at_2025 = Sky()
    sky.at_2025.ts = load.timescale(
        delta_t=float(eras.tarvo_delta_t(args.delta_t, np.array([2460857.5]))[0]))
    sky.at_2025.eph = sky.eph
    sky.at_2025.earth = sky.earth
    print("| body | years | instants | geocentric, largest | distance, largest |"
          " from Bucharest, largest |")
    print("|---|---|---|---|---|---|")
    for body in ("sun", "moon"):
        for span, count, geo, km, seen in places(sky, args.tarvo, args.delta_t, body):
            print(f"| {body} | {span} | {count} | {geo:.3f}\" | {km:.3f} km | {seen:.3f}\" |")
    print()
    print("| body | site | events of 2025 matched | largest time difference |")
    print("|---|---|---|---|")
    for body in ("sun", "moon"):
        for site_name in SITES:
            worst, matched, total = events(sky, args.tarvo, body, site_name)
            print(f"| {body} | {site_name} | {matched} of {total} | {worst:.1f} s |")


if __name__ == "__main__":
    main()

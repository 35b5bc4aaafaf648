#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How far the precise theory's --columns are from references nobody here wrote.

  /usr/bin/python3 tools/accuracy/columns.py [--tarvo build/app/tarvo]
      [--delta-t build/tools/tarvo-delta-t] [--first 1960 --last 2059 --step 7]
      [--write docs/accuracy.md]

Two references:

  * the Horizons tables that python3-ephem ships for its tests (DE405; Mars
    hourly, Jupiter to Neptune daily, UTC): their astrometric place (ICRF,
    light time only) and their angular diameter, against tarvo's rows at the
    same UT. Horizons prints the place to 0.01 s and 0.1" and the diameter to
    0.001", which the differences include;
  * JPL DE405 through Skyfield (the SPK file tools/accuracy/de405.py writes),
    every STEP days over FIRST-LAST at 0h UT, at the TT tarvo computes each row
    for (its UT plus its own Delta T, the tarvo-delta-t tool): the astrometric
    place (earth.at(t).observe(planet)); the elongation, the angle of the
    apparent planet and the apparent Sun; the apparent place in Skyfield's
    ecliptic_frame (true ecliptic and equinox of date); the phase angle at the
    planet where the light left it, and from it the illuminated fraction
    (1 + cos i) / 2; the distance from the Sun of the planet where the light
    left it (Horizons' r); the light time; and the constellation of the
    astrometric place in Skyfield's grid of Roman's table (the one
    load_constellation_map() searches), at its mean place of B1875.0 by
    Skyfield's IAU 2006 precession and frame bias without nutation (Time.P and
    ICRS_to_J2000): load_constellation_map() itself turns to the true equator
    of B1875.0, up to 20" from the mean one the boundaries are drawn on.

The apparent columns of a row whose planet stands behind the Sun's disk
(elongation under 16') are left out and counted: there each program limits
the Sun's deflection of light its own way (tarvo as ERFA's eraLdsun), and the
place is not seen.

Prints a Markdown section; with --write it replaces (or appends) that section
of the page, leaving the rest as it is. Exits 1 when a goal is missed.
"""

import argparse
import pathlib
import subprocess
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import de405  # noqa: E402
import eras  # noqa: E402
import measure  # noqa: E402

from skyfield.framelib import ICRS_to_J2000, ecliptic_frame  # noqa: E402
from skyfield.functions import angle_between, length_of, load_bundled_npy  # noqa: E402
from skyfield.timelib import julian_date_of_besselian_epoch  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parents[2]
HEADING = "## The CSV's columns against Horizons and DE405"
ARCSEC = 180.0 / np.pi * 3600.0
COLUMNS = ("julian_day,astrometric_right_ascension_h,astrometric_declination_deg,"
           "apparent_diameter_arcsec,elongation_deg,illuminated_fraction,ecliptic_longitude_deg,"
           "ecliptic_latitude_deg,heliocentric_distance_au,light_time_min,constellation")
# Goals: arcseconds for the places and angles, AU for the distance.
ANGLE_GOAL = {p: (3.5 if p in (6, 7) else 1.0) for p in range(1, 8)}
DISTANCE_GOAL = {p: (1e-4 if p in (6, 7) else 2e-6) for p in range(1, 8)}
DIAMETER_GOAL = 0.01  # arcsec
FRACTION_GOAL = 1e-5


def tarvo_rows(tarvo, planet, start, step, count):
    command = [str(tarvo), "-t", "precise", "-p", str(planet), "-d", start, "-s", step,
               "-n", str(count), "--csv", f"--columns={COLUMNS}", "-j1"]
    text = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    lines = text.splitlines()
    if lines[0] != COLUMNS:
        raise measure.Failure(f"{tarvo}: header {lines[0]!r}, not the columns asked for")
    rows = [line.split(",") for line in lines[1:]]
    numbers = np.array([[float(v) for v in row[:-1]] for row in rows])
    return numbers, [row[-1] for row in rows]


def constellations_of(reference, icrs):
    """The constellations of the ICRS vectors `icrs` (3 x n) in Skyfield's grid."""
    t1875 = reference.ts.tt_jd(julian_date_of_besselian_epoch(1875))
    mean = t1875.P @ ICRS_to_J2000 @ icrs
    ra = np.degrees(np.arctan2(mean[1], mean[0])) / 15.0 % 24.0
    dec = np.degrees(np.arctan2(mean[2], np.hypot(mean[0], mean[1])))
    grid = load_bundled_npy("constellations.npz")
    i = np.searchsorted(grid["sorted_ra"], ra)
    j = np.searchsorted(grid["sorted_dec"], dec, side="right")
    return [str(name) for name in grid["indexed_abbreviations"][grid["radec_to_index"][i, j]]]


def unit(ra, dec):
    return np.array([np.cos(dec) * np.cos(ra), np.cos(dec) * np.sin(ra), np.sin(dec)])


def separation(ra1, dec1, ra2, dec2):
    return np.degrees(angle_between(unit(ra1, dec1), unit(ra2, dec2))) * 3600.0


def horizons_diameters(path):
    values = []
    inside = False
    for line in path.read_text(encoding="ascii").splitlines():
        if line.startswith("$$SOE"):
            inside = True
        elif line.startswith("$$EOE"):
            inside = False
        elif inside:
            values.append(float(line.split()[14]))
    return np.array(values)


def against_horizons(tarvo):
    results = []
    for path in sorted(measure.HORIZONS.glob("*.txt")):
        planet, rows = measure.horizons_rows(path)
        if planet is None:
            continue
        diameters = horizons_diameters(path)
        (y, mo, d, h, mi) = rows[0][0]
        hourly = len(rows) > 1 and rows[1][0][3] != h
        numbers, _ = tarvo_rows(tarvo, planet, f"{y:04d}-{mo:02d}-{d:02d}T{h:02d}:{mi:02d}",
                                "1h" if hourly else "1", len(rows))
        ra = np.array([r[1] for r in rows])
        dec = np.array([r[2] for r in rows])
        place = separation(np.radians(numbers[:, 1] * 15), np.radians(numbers[:, 2]), ra, dec)
        diameter = np.abs(numbers[:, 3] - diameters)
        results.append((planet, len(rows), place.max(), diameter.max()))
    return results


def against_de405(tarvo, delta_t_tool, reference, planet, first, last, step):
    start = f"{first:04d}-01-01"
    count = int((365.25 * (last - first + 1)) // step)
    numbers, constellations = tarvo_rows(tarvo, planet, start, str(step), count)
    jd = numbers[:, 0]
    t = reference.ts.tt_jd(jd + eras.tarvo_delta_t(delta_t_tool, jd) / 86400.0)
    body = reference.eph[measure.NAIF[planet]]
    at_earth = reference.earth.at(t)
    astrometric = at_earth.observe(body)
    ra, dec, _ = astrometric.radec()
    apparent = astrometric.apparent()
    sun = at_earth.observe(reference.sun).apparent()
    elongation = np.degrees(angle_between(apparent.position.au, sun.position.au))
    lat, lon, _ = apparent.frame_latlon(ecliptic_frame)
    earth_to_planet = astrometric.position.au
    emitted = reference.ts.tdb_jd(t.tdb - astrometric.light_time)
    sun_to_planet = (at_earth.position.au + earth_to_planet
                     - reference.sun.at(emitted).position.au)
    r = length_of(sun_to_planet)
    phase = angle_between(sun_to_planet, earth_to_planet)
    fraction = (1 + np.cos(phase)) / 2
    names = constellations_of(reference, earth_to_planet / length_of(earth_to_planet))

    seen = elongation > 16.0 / 60.0
    dlon = ((numbers[:, 6] - lon.degrees + 180.0) % 360.0 - 180.0)[seen]
    return {
        "rows": len(jd),
        "behind": int((~seen).sum()),
        "astrometric": separation(np.radians(numbers[:, 1] * 15), np.radians(numbers[:, 2]),
                                  ra.radians, dec.radians).max(),
        "elongation": np.abs(numbers[:, 4] - elongation)[seen].max() * 3600.0,
        "fraction": np.abs(numbers[:, 5] - fraction).max(),
        "longitude": np.abs(dlon * np.cos(lat.radians[seen])).max() * 3600.0,
        "latitude": np.abs(numbers[:, 7] - lat.degrees)[seen].max() * 3600.0,
        "distance": np.abs(numbers[:, 8] - r).max(),
        "light_time": np.abs(numbers[:, 9] - astrometric.light_time * 1440.0).max() * 60.0,
        "constellation": int(sum(a != b for a, b in zip(constellations, names))),
    }


def section(args, horizons, de405_results):
    out = [HEADING, ""]
    out.append("Measured with `/usr/bin/python3 tools/accuracy/columns.py"
               f" --first {args.first} --last {args.last} --step {args.step}`"
               " (the precise theory; the classical one takes no light time and has no"
               " astrometric place, and its other columns are as accurate as its places).")
    out.append("")
    out.append("Against the Horizons tables of python3-ephem's tests (DE405; the astrometric"
               " place is ICRF with the light time only; Horizons rounds it to 0.01 s and"
               " 0.1\", the diameter to 0.001\"):")
    out.append("")
    out.append("| planet | rows | astrometric place, largest (\") | diameter, largest (\") |")
    out.append("|---|---:|---:|---:|")
    for planet, rows, place, diameter in horizons:
        out.append(f"| {measure.NAMES[planet]} | {rows} | {place:.3f} | {diameter:.4f} |")
    out.append("")
    out.append(f"Against DE405 through Skyfield, {args.first}-{args.last} every {args.step} days"
               " at 0h UT (the largest differences; longitude times cos latitude):")
    out.append("")
    out.append("| planet | rows | behind the Sun | astrometric (\") | elongation (\") | ecl. longitude (\") |"
               " ecl. latitude (\") | illuminated fraction | r (AU) | light time (s) |"
               " constellations wrong |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for planet, m in de405_results.items():
        out.append(f"| {measure.NAMES[planet]} | {m['rows']} | {m['behind']} |"
                   f" {m['astrometric']:.3f} |"
                   f" {m['elongation']:.3f} | {m['longitude']:.3f} | {m['latitude']:.3f} |"
                   f" {m['fraction']:.1e} | {m['distance']:.3e} | {m['light_time']:.4f} |"
                   f" {m['constellation']} |")
    out.append("")
    out.append("Goals: the astrometric place, elongation and ecliptic place within 1\" (3.5\""
               " for Uranus and Neptune), the diameter within 0.01\", the illuminated fraction"
               " within 1e-5, r within 2e-6 AU (1e-4 AU for Uranus and Neptune), the"
               " constellation right in every row.")
    failures = missed(horizons, de405_results)
    out.append("")
    out.append("Missed: " + (", ".join(failures) if failures else "none") + ".")
    out.append("")
    out.append("The distance from the Sun is the theory's own: VSOP87's heliocentric radius"
               " vector (libnova's series) where the light left the planet, the same vector the"
               " places are reduced from. Where it misses, the difference is VSOP87's against"
               " DE405 and follows the planet's orbit (Saturn's swings with its 29.5-year"
               " period, Neptune's grows over the century); the places above show that"
               " the chain takes it as it is.")
    return "\n".join(out) + "\n"


def missed(horizons, de405_results):
    failures = []
    for planet, _, place, diameter in horizons:
        name = measure.NAMES[planet]
        if place > ANGLE_GOAL[planet]:
            failures.append(f"{name}'s astrometric place against Horizons")
        if diameter > DIAMETER_GOAL:
            failures.append(f"{name}'s diameter against Horizons")
    for planet, m in de405_results.items():
        name = measure.NAMES[planet]
        for key, words in (("astrometric", "astrometric place"), ("elongation", "elongation"),
                           ("longitude", "ecliptic longitude"), ("latitude", "ecliptic latitude")):
            if m[key] > ANGLE_GOAL[planet]:
                failures.append(f"{name}'s {words} against DE405")
        if m["fraction"] > FRACTION_GOAL:
            failures.append(f"{name}'s illuminated fraction against DE405")
        if m["distance"] > DISTANCE_GOAL[planet]:
            failures.append(f"{name}'s r against DE405 ({m['distance']:.3e} AU)")
        if m["constellation"] > 0:
            failures.append(f"{name}'s constellation in {m['constellation']} rows")
    return failures


def write_page(path, text):
    page = path.read_text(encoding="utf-8") if path.exists() else ""
    at = page.find(HEADING + "\n")
    if at < 0:
        page = page.rstrip("\n") + "\n\n" + text
    else:
        following = page.find("\n## ", at + len(HEADING))
        page = page[:at] + text + (page[following:] if following >= 0 else "")
    path.write_text(page, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tarvo", default=str(REPO / "build/app/tarvo"))
    parser.add_argument("--delta-t", default=str(REPO / "build/tools/tarvo-delta-t"))
    parser.add_argument("--spk", default=str(de405.default_cache()))
    parser.add_argument("--first", type=int, default=1960)
    parser.add_argument("--last", type=int, default=2059)
    parser.add_argument("--step", type=int, default=7)
    parser.add_argument("--write", metavar="PAGE")
    args = parser.parse_args()
    try:
        de405.ensure(pathlib.Path(args.spk))
        reference = measure.Reference(pathlib.Path(args.spk))
        horizons = against_horizons(args.tarvo)
        de405_results = {p: against_de405(args.tarvo, args.delta_t, reference, p, args.first,
                                          args.last, args.step) for p in range(1, 8)}
    except measure.Failure as failure:
        print(f"columns.py: {failure}", file=sys.stderr)
        return 2
    text = section(args, horizons, de405_results)
    print(text, end="")
    if args.write:
        write_page(pathlib.Path(args.write), text)
    failures = missed(horizons, de405_results)
    for failure in failures:
        print(f"columns.py: goal missed: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

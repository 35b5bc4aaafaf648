#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How far tarvo's low-precision theory is from a modern ephemeris.

Runs `tarvo --csv` (the program's own days, every value at full precision) for
each planet over a span of years, every few days at 0h UT, computes the same
instants with PyEphem (VSOP87 planets), and prints a Markdown table of the
differences:

  * angular separation between the two places: median, 95th percentile and
    maximum, in arcminutes;
  * the largest difference in geocentric distance (AU) and in phase angle
    (degrees);
  * the median and the largest difference in magnitude;

and a second table that holds each coordinate against the step the lines
print it to: the right ascension's difference in minutes of time and the
declination's in minutes of arc (largest and 95th percentile), with the date
and the distance of the largest separation.

The tables also go to a file (build/accuracy/pyephem.md by default) and the
separations over time to a picture (build/accuracy/pyephem.png). The page in
docs/ is written by tools/accuracy/measure.py, which measures against JPL's
DE405 and takes these tables from here.

What is compared with what:

  * PyEphem's g_ra/g_dec: the apparent geocentric place referred to the true
    equator and equinox of date, which is what the theory aims at. (With no
    observer, PyEphem's ra/dec are the same values.)
  * PyEphem's earth_distance for the distance.
  * The phase angle is the angle at the planet in the triangle Sun-planet-Earth,
    from PyEphem's three distances (planet-Sun sun_distance, planet-Earth
    earth_distance, and the Sun's earth_distance) by the law of cosines, as
    the theory finds its own. This equals arccos(2k - 1) for PyEphem's
    illuminated fraction k = phase/100, but stays well conditioned near 0 deg.
  * PyEphem's mag, which is given to 0.01 magnitude.

The days are stepped through tarvo's own calendar, where every fourth year is
a leap year: its 29 February 1900 and 2100 carry the Julian Day of 1 March, and
both sides are computed at the Julian Day tarvo gives for each row.

ephem.Date counts days from 1899 December 31 12h (Dublin Julian Day), so a
Julian Day JD is ephem.Date(JD - 2415020). PyEphem takes dates in UT and
applies Delta T; the theory uses the Julian Day as it is.

Run from anywhere, with Debian's Python 3 and python3-ephem, python3-matplotlib:

  /usr/bin/python3 tools/accuracy/compare.py [--theory precise]
"""

import argparse
import math
import pathlib
import subprocess
import sys
import tempfile

import ephem
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)
import numpy as np  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parents[2]
DUBLIN_EPOCH = 2415020.0  # the Julian Day of ephem.Date(0)

PLANETS = {
    1: ("Mercury", ephem.Mercury),
    2: ("Venus", ephem.Venus),
    3: ("Mars", ephem.Mars),
    4: ("Jupiter", ephem.Jupiter),
    5: ("Saturn", ephem.Saturn),
    6: ("Uranus", ephem.Uranus),
    7: ("Neptune", ephem.Neptune),
}


class Failure(Exception):
    """A problem to report in one line, ending the run with status 1."""


class Refused(Failure):
    """tarvo does not know the theory asked for (status 64); its own words."""


def csv_rows(tarvo, theory, arguments):
    """The numbers of `tarvo [-t THEORY] ARGUMENTS --csv`, a row a day:
    (jd, ra_hours, dec_deg, phase_deg, mag, distance_au)."""
    command = [str(tarvo), *arguments, "--csv"]
    if theory != "classic":
        command[1:1] = ["-t", theory]
    shown = " ".join(command)
    # A scripted run without -o writes no results file; the scratch directory
    # only keeps the run away from the caller's files.
    with tempfile.TemporaryDirectory() as scratch:
        try:
            run = subprocess.run(command, capture_output=True, text=True, check=False,
                                 stdin=subprocess.DEVNULL, cwd=scratch)
        except OSError as error:
            raise Failure(f"cannot run {tarvo}: {error.strerror} "
                          "(build it: cmake --build build --target tarvo)") from None
    if run.returncode == 64 and theory != "classic":
        raise Refused(" ".join(run.stderr.split()))
    if run.returncode != 0:
        message = " ".join(run.stderr.split()) or f"exit status {run.returncode}"
        raise Failure(f"{shown} failed: {message}")
    lines = run.stdout.splitlines()
    if not lines or not lines[0].startswith("date,julian_day,"):
        raise Failure(f"{shown}: no CSV header")
    rows = []
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split(",")
        try:
            if len(fields) != 7:
                raise ValueError
            rows.append([float(field) for field in fields[1:]])
        except ValueError:
            raise Failure(f"{shown}: unexpected output line {number}: {line!r}") from None
    if not rows:
        raise Failure(f"{shown} printed no row")
    return np.array(rows)


def theory_places(tarvo, planet, first_year, last_year, step, theory="classic"):
    """Rows (jd, ra_hours, dec_deg, phase_deg, mag, distance_au) from tarvo --csv."""
    return csv_rows(tarvo, theory, ["-p", str(planet), "-d", f"{first_year:04d}-01-01",
                                    "-u", f"{last_year:04d}-12-31", "-s", str(step)])


def sun_distances(jds):
    """The Earth-Sun distance (AU) from PyEphem at each Julian Day."""
    sun = ephem.Sun()
    distances = []
    for jd in jds:
        sun.compute(ephem.Date(jd - DUBLIN_EPOCH))
        distances.append(sun.earth_distance)
    return np.array(distances)


def reference_places(body_class, jds, earth_sun):
    """Rows (ra_rad, dec_rad, phase_deg, mag, distance_au) from PyEphem."""
    body = body_class()
    rows = []
    for jd, big_r in zip(jds, earth_sun):
        body.compute(ephem.Date(jd - DUBLIN_EPOCH))
        r = body.sun_distance
        delta = body.earth_distance
        cosine = (r * r + delta * delta - big_r * big_r) / (2.0 * r * delta)
        phase = math.degrees(math.acos(max(-1.0, min(1.0, cosine))))
        rows.append([float(body.g_ra), float(body.g_dec), phase, body.mag, delta])
    return np.array(rows)


def unit_vectors(ra_rad, dec_rad):
    return np.stack([np.cos(dec_rad) * np.cos(ra_rad),
                     np.cos(dec_rad) * np.sin(ra_rad),
                     np.sin(dec_rad)], axis=-1)


def separation_arcmin(ra1, dec1, ra2, dec2):
    """Angle between two directions (radians in), arcminutes out; exact at any size."""
    a = unit_vectors(ra1, dec1)
    b = unit_vectors(ra2, dec2)
    sine = np.linalg.norm(np.cross(a, b), axis=-1)
    cosine = np.sum(a * b, axis=-1)
    return np.degrees(np.arctan2(sine, cosine)) * 60.0


def compare_planet(tarvo, planet, first_year, last_year, step, theory_name="classic"):
    name, body_class = PLANETS[planet]
    theory = theory_places(tarvo, planet, first_year, last_year, step, theory_name)
    jds = theory[:, 0]
    reference = reference_places(body_class, jds, sun_distances(jds))
    separation = separation_arcmin(np.radians(theory[:, 1] * 15.0), np.radians(theory[:, 2]),
                                   reference[:, 0], reference[:, 1])
    # Right ascension in minutes of time and declination in minutes of arc: the
    # steps of the printed lines, so each can be held against its own step.
    ra_difference = (theory[:, 1] - np.degrees(reference[:, 0]) / 15.0 + 12.0) % 24.0 - 12.0
    return {
        "name": name,
        "jds": jds,
        "separation": separation,
        "ra_minutes": np.abs(ra_difference) * 60.0,
        "dec_arcmin": np.abs(theory[:, 2] - np.degrees(reference[:, 1])) * 60.0,
        "distance_at_worst": theory[np.argmax(separation), 5],
        "distance": np.max(np.abs(theory[:, 5] - reference[:, 4])),
        "phase": np.max(np.abs(theory[:, 3] - reference[:, 2])),
        "magnitude": np.abs(theory[:, 4] - reference[:, 3]),
    }


def markdown_table(results):
    lines = [
        "| Planet | separation median (′) | 95th percentile (′) | maximum (′) "
        "| largest Δ distance (AU) | largest Δ phase angle (°) "
        "| Δ magnitude median | largest Δ magnitude |",
        "|---|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for r in results:
        s = r["separation"]
        lines.append(f"| {r['name']} | {np.median(s):.2f} | {np.percentile(s, 95):.2f} "
                     f"| {np.max(s):.2f} | {r['distance']:.4f} | {r['phase']:.2f} "
                     f"| {np.median(r['magnitude']):.2f} | {np.max(r['magnitude']):.2f} |")
    return "\n".join(lines) + "\n"


def coordinate_table(results):
    """Each coordinate against the step it is printed to, and where the worst is."""
    lines = [
        "| Planet | largest Δ right ascension (min of time) | 95th percentile (min) "
        "| largest Δ declination (′) | 95th percentile (′) "
        "| at the largest separation: date | distance (AU) |",
        "|---|---:|---:|---:|---:|---|---:|",
    ]
    for r in results:
        worst = ephem.Date(r["jds"][np.argmax(r["separation"])] - DUBLIN_EPOCH)
        year, month, day = worst.triple()
        lines.append(f"| {r['name']} | {np.max(r['ra_minutes']):.2f} "
                     f"| {np.percentile(r['ra_minutes'], 95):.2f} "
                     f"| {np.max(r['dec_arcmin']):.2f} | {np.percentile(r['dec_arcmin'], 95):.2f} "
                     f"| {year:04d}-{month:02d}-{int(day):02d} | {r['distance_at_worst']:.3f} |")
    return "\n".join(lines) + "\n"


def years_of(jds):
    return 2000.0 + (jds - 2451545.0) / 365.25


def draw_plot(results, path, span_text):
    figure, axes = plt.subplots(len(results), 1, sharex=True, squeeze=False,
                                figsize=(10, 1.7 * len(results) + 1.2))
    for axis, r in zip(axes[:, 0], results):
        axis.plot(years_of(r["jds"]), r["separation"], linewidth=0.5, color="tab:blue")
        axis.set_ylim(bottom=0)
        axis.set_ylabel("arcmin")
        axis.text(0.01, 0.93, r["name"], transform=axis.transAxes, va="top",
                  fontweight="bold")
        axis.grid(True, linewidth=0.3)
    axes[-1, 0].set_xlabel("year")
    figure.suptitle("tarvo against PyEphem (VSOP87): separation of the apparent places, "
                    + span_text, fontsize=11)
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path, dpi=110)
    plt.close(figure)


def planet_list(text):
    try:
        planets = [int(item) for item in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a list of planet numbers: {text!r}") from None
    if not planets or any(p not in PLANETS for p in planets):
        raise argparse.ArgumentTypeError(f"planets are numbered 1 to 7: {text!r}")
    return planets


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--from", dest="first_year", type=int, default=1900,
                        help="first year, from January 1 (default 1900)")
    parser.add_argument("--to", dest="last_year", type=int, default=2100,
                        help="last year, through December 31 (default 2100)")
    parser.add_argument("--step", type=int, default=5, help="days between instants (default 5)")
    parser.add_argument("--planets", type=planet_list, default=list(PLANETS),
                        help="comma-separated planet numbers, 1 Mercury .. 7 Neptune (default all)")
    parser.add_argument("--tarvo", type=pathlib.Path, default=REPO / "build" / "app" / "tarvo",
                        help="the tarvo executable (default build/app/tarvo)")
    parser.add_argument("--theory", default="classic",
                        help="the theory, as tarvo -t names it (default classic)")
    parser.add_argument("--table", type=pathlib.Path,
                        default=REPO / "build" / "accuracy" / "pyephem.md",
                        help="where to write the table (default build/accuracy/pyephem.md)")
    parser.add_argument("--plot", type=pathlib.Path,
                        default=REPO / "build" / "accuracy" / "pyephem.png",
                        help="where to draw the separations (default build/accuracy/pyephem.png)")
    args = parser.parse_args()
    if args.last_year < args.first_year:
        parser.error("--to must not come before --from")
    if args.step < 1:
        parser.error("--step must be at least 1 day")

    try:
        results = [compare_planet(args.tarvo, planet, args.first_year, args.last_year, args.step,
                                  args.theory)
                   for planet in args.planets]
    except Failure as failure:
        print(f"compare.py: {failure}", file=sys.stderr)
        return 1

    span_text = (f"{args.first_year}–{args.last_year}, every {args.step} days at 0h UT")
    table = markdown_table(results) + "\n" + coordinate_table(results)
    who = "tarvo" if args.theory == "classic" else f"tarvo -t {args.theory}"
    heading = (f"{who} against PyEphem {ephem.__version__}, {span_text} "
               f"({len(results[0]['jds'])} instants per planet).\n\n")
    sys.stdout.write(heading + table)
    args.table.parent.mkdir(parents=True, exist_ok=True)
    args.table.write_text(heading + table, encoding="utf-8")
    draw_plot(results, args.plot, span_text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

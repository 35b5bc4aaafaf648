#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How far tarvo's Moon (astro/moon.h) is from JPL's DE405.

  /usr/bin/python3 tools/accuracy/moon.py              # measure, write docs/accuracy.md's section
  /usr/bin/python3 tools/accuracy/moon.py --fixture    # write tests/astro/moon_de405.inc

Run from anywhere after building (build/tools/tarvo-moon-places). Needs
Debian's python3-skyfield, python3-jplephem and casacore-data-jpl-de405; DE405
is converted to an SPK file once (tools/accuracy/de405.py).

The measurement takes instants in TT from the first to the last year every
--step days (DE405 as Debian ships it covers 1960-2059), and holds against
DE405, read by Skyfield:

  * the geometric geocentric position, GCRS axes, of the program's Moon (its
    Chebyshev segments through ELP 2000-82B), and of the theory itself at
    several truncations, with the microseconds one sum at an instant takes;
  * the apparent place for the true equator and equinox of date (Skyfield's
    apparent() with epoch "date": light time, deflection, aberration, IAU 2006
    precession with IAU 2000A nutation), airless, and the light-time corrected
    distance, from the Earth's centre and from a site (Bucharest, on the WGS84
    ellipsoid; Skyfield gives the site's GCRS vector to both sides, so the
    Earth's rotation is not measured here);
  * the same reductions fed with DE405's own geometric state (tarvo-moon-places
    --given): what the chain adds, apart from the theory;
  * the phase angle Sun-Moon-observer at the Moon where the light left it.

Beyond DE405's years, where swetest (Debian: swetest, swe-basic-data,
swe-standard-data) is found, the geometric position over 1000-2999 against
the Swiss Ephemeris's Moon (compressed from JPL's DE431), run as a separate
program: `swetest -p1 -j2000 -icrs -true -fJx -ep`, TT, geocentric, ICRS axes.

Instants are in TT on both sides: the Moon moves 0.5" a second, so a
program's Delta T against Skyfield's is a question of the time scale, not of
the Moon, and is left out.

--fixture writes the small table the unit tests read: a few dozen instants
over DE405's span with DE405's geometric state and Skyfield's apparent places,
geocentric and from the site.
"""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import de405  # noqa: E402

from skyfield import __version__ as SKYFIELD_VERSION  # noqa: E402
from skyfield.api import load, load_file, wgs84  # noqa: E402
from skyfield.functions import angle_between, length_of  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parents[2]
ARCSEC = 180.0 / np.pi * 3600.0
DAY = 86400.0
HEADING = "## The Moon against JPL DE405"
SITE = (44.4268, 26.1025, 70.0)  # Bucharest: degrees north, east, metres
SITE_NAME = "Bucharest (44.4268° N, 26.1025° E, 70 m)"
TRUNCATIONS = [0.0, 1e-9, 3e-9, 1e-8, 3e-8, 1e-7]
# The goals of the Moon: every place within 2" and 2 km.
GOAL_ARCSEC = 2.0
GOAL_KM = 2.0


SWETEST_EPHEMERIS = pathlib.Path("/usr/share/libswe/ephe")
AU_KM = 149597870.7  # the Swiss Ephemeris's astronomical unit (IAU 2012)
BANDS = [(1000, 1200), (1200, 1400), (1400, 1600), (1600, 1800), (1800, 1900), (1900, 2000),
         (2000, 2100), (2100, 2200), (2200, 2400), (2400, 2600), (2600, 2800), (2800, 3000)]


class Failure(Exception):
    """A problem to report in one line, ending the run with status 1."""


class Reference:
    def __init__(self, spk):
        self.ts = load.timescale()
        self.eph = load_file(str(spk))
        self.earth = self.eph[399]
        self.moon = self.eph[301]
        self.sun = self.eph[10]
        self.site = wgs84.latlon(SITE[0], SITE[1], elevation_m=SITE[2])

    def geometric(self, t):
        """DE405's geocentric Moon: position (km) and velocity (km/day), 3xN."""
        state = (self.moon - self.earth).at(t)
        return state.position.km, state.velocity.km_per_s * DAY

    def site_state(self, t):
        """The site's GCRS position (km) and velocity (km/day) from the Earth's centre."""
        state = self.site.at(t)
        return state.position.km, state.velocity.km_per_s * DAY

    def apparent(self, t, sited):
        """RA (h), Dec (deg), distance (km), phase angle (deg) of date."""
        observer = (self.earth + self.site) if sited else self.earth
        at = observer.at(t)
        astrometric = at.observe(self.moon)
        ra, dec, _ = astrometric.apparent().radec(epoch="date")
        emitted = self.ts.tdb_jd(t.tdb - astrometric.light_time)
        moon = at.position.au + astrometric.position.au
        sun = self.sun.at(emitted).position.au
        phase = np.degrees(angle_between(sun - moon, at.position.au - moon))
        return ra.hours, dec.degrees, astrometric.distance().km, phase


def tarvo_places(tool, lines, *options):
    """Rows of tarvo-moon-places for the given input lines."""
    try:
        run = subprocess.run([str(tool), *options], input="\n".join(lines) + "\n",
                             capture_output=True, text=True, check=False)
    except OSError as error:
        raise Failure(f"{tool}: {error.strerror} (build it: tools/setup tests)") from None
    if run.returncode != 0:
        raise Failure(f"{tool} {' '.join(options)}: status {run.returncode}: {run.stderr.strip()}")
    rows = np.array([[float(f) for f in line.split()] for line in run.stdout.splitlines()])
    return rows, run.stderr


def state_lines(tt, *columns):
    """Input lines: the instant, then each 3xN column's three values."""
    lines = []
    for i, instant in enumerate(tt):
        values = [f"{instant:.9f}"]
        for column in columns:
            values += [f"{v:.9f}" for v in column[:, i]]
        lines.append(" ".join(values))
    return lines


def separation_arcsec(a, b):
    return np.degrees(angle_between(a, b)) * 3600.0


def radec_separation_arcsec(ra1, dec1, ra2, dec2):
    a1, a2 = np.radians(ra1 * 15.0), np.radians(ra2 * 15.0)
    d1, d2 = np.radians(dec1), np.radians(dec2)
    h = np.sin((d2 - d1) / 2) ** 2 + np.cos(d1) * np.cos(d2) * np.sin((a2 - a1) / 2) ** 2
    return 2 * np.degrees(np.arcsin(np.sqrt(h))) * 3600.0


def summary(values):
    return np.median(values), np.percentile(values, 95), np.max(values)


def verdict(value, goal):
    return "pass" if value <= goal else "**fail**"


def measure(reference, tool, first, last, step):
    ts = reference.ts
    start = ts.tt(first, 1, 1).tt
    end = ts.tt(last + 1, 1, 1).tt
    tt = np.arange(start, end, step)
    t = ts.tt_jd(tt)
    position, velocity = reference.geometric(t)
    site_position, site_velocity = reference.site_state(t)
    rows = {}
    geocentric, _ = tarvo_places(tool, state_lines(tt))
    topocentric, _ = tarvo_places(tool, state_lines(tt, site_position, site_velocity))
    given, _ = tarvo_places(tool, state_lines(tt, position, velocity), "--given")
    given_site, _ = tarvo_places(tool, state_lines(tt, position, velocity, site_position,
                                                   site_velocity), "--given")
    ours = geocentric[:, 1:4].T
    rows["geometric"] = (separation_arcsec(ours, position),
                         np.abs(length_of(ours) - length_of(position)),
                         length_of(ours - position), None)
    for name, computed, sited in (("geocentric", geocentric, False),
                                  ("site", topocentric, True),
                                  ("chain", given, False),
                                  ("chain site", given_site, True)):
        ra, dec, distance, phase = reference.apparent(t, sited)
        rows[name] = (radec_separation_arcsec(computed[:, 7], computed[:, 8], ra, dec),
                      np.abs(computed[:, 9] - distance), None,
                      np.abs(computed[:, 10] - phase))
    return tt, rows


def truncation_rows(reference, tool, first, last, step):
    ts = reference.ts
    tt = np.arange(ts.tt(first, 1, 1).tt, ts.tt(last + 1, 1, 1).tt, step)
    position, _ = reference.geometric(ts.tt_jd(tt))
    lines = state_lines(tt)
    table = []
    for truncation in TRUNCATIONS:
        rows, err = tarvo_places(tool, lines, "--truncation", repr(truncation))
        match = re.search(r"([\d.]+) microseconds a call", err)
        if not match:
            raise Failure(f"{tool} --truncation: no timing on standard error")
        ours = rows[:, 1:4].T
        table.append((truncation, float(match[1]), separation_arcsec(ours, position),
                      np.abs(length_of(ours) - length_of(position))))
    return len(tt), table


def swetest_rows(tool, swetest, step):
    """Separations (arcsec) and distance errors (km) against swetest, 1000-2999, by band."""
    first, last = 2086308.0, 2816787.0  # TT, 1000 January 2 (Julian) and 3000 January 1
    count = int((last - first) / step)
    command = [swetest, f"-bj{first}", "-p1", "-fJx", "-j2000", "-icrs", "-true", "-head",
               "-eswe", f"-edir{SWETEST_EPHEMERIS}", "-g,", "-ep", f"-n{count}", f"-s{step}"]
    try:
        run = subprocess.run(command, capture_output=True, text=True, check=False)
    except OSError as error:
        raise Failure(f"{swetest}: {error.strerror}") from None
    try:
        reference = np.array([[float(f) for f in line.split(",")]
                              for line in run.stdout.splitlines()])
    except ValueError:
        reference = np.empty((0, 4))
    if run.returncode != 0 or reference.shape != (count, 4):
        raise Failure(f"{' '.join(command)}: status {run.returncode}, "
                      f"{len(reference)} rows of {count}: {run.stderr.strip()[:200]}")
    ours, _ = tarvo_places(tool, state_lines(reference[:, 0]))
    theirs = reference[:, 1:4].T * AU_KM
    position = ours[:, 1:4].T
    separation = separation_arcsec(position, theirs)
    distance = np.abs(length_of(position) - length_of(theirs))
    years = 2000.0 + (reference[:, 0] - 2451545.0) / 365.25
    rows = []
    for low, high in BANDS:
        inside = (years >= low) & (years < high)
        rows.append((low, high, np.median(separation[inside]), np.max(separation[inside]),
                     np.max(distance[inside])))
    return count, rows


def section(tt, rows, truncations, swetest, args):
    labels = {
        "geometric": "geometric position, GCRS (the theory on its segments)",
        "geocentric": "apparent place of date, from the Earth's centre",
        "site": f"apparent place of date, from {SITE_NAME}",
        "chain": "the reductions alone, from the Earth's centre (DE405's geometry given)",
        "chain site": "the reductions alone, from the site (DE405's geometry given)",
    }
    span = f"{args.first_year}–{args.last_year}, every {args.step:g} days (TT)"
    text = [
        f"{HEADING}\n",
        f"Written by `/usr/bin/python3 tools/accuracy/moon.py` (the Moon of astro/moon.h: "
        f"ELP 2000-82B, libnova's series summed by the program, on Chebyshev segments of "
        f"{32} days, reduced with the precise theory's tracks of the Earth and the nutation; "
        f"see the header).\n",
        f"{span}, {len(tt)} instants. The reference is DE405 read by Skyfield "
        f"{SKYFIELD_VERSION} (tools/accuracy/de405.py): the geocentric Moon, and its apparent "
        "place for the true equator and equinox of date (light time, deflection, annual "
        "aberration, IAU 2006 precession, IAU 2000A nutation), airless, with the light-time "
        "corrected distance and the phase angle at the Moon. Both sides take the same TT, "
        "and from the site the same GCRS vector of the site (Skyfield's), so neither Delta T "
        "nor the Earth's rotation enters. The goal: every place within 2″ and 2 km.\n",
        "| what | median (″) | 95 % (″) | largest (″) | goal | | distance: median (km) "
        "| 95 % (km) | largest (km) | goal | | largest Δ phase angle (°) |",
        "|---|---:|---:|---:|---:|---|---:|---:|---:|---:|---|---:|",
    ]
    for name, (separation, distance, _vector, phase) in rows.items():
        s, d = summary(separation), summary(distance)
        goals = name in ("geometric", "geocentric", "site")
        text.append(
            f"| {labels[name]} | {s[0]:.3f} | {s[1]:.3f} | {s[2]:.3f} "
            f"| {GOAL_ARCSEC if goals else ''} | {verdict(s[2], GOAL_ARCSEC) if goals else ''} "
            f"| {d[0]:.3f} | {d[1]:.3f} | {d[2]:.3f} | {GOAL_KM if goals else ''} "
            f"| {verdict(d[2], GOAL_KM) if goals else ''} "
            f"| {'' if phase is None else f'{np.max(phase):.4f}'} |")
    vector = rows["geometric"][2]
    text.append("")
    text.append(f"The geometric position's largest distance from DE405's, as a vector: "
                f"{np.max(vector):.3f} km.\n")
    count, table = truncations
    text.append(f"The theory itself (tarvo-moon-places --truncation: the series summed term "
                f"after term at every instant, libnova's ln_get_lunar_geo_posn to 1.5e-11 of "
                f"the distance) at the truncations libnova's precision argument takes, {count} "
                f"instants over the same years; the time is one such sum's on this machine "
                f"(the program's segments sum their 32 nodes at once for far less, "
                f"bench/moon_bench.cpp):\n")
    text.append("| truncation (rad) | one sum (µs) | separation: median (″) | largest (″) "
                "| distance: largest (km) |")
    text.append("|---:|---:|---:|---:|---:|")
    for truncation, micros, separation, distance in table:
        text.append(f"| {truncation:g} | {micros:.0f} | {np.median(separation):.3f} "
                    f"| {np.max(separation):.3f} | {np.max(distance):.3f} |")
    text.append("")
    if swetest is None:
        text.append("Beyond DE405's years: not measured (no swetest with its ephemeris files "
                    "here, or --swetest none).\n")
    else:
        count, bands = swetest
        text.append(f"Beyond DE405's years, the geometric position against the Swiss "
                    f"Ephemeris's Moon (compressed from JPL's DE431; `swetest -p1 -j2000 -icrs "
                    f"-true -fJx -ep`, run as a separate program), 1000–2999 every "
                    f"{args.swetest_step:g} days, {count} instants. ELP 2000-82B drifts from "
                    "the JPL ephemerides as the square of the time from J2000 (its constants "
                    "were fitted to DE200 over decades): within the goal of 2″ from about "
                    "1880 to 2110 only.\n")
        text.append("| years | separation: median (″) | largest (″) | distance: largest (km) |")
        text.append("|---|---:|---:|---:|")
        for low, high, median, top, distance in bands:
            text.append(f"| {low}–{high - 1} | {median:.2f} | {top:.2f} | {distance:.3f} |")
        text.append("")
    return "\n".join(text) + "\n"


def write_section(path, text):
    """Puts `text` in place of the page's Moon section, or after the page."""
    page = path.read_text(encoding="utf-8") if path.exists() else ""
    at = page.find(HEADING + "\n")
    if at < 0:
        page = page.rstrip("\n") + "\n\n" + text if page else text
    else:
        # The section ends at the next heading, or at the marker of a section
        # another tool writes, which goes before its heading.
        ends = [page.find(mark, at + len(HEADING)) for mark in ("\n## ", "\n<!-- begin:")]
        following = min((end for end in ends if end >= 0), default=-1)
        rest = page[following + 1:] if following >= 0 else ""
        page = page[:at] + text + ("\n" + rest if rest else "")
    path.write_text(page, encoding="utf-8")


def write_fixture(reference, path):
    """A few dozen instants across DE405's span, at odd hours, and the places there."""
    ts = reference.ts
    rng = np.random.default_rng(405)
    start, end = ts.tt(1960, 1, 2).tt, ts.tt(2059, 12, 30).tt
    tt = np.sort(np.round(rng.uniform(start, end, 40), 6))
    t = ts.tt_jd(tt)
    position, velocity = reference.geometric(t)
    site_position, site_velocity = reference.site_state(t)
    ra, dec, distance, phase = reference.apparent(t, False)
    sra, sdec, sdistance, sphase = reference.apparent(t, True)
    lines = [
        "// SPDX-License-Identifier: MIT",
        "// Generated by /usr/bin/python3 tools/accuracy/moon.py --fixture: JPL DE405",
        f"// (Debian's casacore-data-jpl-de405) read by Skyfield {SKYFIELD_VERSION}. Each row:",
        "// TT (Julian day); the geocentric Moon, GCRS axes, position (km) and velocity",
        "// (km/day); its apparent place of date from the Earth's centre (right ascension",
        "// in hours, declination in degrees, light-time corrected distance in km, phase",
        "// angle in degrees); the GCRS position (km) and velocity (km/day) of Bucharest",
        f"// ({SITE[0]} N, {SITE[1]} E, {SITE[2]:.0f} m on the WGS84 ellipsoid)",
        "// from the Earth's centre; the apparent place from there, the same four values.",
    ]
    for i in range(len(tt)):
        values = [f"{tt[i]:.6f}"]
        values += [f"{v:.6f}" for v in position[:, i]]
        values += [f"{v:.6f}" for v in velocity[:, i]]
        values += [f"{ra[i]:.12f}", f"{dec[i]:.11f}", f"{distance[i]:.6f}", f"{phase[i]:.6f}"]
        values += [f"{v:.6f}" for v in site_position[:, i]]
        values += [f"{v:.6f}" for v in site_velocity[:, i]]
        values += [f"{sra[i]:.12f}", f"{sdec[i]:.11f}", f"{sdistance[i]:.6f}", f"{sphase[i]:.6f}"]
        lines.append("{" + ", ".join(values) + "},")
    path.write_text("\n".join(lines) + "\n", encoding="ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", action="store_true",
                        help="write the unit tests' table instead of measuring")
    parser.add_argument("--from", dest="first_year", type=int, default=1960,
                        help="first year (default 1960)")
    parser.add_argument("--to", dest="last_year", type=int, default=2059,
                        help="last year, through December 31 (default 2059)")
    parser.add_argument("--step", type=float, default=1.7,
                        help="days between instants (default 1.7)")
    parser.add_argument("--truncation-step", type=float, default=5.3,
                        help="days between instants for the truncations (default 5.3)")
    parser.add_argument("--swetest", default="swetest",
                        help="swetest for the years beyond DE405 ('none' to leave them out)")
    parser.add_argument("--swetest-step", type=float, default=36.5,
                        help="days between instants against swetest (default 36.5)")
    parser.add_argument("--tool", type=pathlib.Path,
                        default=REPO / "build" / "tools" / "tarvo-moon-places",
                        help="tarvo-moon-places (default build/tools/tarvo-moon-places)")
    parser.add_argument("--spk", type=pathlib.Path, default=de405.default_cache(),
                        help="DE405 as an SPK file, made if missing")
    parser.add_argument("--table", type=pathlib.Path, default=REPO / "docs" / "accuracy.md",
                        help="the page whose Moon section is written (default docs/accuracy.md)")
    parser.add_argument("--output", type=pathlib.Path,
                        default=REPO / "tests" / "astro" / "moon_de405.inc",
                        help="where --fixture writes (default tests/astro/moon_de405.inc)")
    args = parser.parse_args()
    if not 1960 <= args.first_year <= args.last_year <= 2059:
        parser.error("DE405 here covers 1960 to 2059: --from and --to must lie in it, in order")
    if not (args.step > 0 and args.truncation_step > 0 and args.swetest_step > 0):
        parser.error("the steps must be positive")
    try:
        reference = Reference(de405.ensure(args.spk))
        if args.fixture:
            write_fixture(reference, args.output)
            print(f"{args.output}: written")
            return 0
        tt, rows = measure(reference, args.tool, args.first_year, args.last_year, args.step)
        truncations = truncation_rows(reference, args.tool, args.first_year, args.last_year,
                                      args.truncation_step)
        swetest = None
        if args.swetest != "none" and shutil.which(args.swetest) and \
                any(SWETEST_EPHEMERIS.glob("semo_*.se1")):
            swetest = swetest_rows(args.tool, args.swetest, args.swetest_step)
        text = section(tt, rows, truncations, swetest, args)
        write_section(args.table, text)
        sys.stdout.write(text)
        return 0
    except (Failure, de405.Failure) as failure:
        print(f"moon.py: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())

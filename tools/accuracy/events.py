#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How far tarvo's events (astro/phenomena.h) and apparent Sun
(astro/precise.h, SunEphemeris) are from Skyfield's over JPL's DE405.

  /usr/bin/python3 tools/accuracy/events.py             # measure, write docs/accuracy.md's section
  /usr/bin/python3 tools/accuracy/events.py --fixture   # write the unit tests' tables

Run from anywhere after building (build/tools/tarvo-events). Needs Debian's
python3-skyfield, python3-jplephem and casacore-data-jpl-de405; DE405 is
converted to an SPK file once (tools/accuracy/de405.py).

The reference events, all from DE405's geocentric apparent places (Skyfield's
apparent(): light time, the Sun's, Jupiter's and Saturn's deflection,
aberration) in the true ecliptic and equinox of date (ecliptic_latlon('date'),
IAU 2006 precession with IAU 2000A nutation; the seasons and the phases with
IAU 2000B, as Skyfield's almanac takes them), found by Skyfield's searches:

  * equinoxes and solstices: almanac.seasons, through find_discrete;
  * the Moon's phases: almanac.moon_phases, through find_discrete;
  * conjunctions and oppositions: the function of almanac.oppositions_conjunctions
    written with the ecliptic of date (the almanac's own takes the ecliptic of
    J2000; how far its instants lie from these is measured too), through
    find_discrete; an inferior conjunction where the planet is nearer than the Sun;
  * stations: find_discrete on the sign of the planet's apparent longitude's
    central difference over +-0.05 day;
  * greatest elongations: find_maxima on the apparent angle between the
    planet's and the Sun's centres;
  * closest approaches, perigees and apogees: find_minima and find_maxima on
    the light-time corrected distance.

Instants are compared in TT: the program's UT plus the program's Delta T
against Skyfield's TT, so that the theories and the searches are measured and
not the two Delta T models (their difference is shown apart). DE405 as
Debian ships it covers 1960-2059; beyond, the events of 1000-2999 are held to
their physical order: every synodic period of a planet has one of each of its
events, in the one order they can come in, and the intervals between
conjunctions stay within the spread of the synodic period.

--fixture writes the small tables the unit tests read: Skyfield's apparent
Sun at a few dozen instants, and its events of a few years.
"""

import argparse
import collections
import pathlib
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import de405  # noqa: E402

from skyfield import __version__ as SKYFIELD_VERSION  # noqa: E402
from skyfield import almanac  # noqa: E402
from skyfield.api import load, load_file  # noqa: E402
from skyfield.searchlib import find_discrete, find_maxima, find_minima  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parents[2]
DAY = 86400.0
HEADING = "## Events against JPL DE405"
PLANETS = {1: "Mercury", 2: "Venus", 3: "Mars", 4: "Jupiter", 5: "Saturn", 6: "Uranus",
           7: "Neptune"}
NAIF = {1: 1, 2: 2, 3: 4, 4: 5, 5: 6, 6: 7, 7: 8}  # the barycentres DE405 holds
INNER = (1, 2)
SUN_BODY, MOON_BODY = 0, 10  # the fixture's numbers for the Sun and the Moon

# The goals, seconds, by kind of event.
GOALS = {
    "conjunction": 60, "inferior_conjunction": 60, "superior_conjunction": 60,
    "opposition": 60, "march_equinox": 60, "june_solstice": 60, "september_equinox": 60,
    "december_solstice": 60, "new_moon": 60, "first_quarter": 60, "full_moon": 60,
    "last_quarter": 60, "greatest_elongation_east": 600, "greatest_elongation_west": 600,
    "station_retrograde": 1800, "station_direct": 1800,
}
# The events of a synodic period, in their order from a conjunction.
INNER_CYCLE = ["superior_conjunction", "greatest_elongation_east", "station_retrograde",
               "inferior_conjunction", "station_direct", "greatest_elongation_west"]
OUTER_CYCLE = ["conjunction", "station_retrograde", "opposition", "station_direct"]
SEASONS = ["march_equinox", "june_solstice", "september_equinox", "december_solstice"]
PHASES = ["new_moon", "first_quarter", "full_moon", "last_quarter"]


class Failure(Exception):
    """A problem to report in one line, ending the run with status 1."""


class Reference:
    """Skyfield's searches over DE405, instants in TT (Julian days)."""

    def __init__(self, spk):
        self.ts = load.timescale()
        self.eph = load_file(str(spk))
        self.earth = self.eph[399]
        self.sun = self.eph[10]
        self.moon = self.eph[301]

    def span(self, first, last):
        return self.ts.tt_jd(first), self.ts.tt_jd(last)

    def sun_places(self, tt):
        """RA (h), Dec (deg) of date and the light-time corrected distance (AU)."""
        astrometric = self.earth.at(self.ts.tt_jd(tt)).observe(self.sun)
        ra, dec, _ = astrometric.apparent().radec(epoch="date")
        return ra.hours, dec.degrees, astrometric.distance().au

    def _apparent(self, body, t):
        return self.earth.at(t).observe(body).apparent()

    def _longitude(self, body, t):
        return self._apparent(body, t).ecliptic_latlon("date")[1].radians

    def seasons(self, first, last):
        t, y = find_discrete(*self.span(first, last), almanac.seasons(self.eph))
        return [(SEASONS[v], tt) for v, tt in zip(y, t.tt)]

    def phases(self, first, last):
        t, y = find_discrete(*self.span(first, last), almanac.moon_phases(self.eph))
        return [(PHASES[v], tt) for v, tt in zip(y, t.tt)]

    def conjunctions(self, planet, first, last, ecliptic="date"):
        target = self.eph[NAIF[planet]]

        def leading_or_trailing(t):
            e = self.earth.at(t)
            slon = e.observe(self.sun).apparent().ecliptic_latlon(ecliptic)[1].radians
            tlon = e.observe(target).apparent().ecliptic_latlon(ecliptic)[1].radians
            return ((slon - tlon) / np.pi % 2.0).astype("int8")

        leading_or_trailing.step_days = 20
        t, _ = find_discrete(*self.span(first, last), leading_or_trailing)
        found = []
        for when in t:
            e = self.earth.at(when)
            sun = e.observe(self.sun)
            body = e.observe(target)
            difference = (body.apparent().ecliptic_latlon(ecliptic)[1].radians -
                          sun.apparent().ecliptic_latlon(ecliptic)[1].radians)
            near = np.cos(difference) > 0
            if planet in INNER:
                kind = ("inferior_conjunction" if body.distance().au < sun.distance().au
                        else "superior_conjunction")
            else:
                kind = "conjunction" if near else "opposition"
            found.append((kind, when.tt))
        return found

    def stations(self, planet, first, last):
        target = self.eph[NAIF[planet]]
        h = 0.05

        def direct(t):
            before = self._longitude(target, self.ts.tt_jd(t.tt - h))
            after = self._longitude(target, self.ts.tt_jd(t.tt + h))
            return (np.remainder(after - before + np.pi, 2 * np.pi) - np.pi > 0).astype("int8")

        direct.step_days = 4
        t, y = find_discrete(*self.span(first, last), direct)
        return [("station_direct" if v else "station_retrograde", tt) for v, tt in zip(y, t.tt)]

    def elongations(self, planet, first, last):
        target = self.eph[NAIF[planet]]

        def elongation(t):
            e = self.earth.at(t)
            return e.observe(self.sun).apparent().separation_from(
                e.observe(target).apparent()).degrees

        elongation.step_days = 4
        t, _ = find_maxima(*self.span(first, last), elongation)
        found = []
        for when in self.ts.tt_jd(distinct(t.tt)):
            difference = self._longitude(target, when) - self._longitude(self.sun, when)
            east = np.sin(difference) > 0
            found.append(("greatest_elongation_east" if east else "greatest_elongation_west",
                          when.tt))
        return found

    def distance_extrema(self, body, first, last, step, lows, highs=None):
        def distance(t):
            return self.earth.at(t).observe(body).distance().au

        distance.step_days = step
        found = [(lows, tt) for tt in
                 distinct(find_minima(*self.span(first, last), distance)[0].tt)]
        if highs:
            found += [(highs, tt) for tt in
                      distinct(find_maxima(*self.span(first, last), distance)[0].tt)]
        return found

    def planet_events(self, planet, first, last):
        found = self.conjunctions(planet, first, last) + self.stations(planet, first, last)
        if planet in INNER:
            found += self.elongations(planet, first, last)
        found += self.distance_extrema(self.eph[NAIF[planet]], first, last, 8,
                                       "closest_approach")
        return sorted(found, key=lambda e: e[1])

    def moon_events(self, first, last):
        found = self.phases(first, last)
        found += self.distance_extrema(self.moon, first, last, 2, "perigee", "apogee")
        return sorted(found, key=lambda e: e[1])

    def delta_t(self, tt):
        return self.ts.tt_jd(tt).delta_t


def distinct(instants, within=0.01):
    """Skyfield's maxima less the ones it finds twice, a second apart, at one flat top."""
    kept = []
    for tt in sorted(instants):
        if not kept or tt - kept[-1] > within:
            kept.append(tt)
    return np.array(kept)


def tarvo_events(tool, body, first, last, classic=False):
    """{kind: [TT]} and the run's seconds, from tarvo-events over [first, last] (UT)."""
    command = [str(tool)] + (["--classic"] if classic else []) + [str(body), f"{first:.6f}",
                                                                  f"{last:.6f}"]
    started = time.perf_counter()
    try:
        output = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise Failure(f"{tool}: {error} (build it first: tools/setup tests)") from None
    seconds = time.perf_counter() - started
    found = collections.defaultdict(list)
    for line in output.splitlines():
        fields = line.split()
        found[(fields[0], fields[1])].append((float(fields[3]), float(fields[2])))
    return found, seconds


def matched(ours, theirs, window):
    """Pairs (our TT, their TT) nearest within `window` days, and the unmatched counts."""
    pairs, extra = [], 0
    theirs = sorted(theirs)
    used = set()
    for tt in sorted(ours):
        if not theirs:
            extra += 1
            continue
        i = int(np.argmin([abs(tt - u) for u in theirs]))
        if abs(tt - theirs[i]) <= window and i not in used:
            used.add(i)
            pairs.append((tt, theirs[i]))
        else:
            extra += 1
    return pairs, extra, len(theirs) - len(used)


def compare(rows, body_name, kinds, ours, theirs, window=5):
    """One table row per kind: count, largest and 95th percentile of |difference| (s)."""
    for kind in kinds:
        mine = [tt for tt, _ in ours.get(kind, [])]
        reference = [tt for k, tt in theirs if k == kind]
        pairs, extra, missing = matched(mine, reference, window)
        differences = np.array([abs(a - b) * DAY for a, b in pairs])
        largest = differences.max() if len(differences) else float("nan")
        percentile = np.percentile(differences, 95) if len(differences) else float("nan")
        rows.append((body_name, kind, len(reference), extra, missing, largest, percentile))


def order_check(tool, body, classic, first, last):
    """The events of 1000-2999 in their physical order: (count, problems)."""
    found, seconds = tarvo_events(tool, body, first, last, classic)
    events = sorted(((ut, kind) for (_, kind), items in found.items() for _, ut in items))
    problems = []
    if body == "sun":
        cycle, spacing, conjunction = SEASONS, (365.0, 365.5), "march_equinox"
    elif body == "moon":
        cycle, spacing, conjunction = PHASES, (29.2, 29.9), "new_moon"
    else:
        cycle = INNER_CYCLE if body in INNER else OUTER_CYCLE
        conjunction = cycle[0]
        spacing = None
    main = [(ut, kind) for ut, kind in events if kind in cycle]
    if main:
        start = cycle.index(main[0][1])
        for i, (ut, kind) in enumerate(main):
            expected = cycle[(start + i) % len(cycle)]
            if kind != expected:
                problems.append(f"{kind} at JD {ut:.3f} where {expected} was due")
                break
    # Each closest approach (perigee, apogee) between two of the cycle's events.
    conjunctions = [ut for ut, kind in events if kind == conjunction]
    gaps = np.diff(conjunctions)
    if body not in ("sun", "moon"):
        approaches = [ut for ut, kind in events if kind == "closest_approach"]
        per_period = np.histogram(approaches, bins=conjunctions)[0] if len(conjunctions) > 1 \
            else []
        if len(per_period) and (per_period.min() != 1 or per_period.max() != 1):
            problems.append("a synodic period without exactly one closest approach")
    else:
        if body == "moon":
            lows = [ut for ut, kind in events if kind == "perigee"]
            highs = [ut for ut, kind in events if kind == "apogee"]
            both = sorted([(u, 0) for u in lows] + [(u, 1) for u in highs])
            if any(a[1] == b[1] for a, b in zip(both, both[1:])):
                problems.append("two perigees or two apogees in a row")
        if spacing and len(gaps) and (gaps.min() < spacing[0] or gaps.max() > spacing[1]):
            problems.append(f"{conjunction} spacing {gaps.min():.2f}..{gaps.max():.2f} days")
    return len(events), gaps, problems, seconds


def sun_section_rows(reference, tool, first, last, step):
    """The largest separation (arcsec) and distance error (km) of the apparent Sun."""
    ts = reference.ts
    tt = np.arange(ts.tt(first, 1, 1).tt, ts.tt(last, 12, 31).tt, step)
    try:
        output = subprocess.run([str(tool), "--sun"], input="".join(f"{t:.9f}\n" for t in tt),
                                capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise Failure(f"{tool}: {error}") from None
    ours = np.array([[float(v) for v in line.split()] for line in output.splitlines()])
    ra, dec, distance = reference.sun_places(tt)
    a1, d1 = np.radians(ours[:, 1] * 15), np.radians(ours[:, 2])
    a2, d2 = np.radians(ra * 15), np.radians(dec)
    h = np.sin((d2 - d1) / 2) ** 2 + np.cos(d1) * np.cos(d2) * np.sin((a2 - a1) / 2) ** 2
    separation = np.degrees(2 * np.arcsin(np.sqrt(h))) * 3600
    km = np.abs(ours[:, 3] - distance) * 149597870.7
    return len(tt), separation.max(), np.percentile(separation, 95), km.max()


def julian_day(reference, year, month=1, day=1):
    return reference.ts.tt(year, month, day).tt


def measure(reference, tool, args):
    # A month in from each end: Skyfield's searches sample a step beyond the
    # span, and DE405's first days here do not serve every body.
    first = julian_day(reference, args.first_year, 2, 1)
    last = julian_day(reference, args.last_year, 12, 1)
    rows, classic_rows, almanac_rows, delta_t = [], [], [], []
    seconds = {}
    theirs_by_body = {}
    for body in list(PLANETS) + ["sun", "moon"]:
        if body == "sun":
            theirs, name = reference.seasons(first, last), "Sun"
            kinds = SEASONS
        elif body == "moon":
            theirs, name = reference.moon_events(first, last), "Moon"
            kinds = PHASES + ["perigee", "apogee"]
        else:
            theirs, name = reference.planet_events(body, first, last), PLANETS[body]
            kinds = (INNER_CYCLE if body in INNER else OUTER_CYCLE) + ["closest_approach"]
        theirs_by_body[body] = theirs
        for classic, table in ((False, rows), (True, classic_rows)):
            # A day more each side, then the instants of the reference's span (TT).
            found, spent = tarvo_events(tool, body, first - 1, last + 1, classic)
            seconds[(body, classic)] = spent
            ours = {kind: [(tt, ut) for tt, ut in items if first <= tt <= last]
                    for (_, kind), items in found.items()}
            compare(table, name, kinds, ours, theirs)
            if not classic:
                everything = [tt for items in ours.values() for tt, _ in items]
                ut = {tt: u for items in ours.values() for tt, u in items}
                if everything:
                    sky = reference.delta_t(np.array(everything))
                    mine = np.array([(tt - ut[tt]) * DAY for tt in everything])
                    delta_t.append((mine - sky))
        if body in PLANETS:
            j2000 = reference.conjunctions(body, first, last, ecliptic=None)
            of_date = [e for e in theirs if e[0] in ("conjunction", "opposition",
                                                     "inferior_conjunction",
                                                     "superior_conjunction")]
            pairs, _, _ = matched([tt for _, tt in j2000], [tt for _, tt in of_date], 5)
            almanac_rows.append((PLANETS[body],
                                 max(abs(a - b) * DAY for a, b in pairs) if pairs else 0.0))
    sun = sun_section_rows(reference, tool, args.first_year, args.last_year, args.sun_step)
    orders = []
    if not args.no_order:
        span = (2086307.5, 2816787.5)  # 1000 January 1 to 2999 December 31, 0h UT
        for classic in (False, True):
            for body in list(PLANETS) + ["sun", "moon"]:
                if body == "moon" and classic:
                    continue
                count, gaps, problems, spent = order_check(tool, body, classic, *span)
                orders.append((body, classic, count, gaps, problems, spent))
    return rows, classic_rows, almanac_rows, np.concatenate(delta_t), sun, orders


UNDER_THE_THEORY = (
    "Uranus's and Neptune's events lie as far from DE405's as the precise theory's own "
    "places of the two planets: its Neptune is up to 3.2\" from DE405 and its Uranus 1.7\" "
    "(\"Against JPL DE405\" above), some 80 s and 40 s of their motion from the Sun at a "
    "conjunction, and every kind of their events is off by about as much. The search follows "
    "its theory to well under a second: Mercury's, Venus's, the Sun's and the Moon's phases "
    "here, and against a track four times as dense (astro/phenomena.h).")


def fmt(seconds):
    return "—" if np.isnan(seconds) else f"{seconds:.1f}"


def section(result, args):
    rows, classic_rows, almanac_rows, delta_t, sun, orders = result
    text = [HEADING, "",
            f"Measured by `/usr/bin/python3 tools/accuracy/events.py` from "
            f"{args.first_year} February 1 to {args.last_year} December 1: the events of each body as "
            "`build/tools/tarvo-events` finds them (astro/phenomena.h) against Skyfield "
            f"{SKYFIELD_VERSION}'s searches over JPL DE405 (tools/accuracy/de405.py), in the "
            "true ecliptic and equinox of date, compared in TT (the program's UT plus its "
            "Delta T, against Skyfield's TT). Largest and 95th percentile of the differences, "
            "seconds; \"extra\" and \"missed\" count the program's events with no reference "
            "event of the same kind within 5 days, and the reverse.", ""]

    def table(title, table_rows):
        text.extend([title, "",
                     "| body | event | reference events | extra | missed | largest, s | "
                     "95 %, s | goal, s | within |",
                     "|---|---|---:|---:|---:|---:|---:|---:|---|"])
        for name, kind, count, extra, missing, largest, percentile in table_rows:
            goal = GOALS.get(kind)
            within = "—" if not goal else ("yes" if largest <= goal else "**no**")
            text.append(f"| {name} | `{kind}` | {count} | {extra} | {missing} | {fmt(largest)} | "
                        f"{fmt(percentile)} | {goal if goal else '—'} | {within} |")
        text.append("")

    table("The precise theory (the Moon: ELP 2000-82B with the precise Sun):", rows)
    text.extend([UNDER_THE_THEORY, ""])
    table("The classical theory (its planets and Sun, the mean equator and ecliptic of date; "
          "the Moon: ELP 2000-82B with the classical Sun):", classic_rows)
    text.extend([
        "Closest approaches, perigees and apogees have no goal: the distance is flat there "
        "(Mars' distance changes by 1e-6 AU in an hour about its closest approach).", "",
        "The apparent Sun of the precise theory (astro/precise.h, SunEphemeris: the Sun "
        f"the program shows and searches) at {sun[0]} instants, "
        f"every {args.sun_step} days, against Skyfield's apparent place of date: largest "
        f"separation {sun[1] * 1000:.1f} mas (95 %: {sun[2] * 1000:.1f} mas), largest "
        f"distance error {sun[3]:.1f} km.", "",
        "Skyfield's `almanac.oppositions_conjunctions` takes the longitudes in the ecliptic of "
        "J2000, not of date; its instants lie this far (largest, seconds) from the ones of date "
        "above: " + ", ".join(f"{name} {value:.1f}" for name, value in almanac_rows) + ".", "",
        f"In UT the program's Delta T differs from Skyfield's (IERS values to their end, then "
        f"its own forecast) by {delta_t.min():+.1f} to {delta_t.max():+.1f} s at these events, "
        "which moves the instants in UT by as much.", ""])
    if orders:
        text.extend([
            "Over 1000-2999 (no reference event there), every event in its physical order: "
            "each synodic period of a planet holds one of each of its events in the one order "
            "they can come in (Mercury and Venus: superior conjunction, greatest eastern "
            "elongation, retrograde station, inferior conjunction, direct station, greatest "
            "western elongation; Mars to Neptune: conjunction, retrograde station, opposition, "
            "direct station) and exactly one closest approach; the seasons and the phases "
            "cycle in order, the Moon's perigees and apogees alternate. A missed or a doubled "
            "event breaks the order.", "",
            "| body | theory | events | one cycle (conjunction to conjunction, equinox to "
            "equinox, new Moon to new Moon), days | order | seconds |",
            "|---|---|---:|---|---|---:|"])
        for body, classic, count, gaps, problems, spent in orders:
            name = PLANETS.get(body, str(body).capitalize())
            spread = f"{gaps.min():.1f} to {gaps.max():.1f}" if len(gaps) else "—"
            verdict = "; ".join(problems) if problems else "kept"
            text.append(f"| {name} | {'classic' if classic else 'precise'} | {count} | "
                        f"{spread} | {verdict} | {spent:.1f} |")
        text.append("")
    return "\n".join(text)


def write_section(path, text):
    """Puts `text` in place of the page's events section, or after the page."""
    page = path.read_text(encoding="utf-8") if path.exists() else ""
    at = page.find(HEADING + "\n")
    if at < 0:
        page = page.rstrip("\n") + "\n\n" + text if page else text
    else:
        following = page.find("\n## ", at + len(HEADING))
        rest = page[following + 1:] if following >= 0 else ""
        page = page[:at] + text + ("\n" + rest if rest else "")
    path.write_text(page, encoding="utf-8")


def write_fixtures(reference, sun_path, events_path):
    ts = reference.ts
    rng = np.random.default_rng(1987)
    start, end = ts.tt(1960, 1, 2).tt, ts.tt(2059, 12, 30).tt
    tt = np.sort(np.round(rng.uniform(start, end, 40), 6))
    ra, dec, distance = reference.sun_places(tt)
    lines = [
        "// SPDX-License-Identifier: MIT",
        "// Generated by /usr/bin/python3 tools/accuracy/events.py --fixture: JPL DE405",
        f"// (Debian's casacore-data-jpl-de405) read by Skyfield {SKYFIELD_VERSION}. Each row:",
        "// TT (Julian day); the Sun's apparent right ascension (hours) and declination",
        "// (degrees) of date, and its light-time corrected distance (AU), from the Earth's",
        "// centre.",
    ]
    for i in range(len(tt)):
        lines.append(f"{{{tt[i]:.6f}, {ra[i]:.12f}, {dec[i]:.11f}, {distance[i]:.12f}}},")
    sun_path.write_text("\n".join(lines) + "\n", encoding="ascii")

    # A few years of every body, from 2024: each kind of event several times.
    first, last = ts.tt(2024, 1, 1).tt, ts.tt(2027, 1, 1).tt
    events = []
    for planet in PLANETS:
        events += [(planet, kind, when) for kind, when in
                   reference.planet_events(planet, first, last)]
    events += [(SUN_BODY, kind, when) for kind, when in reference.seasons(first, last)]
    moon_last = ts.tt(2024, 7, 1).tt
    events += [(MOON_BODY, kind, when) for kind, when in reference.moon_events(first, moon_last)]
    lines = [
        "// SPDX-License-Identifier: MIT",
        "// Generated by /usr/bin/python3 tools/accuracy/events.py --fixture: the events of",
        f"// 2024-2026 (the Moon's of 2024 January to June) by Skyfield {SKYFIELD_VERSION}'s",
        "// searches over JPL DE405 (Debian's casacore-data-jpl-de405), in the true ecliptic",
        "// and equinox of date (see tools/accuracy/events.py). Each row: the body (1..7 the",
        f"// planets, {SUN_BODY} the Sun, {MOON_BODY} the Moon), the event, its instant in TT",
        "// (Julian day).",
    ]
    for body, kind, when in events:
        lines.append(f'{{{body}, "{kind}", {when:.8f}}},')
    events_path.write_text("\n".join(lines) + "\n", encoding="ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", action="store_true",
                        help="write the unit tests' tables instead of measuring")
    parser.add_argument("--from", dest="first_year", type=int, default=1960,
                        help="first year (default 1960)")
    parser.add_argument("--to", dest="last_year", type=int, default=2059,
                        help="last year, through December 31 (default 2059)")
    parser.add_argument("--sun-step", type=float, default=3.7,
                        help="days between the apparent Sun's instants (default 3.7)")
    parser.add_argument("--no-order", action="store_true",
                        help="leave out the order of the events of 1000-2999")
    parser.add_argument("--tool", type=pathlib.Path,
                        default=REPO / "build" / "tools" / "tarvo-events",
                        help="tarvo-events (default build/tools/tarvo-events)")
    parser.add_argument("--spk", type=pathlib.Path, default=de405.default_cache(),
                        help="DE405 as an SPK file, made if missing")
    parser.add_argument("--table", type=pathlib.Path, default=REPO / "docs" / "accuracy.md",
                        help="the page whose events section is written (default docs/accuracy.md)")
    parser.add_argument("--sun-output", type=pathlib.Path,
                        default=REPO / "tests" / "astro" / "sun_de405.inc",
                        help="where --fixture writes the Sun's places")
    parser.add_argument("--events-output", type=pathlib.Path,
                        default=REPO / "tests" / "astro" / "events_de405.inc",
                        help="where --fixture writes the events")
    args = parser.parse_args()
    if not 1960 <= args.first_year <= args.last_year <= 2059:
        parser.error("DE405 here covers 1960 to 2059: --from and --to must lie in it, in order")
    if not args.sun_step > 0:
        parser.error("the step must be positive")
    try:
        reference = Reference(de405.ensure(args.spk))
        if args.fixture:
            write_fixtures(reference, args.sun_output, args.events_output)
            print(f"{args.sun_output}, {args.events_output}: written")
            return 0
        text = section(measure(reference, args.tool, args), args)
        write_section(args.table, text)
        sys.stdout.write(text)
        return 0
    except (Failure, de405.Failure) as failure:
        print(f"events.py: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())

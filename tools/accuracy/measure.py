#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""How far tarvo's theories are from JPL's DE405, and from Horizons and PyEphem.

One command measures everything and writes docs/accuracy.md and
docs/accuracy.png (run from anywhere, after building tarvo):

  /usr/bin/python3 tools/accuracy/measure.py                        # classical theory
  /usr/bin/python3 tools/accuracy/measure.py --theories classic,precise

Needs Debian's python3-skyfield, python3-jplephem, python3-erfa,
casacore-data-jpl-de405, python3-ephem and python3-matplotlib, and for the
precise theory by era swetest and swe-data (--eras none without them). A theory that
tarvo refuses (`-t` with status 64), or computes as the classical one row for
row, is left out with a notice on stderr, and the page says so.

What it does:

  * converts DE405 from Debian's casacore table into an SPK file in a cache
    (tools/accuracy/de405.py; ~/.cache/tarvo/de405.bsp unless --spk), once;
  * holds DE405, read by Skyfield, against the Horizons tables that
    python3-ephem ships for its tests (Horizons computed them from DE405):
    the astrometric places check the reader, the apparent places the chain;
  * runs `tarvo --csv` (with `-t NAME` for any theory but the classical one)
    for every planet over 1960-2059, every 5 days, and computes the same
    instants from DE405 with Skyfield: the apparent geocentric place for the
    true equator and equinox of date (light time, the deflection of light by
    the Sun, Jupiter and Saturn, annual aberration, IAU 2006 precession and
    IAU 2000A nutation), airless; the light-time corrected distance Earth-
    planet; the phase angle Sun-planet-Earth at the planet, taken where the
    light left it; and the magnitude of Mallama and Hilton (2018), as Skyfield
    codes it, from that geometry;
  * holds tarvo's rows at 0h UT against the Horizons rows at 0h UT;
  * repeats the earlier measurement against PyEphem (VSOP87), 1900-2100
    (tools/accuracy/compare.py);
  * with the precise theory, measures it over its whole range, 1000-2999, in
    bands of centuries, against the Swiss Ephemeris' DE431 files computed by
    Debian's swetest, run as a separate program, at the same TT
    (tools/accuracy/eras.py; needs swetest and swe-data, and the
    tarvo-delta-t tool built beside tarvo).

Time: tarvo's rows are at 0h UT of their Julian Day. The precise theory's are
compared at the TT the program computes them for, its UT plus its own Delta T
(the tarvo-delta-t tool). The classical theory's are taken as UT1 and turned
into TT with Skyfield's built-in Delta T: the IERS daily values
(finals2000A) from 1973 to September 2023, before them the splines of
Morrison, Stephenson, Hohenkerk and Zawilski (2021), and after them a spline
towards the long-term parabola of Stephenson, Morrison and Hohenkerk (2016),
which is a forecast (69 s in 2030, 72 s in 2060). Horizons' dates are UTC.

DE405 gives the barycentres of the planetary systems; Horizons' rows are of
the planets' centres, which for Jupiter and Saturn lie up to a few hundred km
away (under 0.07 arcseconds seen from the Earth).
"""

import argparse
import pathlib
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)
import numpy as np  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import compare  # noqa: E402
import de405  # noqa: E402
import eras  # noqa: E402
import erfa  # noqa: E402

from skyfield import __version__ as SKYFIELD_VERSION  # noqa: E402
from skyfield import magnitudelib  # noqa: E402
from skyfield.api import load, load_file  # noqa: E402
from skyfield.functions import angle_between, length_of  # noqa: E402

REPO = pathlib.Path(__file__).resolve().parents[2]
HORIZONS = pathlib.Path("/usr/lib/python3/dist-packages/ephem/tests/jpl")
ARCSEC = 180.0 / np.pi * 3600.0
AU_KM = 149597870.691  # the unit of DE405 and of Horizons

NAMES = {1: "Mercury", 2: "Venus", 3: "Mars", 4: "Jupiter", 5: "Saturn", 6: "Uranus",
         7: "Neptune"}
# tarvo's planet number to the NAIF number of its barycentre in DE405.
NAIF = {1: 1, 2: 2, 3: 4, 4: 5, 5: 6, 6: 7, 7: 8}
# The precise theory's goals: 95 % of places within, every place within (arcsec).
GOAL_95 = {1: 0.1, 2: 0.1, 3: 0.1, 4: 0.35, 5: 0.35, 6: 1.5, 7: 2.2}
GOAL_MAX = {1: 1.0, 2: 1.0, 3: 1.0, 4: 1.0, 5: 1.0, 6: 3.5, 7: 3.5}
GOAL_DISTANCE = 2e-5  # AU
MONTHS = {m: i for i, m in enumerate(
    "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split(), start=1)}
# Skyfield's Saturn and Uranus poles (ICRF), which its magnitudes need.
SATURN_POLE = np.array([0.08547883, 0.07323576, 0.99364475])[:, None]
URANUS_POLE = np.array([-0.21199958, -0.94155916, -0.26176809])[:, None]

Failure = compare.Failure


Refused = compare.Refused


# The reference: DE405 through Skyfield.

class Reference:
    def __init__(self, spk):
        self.ts = load.timescale()  # the built-in Delta T, no download
        try:
            self.eph = load_file(str(spk))
            self.eph[399], self.eph[10]
            # jplephem reads a segment's coefficients at its first use:
            # a file cut short would fail only in the middle of the run.
            for segment in self.eph.spk.segments:
                segment.compute(segment.end_jd)
        except (OSError, ValueError, KeyError, TypeError) as error:
            raise Failure(f"{spk}: not DE405 as de405.py writes it ({error}); "
                          "remove it to have it converted again") from None
        self.earth = self.eph[399]  # by way of the Earth-Moon barycentre
        self.sun = self.eph[10]

    def places(self, planet, t):
        """Apparent RA/Dec of date (rad), distance, phase angle and magnitude at t."""
        body = self.eph[NAIF[planet]]
        at_earth = self.earth.at(t)
        astrometric = at_earth.observe(body)
        ra, dec, _ = astrometric.apparent().radec(epoch="date")
        earth_to_planet = astrometric.position.au
        delta = length_of(earth_to_planet)
        # The Sun when the light the Earth sees left the planet.
        emitted = self.ts.tdb_jd(t.tdb - astrometric.light_time)
        sun_to_planet = at_earth.position.au + earth_to_planet - self.sun.at(emitted).position.au
        r = length_of(sun_to_planet)
        phase = np.degrees(angle_between(sun_to_planet, earth_to_planet))
        magnitude = self.magnitude(planet, r, delta, phase, sun_to_planet, earth_to_planet, t)
        return ra.radians, dec.radians, delta, phase, magnitude

    @staticmethod
    def magnitude(planet, r, delta, phase, sun_to_planet, earth_to_planet, t):
        # Skyfield's own planetary_magnitude() puts the Sun at the barycentre
        # (0.01 AU off, up to 0.1 mag for Mercury); its formulae are used here
        # with the heliocentric geometry instead.
        function = magnitudelib._FUNCTIONS[NAIF[planet]]
        if planet in (5, 6):
            pole = SATURN_POLE if planet == 5 else URANUS_POLE
            sun_latitude = np.degrees(angle_between(pole, sun_to_planet)) - 90.0
            earth_latitude = np.degrees(angle_between(pole, earth_to_planet)) - 90.0
            return function(r, delta, phase, sun_latitude, earth_latitude)
        if planet == 7:
            return function(r, delta, phase, t.J)
        return function(r, delta, phase)


def separation_arcsec(ra1, dec1, ra2, dec2):
    return compare.separation_arcmin(ra1, dec1, ra2, dec2) * 60.0


# The Horizons tables.

def sexagesimal(fields):
    sign = -1.0 if fields[0].startswith("-") else 1.0
    degrees, minutes, seconds = (abs(float(f)) for f in fields)
    return sign * (degrees + minutes / 60.0 + seconds / 3600.0)


def horizons_rows(path):
    """(planet, [(utc tuple, astrometric ra/dec, apparent ra/dec in rad)])."""
    lines = path.read_text(encoding="ascii").splitlines()
    name = next(line.split()[3] for line in lines if line.startswith("Target body name:"))
    planet = next((n for n, text in NAMES.items() if text == name), None)
    rows = []
    inside = False
    for line in lines:
        if line.startswith("$$SOE"):
            inside = True
        elif line.startswith("$$EOE"):
            inside = False
        elif inside:
            f = line.split()
            year, month, day = f[0].split("-")
            hour, minute = f[1].split(":")
            values = [sexagesimal(f[i:i + 3]) for i in (2, 5, 8, 11)]
            rows.append(((int(year), MONTHS[month], int(day), int(hour), int(minute)),
                         np.radians(values[0] * 15.0), np.radians(values[1]),
                         np.radians(values[2] * 15.0), np.radians(values[3])))
    return planet, rows


def horizons_tables():
    tables = {}
    for path in sorted(HORIZONS.glob("*.txt")):
        planet, rows = horizons_rows(path)
        if planet is not None:
            tables[planet] = rows
    if not tables:
        raise Failure(f"no Horizons tables of planets in {HORIZONS} (Debian: python3-ephem)")
    return dict(sorted(tables.items()))


def mean_offsets(ra, dec, ra_horizons, dec_horizons):
    """The mean differences in right ascension (times cos dec) and in declination, arcsec."""
    ra_difference = (ra - ra_horizons + np.pi) % (2.0 * np.pi) - np.pi
    return (np.mean(ra_difference * np.cos(dec_horizons)) * ARCSEC,
            np.mean(dec - dec_horizons) * ARCSEC)


def erfa_apparent(reference, t, astrometric):
    """The apparent place of date (rad) a second way: ERFA's geocentric CIRS
    place of the astrometric one, and the equation of the origins. ERFA takes
    the body to be far beyond the Sun for the deflection, which away from the
    Sun makes no difference worth a milliarcsecond."""
    ra, dec, _ = astrometric.radec()
    earth = reference.earth.at(t)
    pv = np.empty(len(t.tt), erfa.dt_pv)
    pv["p"] = earth.position.au.T
    pv["v"] = earth.velocity.au_per_d.T
    heliocentric = (earth.position.au - reference.sun.at(t).position.au).T
    x, y, s = erfa.xys06a(2400000.5, t.tt - 2400000.5)
    astrom = erfa.apci(2400000.5, t.tdb - 2400000.5, pv, heliocentric, x, y, s)
    cirs_ra, cirs_dec = erfa.atciq(ra.radians, dec.radians, 0.0, 0.0, 0.0, 0.0, astrom)
    return erfa.anp(cirs_ra - erfa.eo06a(2400000.5, t.tt - 2400000.5)), cirs_dec


def check_chain(reference, tables):
    """Per planet: rows, and the separations (arcsec) of DE405's astrometric
    and apparent places from Horizons', their mean offsets, and the largest
    separation between Skyfield's apparent place and ERFA's."""
    ts = reference.ts
    checks = {}
    for planet, rows in tables.items():
        dates = np.array([row[0] for row in rows])
        t = ts.utc(dates[:, 0], dates[:, 1], dates[:, 2], dates[:, 3], dates[:, 4])
        astrometric = reference.earth.at(t).observe(reference.eph[NAIF[planet]])
        ra, dec, _ = astrometric.radec()
        a_ra, a_dec, _ = astrometric.apparent().radec(epoch="date")
        columns = np.array([row[1:] for row in rows]).T
        geometric = separation_arcsec(ra.radians, dec.radians, columns[0], columns[1])
        apparent = separation_arcsec(a_ra.radians, a_dec.radians, columns[2], columns[3])
        # What is common to all rows of a table is not the printout's rounding.
        offsets = mean_offsets(ra.radians, dec.radians, columns[0], columns[1]) + \
            mean_offsets(a_ra.radians, a_dec.radians, columns[2], columns[3])
        erfa_ra, erfa_dec = erfa_apparent(reference, t, astrometric)
        twice = np.max(separation_arcsec(erfa_ra, erfa_dec, a_ra.radians, a_dec.radians))
        checks[planet] = (len(rows), dates, geometric, apparent, offsets, twice)
    return checks


# tarvo.

run_tarvo = compare.csv_rows


def theory_known(tarvo, theory):
    """None if tarvo computes `theory`, else why it is not measured."""
    probe = ["-p", "3", "-d", "2000-01-01", "-u", "2000-03-01"]
    try:
        rows = run_tarvo(tarvo, theory, probe)
    except Refused as refusal:
        return f"tarvo refuses it: {refusal}"
    # A program may take the name before it has the theory behind it.
    if np.array_equal(rows, run_tarvo(tarvo, "classic", probe)):
        return "tarvo computes it as the classical theory, row for row"
    return None


def measure(reference, tarvo, theory, planet, first, last, step, delta_t_tool):
    rows = run_tarvo(tarvo, theory, ["-p", str(planet), "-d", f"{first:04d}-01-01",
                                     "-u", f"{last:04d}-12-31", "-s", str(step)])
    if theory == "precise":
        # At the TT the program computes for: the figures are the theory's,
        # not those of a difference between two forecasts of Delta T.
        t = reference.ts.tt_jd(rows[:, 0] + eras.tarvo_delta_t(delta_t_tool, rows[:, 0]) / 86400.0)
    else:
        t = reference.ts.ut1(jd=rows[:, 0])
    ra, dec, delta, phase, magnitude = reference.places(planet, t)
    return {
        "jds": rows[:, 0],
        "separation": separation_arcsec(np.radians(rows[:, 1] * 15.0), np.radians(rows[:, 2]),
                                        ra, dec),
        "distance": np.abs(rows[:, 5] - delta),
        "phase": np.abs(rows[:, 3] - phase),
        "magnitude": np.abs(rows[:, 4] - magnitude),  # nan where the model has none
    }


def against_horizons(tarvo, theory, planet, rows):
    """Separations (arcsec) of tarvo's places from the Horizons rows at 0h UT."""
    midnight = [row for row in rows if row[0][3:] == (0, 0)]
    first = "{:04d}-{:02d}-{:02d}".format(*midnight[0][0][:3])
    last = "{:04d}-{:02d}-{:02d}".format(*midnight[-1][0][:3])
    places = run_tarvo(tarvo, theory, ["-p", str(planet), "-d", first, "-u", last])
    places = places[:len(midnight)]
    columns = np.array([row[3:] for row in midnight]).T
    return separation_arcsec(np.radians(places[:, 1] * 15.0), np.radians(places[:, 2]),
                             columns[0], columns[1])


# The pages.

def verdict(value, goal):
    return "pass" if value <= goal else "**fail**"


def de405_tables(results, theories):
    places = [
        "| Planet | theory | median (″) | 95 % (″) | goal | | maximum (″) | goal | "
        "| largest Δ distance (AU) | goal 2e-5 |",
        "|---|---|---:|---:|---:|---|---:|---:|---|---:|---|",
    ]
    others = [
        "| Planet | theory | largest Δ phase angle (°) | Δ magnitude median "
        "| 95 % | largest | instants without a model magnitude |",
        "|---|---|---:|---:|---:|---:|---:|",
    ]
    for planet in NAMES:
        for theory in theories:
            r = results.get((theory, planet))
            if r is None:
                continue
            s = r["separation"]
            p95, top, dist = np.percentile(s, 95), np.max(s), np.max(r["distance"])
            places.append(
                f"| {NAMES[planet]} | {theory} | {np.median(s):.3f} | {p95:.3f} "
                f"| {GOAL_95[planet]} | {verdict(p95, GOAL_95[planet])} | {top:.3f} "
                f"| {GOAL_MAX[planet]} | {verdict(top, GOAL_MAX[planet])} | {dist:.2e} "
                f"| {verdict(dist, GOAL_DISTANCE)} |")
            m = r["magnitude"][np.isfinite(r["magnitude"])]
            others.append(
                f"| {NAMES[planet]} | {theory} | {np.max(r['phase']):.4f} "
                f"| {np.median(m):.3f} | {np.percentile(m, 95):.3f} | {np.max(m):.3f} "
                f"| {len(r['magnitude']) - len(m)} |")
    return "\n".join(places) + "\n\n" + "\n".join(others) + "\n"


def horizons_table(tables, checks, horizons, theories):
    heading = "| Planet | dates (0h UT) | DE405 with Skyfield: largest (″) |"
    rule = "|---|---|---:|"
    for theory in theories:
        heading += f" tarvo {theory}: median (″) | largest (″) |"
        rule += "---:|---:|"
    lines = [heading, rule]
    for planet in tables:
        _, dates, _, apparent, _, _ = checks[planet]
        midnight = (dates[:, 3] == 0) & (dates[:, 4] == 0)
        days = dates[midnight]
        line = (f"| {NAMES[planet]} | {days[0][0]:04d}-{days[0][1]:02d}-{days[0][2]:02d} "
                f"to {days[-1][0]:04d}-{days[-1][1]:02d}-{days[-1][2]:02d} "
                f"| {np.max(apparent[midnight]):.3f} |")
        for theory in theories:
            s = horizons[(theory, planet)]
            line += f" {np.median(s):.3f} | {np.max(s):.3f} |"
        lines.append(line)
    return "\n".join(lines) + "\n"


def chain_table(tables, checks):
    lines = ["| Planet | Horizons rows | astrometric: median (″) | largest (″) "
             "| mean Δα cos δ (″) | mean Δδ (″) "
             "| apparent: median (″) | largest (″) | mean Δα cos δ (″) | mean Δδ (″) "
             "| Skyfield against ERFA: largest (″) |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for planet in tables:
        count, _, geometric, apparent, offsets, twice = checks[planet]
        lines.append(f"| {NAMES[planet]} | {count} | {np.median(geometric):.3f} "
                     f"| {np.max(geometric):.3f} | {offsets[0]:+.3f} | {offsets[1]:+.3f} "
                     f"| {np.median(apparent):.3f} | {np.max(apparent):.3f} "
                     f"| {offsets[2]:+.3f} | {offsets[3]:+.3f} | {twice:.4f} |")
    return "\n".join(lines) + "\n"


def draw_plot(results, theories, path, span_text):
    planets = [p for p in NAMES if any((t, p) in results for t in theories)]
    figure, axes = plt.subplots(len(planets), 1, sharex=True, squeeze=False,
                                figsize=(10, 1.7 * len(planets) + 1.2))
    colours = {"classic": "tab:blue", "precise": "tab:orange"}
    for axis, planet in zip(axes[:, 0], planets):
        for theory in theories:
            r = results.get((theory, planet))
            if r is not None:
                axis.plot(compare.years_of(r["jds"]), np.maximum(r["separation"], 3e-3),
                          linewidth=0.5, color=colours.get(theory, "tab:green"), label=theory)
        axis.axhline(GOAL_95[planet], color="tab:red", linewidth=0.6, linestyle="--",
                     label="precise goal, 95 %")
        axis.set_yscale("log")
        axis.set_ylim(bottom=3e-3)
        axis.set_ylabel("arcsec")
        axis.text(0.01, 0.93, NAMES[planet], transform=axis.transAxes, va="top",
                  fontweight="bold")
        axis.grid(True, linewidth=0.3)
    axes[0, 0].legend(loc="lower right", fontsize=8, ncol=3)
    axes[-1, 0].set_xlabel("year")
    figure.suptitle("tarvo against JPL DE405: separation of the apparent places, " + span_text,
                    fontsize=11)
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path, dpi=110)
    plt.close(figure)


# Sections of the page that other tools write (tools/accuracy/moon.py), kept
# as they are when this one writes the page again.
KEPT_SECTIONS = ("## The Moon against JPL DE405",)


def kept_sections(path):
    """The other tools' sections of the page at `path`, each to the next heading."""
    if not path.exists():
        return ""
    page = path.read_text(encoding="utf-8")
    kept = []
    for heading in KEPT_SECTIONS:
        at = page.find(heading + "\n")
        if at >= 0:
            following = page.find("\n## ", at + len(heading))
            kept.append(page[at:following + 1] if following >= 0 else page[at:])
    return "".join("\n" + section.rstrip("\n") + "\n" for section in kept)


def theory_list(text):
    theories = [item.strip().lower() for item in text.split(",") if item.strip()]
    if not theories or any(not re.fullmatch(r"[a-z]+", t) for t in theories):
        raise argparse.ArgumentTypeError(f"not a list of theory names: {text!r}")
    return list(dict.fromkeys(theories))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--theories", type=theory_list, default=["classic"],
                        help="comma-separated theories, as tarvo -t names them (default classic)")
    parser.add_argument("--from", dest="first_year", type=int, default=1960,
                        help="first year against DE405 (default 1960)")
    parser.add_argument("--to", dest="last_year", type=int, default=2059,
                        help="last year against DE405, through December 31 (default 2059)")
    parser.add_argument("--step", type=int, default=5, help="days between instants (default 5)")
    parser.add_argument("--pyephem", default="1900-2100", metavar="FIRST-LAST",
                        help="years against PyEphem (default 1900-2100; 'none' to leave out)")
    parser.add_argument("--planets", type=compare.planet_list, default=list(NAMES),
                        help="comma-separated planet numbers, 1 Mercury .. 7 Neptune (default all)")
    parser.add_argument("--eras", default="1000-2999", metavar="FIRST-LAST",
                        help="years of the precise theory against swetest, in bands "
                        "(default 1000-2999; 'none' to leave out)")
    parser.add_argument("--era-step", type=int, default=10,
                        help="days between instants against swetest (default 10)")
    parser.add_argument("--swetest", default="swetest",
                        help="the swetest program (default: swetest on the PATH)")
    parser.add_argument("--delta-t", type=pathlib.Path,
                        default=REPO / "build" / "tools" / "tarvo-delta-t",
                        help="the tarvo-delta-t tool (default build/tools/tarvo-delta-t)")
    parser.add_argument("--tarvo", type=pathlib.Path, default=REPO / "build" / "app" / "tarvo",
                        help="the tarvo executable (default build/app/tarvo)")
    parser.add_argument("--spk", type=pathlib.Path, default=de405.default_cache(),
                        help="DE405 as an SPK file, made if missing "
                        "(default ~/.cache/tarvo/de405.bsp)")
    parser.add_argument("--table", type=pathlib.Path, default=REPO / "docs" / "accuracy.md",
                        help="where to write the tables (default docs/accuracy.md)")
    parser.add_argument("--plot", type=pathlib.Path, default=REPO / "docs" / "accuracy.png",
                        help="where to draw the separations (default docs/accuracy.png)")
    args = parser.parse_args()
    if not 1960 <= args.first_year <= args.last_year <= 2059:
        parser.error("DE405 here covers 1960 to 2059: --from and --to must lie in it, in order")
    if args.step < 1:
        parser.error("--step must be at least 1 day")
    pyephem_span = None
    if args.pyephem != "none":
        match = re.fullmatch(r"(\d{1,4})-(\d{1,4})", args.pyephem)
        if not match or int(match[1]) > int(match[2]):
            parser.error(f"--pyephem: not FIRST-LAST years: {args.pyephem!r}")
        pyephem_span = (int(match[1]), int(match[2]))
    args.era_span = None
    if args.eras != "none":
        match = re.fullmatch(r"(\d{4})-(\d{4})", args.eras)
        if not match or not 1000 <= int(match[1]) <= int(match[2]) <= 2999:
            parser.error(f"--eras: not FIRST-LAST years within 1000-2999: {args.eras!r}")
        args.era_span = (int(match[1]), int(match[2]))
    if args.era_step < 1:
        parser.error("--era-step must be at least 1 day")

    try:
        return run(args, pyephem_span)
    except (Failure, de405.Failure) as failure:
        print(f"measure.py: {failure}", file=sys.stderr)
        return 1


def run(args, pyephem_span):
    theories = []
    refused = {}
    for theory in args.theories:
        reason = theory_known(args.tarvo, theory) if theory != "classic" else None
        if reason is None:
            theories.append(theory)
        else:
            refused[theory] = reason
            print(f"measure.py: theory {theory} skipped: {reason}", file=sys.stderr)
    reference = Reference(de405.ensure(args.spk))
    tables = {p: rows for p, rows in horizons_tables().items() if p in args.planets}
    checks = check_chain(reference, tables)

    results = {}
    horizons = {}
    for theory in theories:
        for planet in args.planets:
            results[(theory, planet)] = measure(reference, args.tarvo, theory, planet,
                                                args.first_year, args.last_year, args.step,
                                                args.delta_t)
        for planet, rows in tables.items():
            horizons[(theory, planet)] = against_horizons(args.tarvo, theory, planet, rows)

    span_text = f"{args.first_year}–{args.last_year}, every {args.step} days at 0h UT"
    instants = len(next(iter(results.values()))["jds"]) if results else 0
    command = "/usr/bin/python3 tools/accuracy/measure.py"
    if args.theories != ["classic"]:
        command += " --theories " + ",".join(args.theories)
    if args.eras != "1000-2999":
        command += f" --eras {args.eras}"
    if args.era_step != 10:
        command += f" --era-step {args.era_step}"
    page = [
        "# How accurate tarvo's theories are\n",
        f"Written by `{command}` (theories measured: {', '.join(theories) or 'none'}"
        + "".join(f"; {t} not measured: {why}" for t, why in refused.items())
        + ").\n",
        "## Against JPL DE405\n",
        f"{span_text}, {instants} instants per planet. The reference is DE405 from Debian's "
        "casacore-data-jpl-de405, converted to an SPK file by tools/accuracy/de405.py and read "
        f"by Skyfield {SKYFIELD_VERSION}: the apparent geocentric place for the true equator "
        "and equinox of date (light time, gravitational deflection, annual aberration, IAU "
        "2006 precession, IAU 2000A nutation), airless; the light-time corrected distance; "
        "the phase angle at the planet; the magnitude of Mallama and Hilton (2018) as "
        "Skyfield codes it, without Mars's surface features (up to 0.08 mag), with Saturn's "
        "rings, and none for Saturn beyond a phase angle of 6.5° or Neptune beyond 1.9° "
        "before 2000. The precise theory is compared at the TT it computes for: tarvo's 0h UT "
        "plus the ΔT the program adds (build/tools/tarvo-delta-t), so that the two programs' "
        "forecasts of ΔT after 2023 (up to 2 s apart by 2050) do not enter its figures. The "
        "classical theory, which has no time-scale difference, is compared at tarvo's 0h UT "
        "taken as UT1, turned into TT by Skyfield's built-in Delta T (IERS daily values "
        "from 1973 to September 2023; before them Morrison, Stephenson, Hohenkerk and "
        "Zawilski 2021; after them a forecast towards the parabola of Stephenson, Morrison "
        "and Hohenkerk 2016). The goals are those of the precise theory: 95 % and every place "
        "within the arcseconds given, the distance within 2e-5 AU.\n",
        de405_tables(results, theories),
        "![separations from DE405](accuracy.png)\n",
        "## Against the Horizons tables\n",
        "The Horizons rows python3-ephem ships for its tests (apparent places from DE405 and "
        "the planets' satellite ephemerides, dates in UTC), at 0h UT; the first column is "
        "the reference above on the same dates.\n",
        horizons_table(tables, checks, horizons, theories),
        "## How the reference was checked\n",
        "The conversion checks that each of the 1143 records of every body joins the next "
        "to well under a metre (a record read at the wrong place would jump by thousands of "
        "km). Against every Horizons row, hourly and daily, DE405 through Skyfield gives "
        "the astrometric place (the ICRF column: the reader and the light time alone) and "
        "the apparent one (the whole chain) as below. Horizons prints right ascension to "
        "0.01 s (0.15″) and declination to 0.1″, so up to about 0.1″ is rounding; Jupiter's "
        "and Saturn's centres lie up to 0.07″ from their barycentres. Had the records been "
        "placed at the table's own MJD0 (32 days late), Mars would be 19° off and Neptune "
        "1°. The astrometric places agree to the printout's rounding, with no common offset "
        "above 0.02″; the apparent ones add a mean offset in right ascension of up to 0.06″ "
        "per table, between the IAU 2006/2000A conventions and what Horizons computed in "
        "2008 (when it made these tables). The conventions themselves are carried out "
        "right: the same apparent places computed a second way, with ERFA (CIO based, then "
        "the equation of the origins) from the same astrometric ones, agree with Skyfield's "
        "to the milliarcseconds of the last column.\n",
        chain_table(tables, checks),
    ]
    if pyephem_span is not None:
        page.append("## Against PyEphem\n")
        page.append("The earlier measurement, in arcminutes, over a longer span: PyEphem "
                    f"{compare.ephem.__version__} (VSOP87 planets), with its own Delta T, "
                    "computed by tools/accuracy/compare.py.\n")
        for theory in theories:
            pyephem = [compare.compare_planet(args.tarvo, planet, *pyephem_span, args.step,
                                              theory)
                       for planet in args.planets]
            page.append(f"Theory {theory}, {pyephem_span[0]}–{pyephem_span[1]}, every "
                        f"{args.step} days at 0h UT ({len(pyephem[0]['jds'])} instants per "
                        "planet).\n")
            page.append(compare.markdown_table(pyephem))
            page.append(compare.coordinate_table(pyephem))
    if "precise" in theories and args.era_span is not None:
        page.extend(era_section(args, reference))
    text = "\n".join(page) + kept_sections(args.table)
    args.table.parent.mkdir(parents=True, exist_ok=True)
    args.table.write_text(text, encoding="utf-8")
    if results:
        draw_plot(results, theories, args.plot, span_text)
    sys.stdout.write(text)
    return 0


def era_section(args, reference):
    swetest = eras.find_swetest(args.swetest)
    first, last = args.era_span
    results, hidden = eras.measure(args.tarvo, args.delta_t, swetest, args.planets, first,
                                   last, args.era_step)
    instants = sum(len(s) for s in results[args.planets[0]].values()) + hidden[args.planets[0]]
    _, checks = eras.check_against_de405(reference, swetest, args.planets)
    delta_t_rows = eras.delta_t_effect(args.delta_t, swetest, first, last)
    return [
        "## The precise theory by era, against DE431\n",
        f"{first}–{last}, every {args.era_step} days at 0h UT ({instants} instants per "
        "planet), in bands of years (each from January 1 of its first year to December 31 "
        "before its last). Each cell is the median / 95 % / largest separation, in "
        "arcseconds, of the precise theory's apparent place from the reference at the same "
        "TT. The reference is JPL's DE431 as the Swiss Ephemeris files of Debian's swe-data "
        f"hold it, computed by Debian's swetest {eras.swetest_version(swetest)}, run as a "
        "separate program (`swetest -p… -fad -j2000 -icrs -eswe`, the dates as TT Julian "
        "Days on its standard input): the apparent geocentric place (light time, the Sun's "
        "deflection, annual aberration) on the ICRS axes, turned to the true equator and "
        "equinox of date with ERFA's IAU 2006/2000A matrix, as for DE405 above. tarvo's TT "
        "is its 0h UT plus the ΔT the program adds (build/tools/tarvo-delta-t), so the two "
        "programs' ΔT do not enter the figures; their difference is shown below on its "
        "own. Left out are the instants with the planet behind the Sun's disk (its radius "
        "959.63″ at 1 AU): it cannot be seen there, and the programs deflect its light by "
        "different rules (tarvo as ERFA's eraLdsun, docs/theories.md), some arcseconds "
        "apart.\n",
        eras.table(results, hidden, args.planets),
        "What ΔT does by itself: tarvo's ΔT (Stephenson, Morrison and Hohenkerk 2016 as "
        "revised in 2021; measured values 1955–2023; the authors' long-term length of day "
        "after) beside swetest's own (`-ut -pq`) on January 1 of each band's middle year, "
        "and how far their difference moves Mercury, the fastest planet, over that year "
        "(every 5 days): what a comparison at the same UT would have added to the figures "
        "above. ΔT is itself uncertain by about as much before 1600 and after the "
        "measured years. The last column is how far swetest's own place of date (its "
        "precession and nutation) lies from the same place turned by IAU 2006/2000A: the "
        "reason it is not used.\n",
        eras.delta_t_table(delta_t_rows),
        "The reference checked against DE405 above, at the same TT on a dozen dates "
        "1995–2006: the chain (deflection, aberration, precession-nutation) agrees to the "
        "last column; what is left is the two ephemerides themselves, DE405 (1997) and "
        "DE431 (2013), which part most for Saturn and Uranus.\n",
        eras.check_table(args.planets, checks),
    ]


if __name__ == "__main__":
    sys.exit(main())

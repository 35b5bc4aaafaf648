# SPDX-License-Identifier: MIT
"""How close the precise theory is over its whole range, 1000-2999, by era.

The reference is the Swiss Ephemeris' compressed JPL DE431 (Debian's swe-data),
computed by Debian's `swetest` run as a separate program: nothing of it is
linked into tarvo or into this tool. The places are compared at the same TT,
so that the two programs' Delta T do not enter VSOP87's error: tarvo's TT is
its 0h UT plus the Delta T the program itself adds (tools/delta_t.cpp,
tarvo-delta-t), and swetest is given that TT (`-j` without `-ut` is TT).

The same quantity on both sides: swetest gives the apparent geocentric place
(light time, the Sun's deflection, annual aberration) on the ICRS axes
(`-j2000 -icrs`: no precession, no nutation, no frame bias), and ERFA's
IAU 2006/2000A matrix (eraPnm06a, bias included) turns it to the true equator
and equinox of date, as Skyfield does for the DE405 reference. swetest's own
of-date place would carry its own precession (Vondrak 2011) and nutation,
which part from IAU 2006/2000A by a few hundredths of an arcsecond at the
range's ends; that difference is shown on its own.
"""

import pathlib
import shutil
import subprocess

import numpy as np
import erfa

import compare

# tarvo's planet number to the NAIF number of its barycentre, as in measure.py.
NAIF = {1: 1, 2: 2, 3: 4, 4: 5, 5: 6, 6: 7, 7: 8}
SWE_EPHE = pathlib.Path("/usr/share/libswe/ephe")
# tarvo's planet number to swetest's body letter.
SWE_BODY = {1: "2", 2: "3", 3: "4", 4: "5", 5: "6", 6: "7", 7: "8"}
# Half-open bands of years, the last through 2999.
BANDS = [(1000, 1300), (1300, 1600), (1600, 1800), (1800, 1900), (1900, 2100),
         (2100, 2400), (2400, 2700), (2700, 3000)]
ARCSEC = 180.0 / np.pi * 3600.0
SUN_RADIUS = 959.63  # arcsec at 1 AU, the IAU 2015 nominal solar radius

Failure = compare.Failure


def find_swetest(swetest):
    path = shutil.which(str(swetest))
    if path is None:
        raise Failure(f"{swetest}: not found (Debian: swetest swe-data)")
    if not any(SWE_EPHE.glob("sepl_*.se1")):
        raise Failure(f"no Swiss Ephemeris planet files in {SWE_EPHE} (Debian: swe-data)")
    return path


def run_lines(command, lines, what):
    try:
        run = subprocess.run(command, input="".join(lines), capture_output=True, text=True,
                             check=False)
    except OSError as error:
        raise Failure(f"cannot run {command[0]}: {error.strerror} ({what})") from None
    if run.returncode != 0:
        message = " ".join(run.stderr.split()) or f"exit status {run.returncode}"
        raise Failure(f"{' '.join(command)} failed: {message}")
    return run.stdout


def tarvo_delta_t(tool, jd_ut):
    """The Delta T (s) tarvo's precise theory adds to each Julian Day (UT)."""
    text = run_lines([str(tool)], [f"{jd!r}\n" for jd in jd_ut],
                     "build it: cmake --build build --target tarvo-delta-t")
    values = np.array([[float(f) for f in line.split()] for line in text.splitlines()])
    if values.shape != (len(jd_ut), 2) or not np.array_equal(values[:, 0], jd_ut):
        raise Failure(f"{tool}: not one Delta T for each Julian Day")
    return values[:, 1]


def swetest_numbers(swetest, options, jds, columns):
    """swetest's numbers for each Julian Day, read as dates from its standard input."""
    command = [swetest, *options, "-head", "-eswe", f"-edir{SWE_EPHE}", "-ep"]
    text = run_lines(command, [f"j{jd:.9f}\n" for jd in jds] + [".\n"], "swetest")
    if "Moshier" in text or "not found" in text:
        raise Failure(f"swetest did not read the Swiss Ephemeris files: {text[:200]!r}")
    rows = []
    for line in text.splitlines():
        line = line.replace("Date ?", "").strip()
        if line:
            rows.append([float(f) for f in line.split()])
    rows = np.array(rows)
    if rows.shape != (len(jds), columns):
        raise Failure(f"swetest gave {rows.shape[0]} rows for {len(jds)} dates")
    return rows


def swetest_icrs(swetest, planet, tt):
    """Apparent geocentric RA/Dec (rad) on the ICRS axes at TT (Julian Days)."""
    rows = swetest_numbers(swetest, [f"-p{SWE_BODY[planet]}", "-fad", "-j2000", "-icrs"], tt, 2)
    return np.radians(rows[:, 0]), np.radians(rows[:, 1])


def swetest_of_date(swetest, planet, tt):
    """swetest's own apparent RA/Dec of date (rad): its precession and nutation."""
    rows = swetest_numbers(swetest, [f"-p{SWE_BODY[planet]}", "-fad"], tt, 2)
    return np.radians(rows[:, 0]), np.radians(rows[:, 1])


def swetest_delta_t(swetest, jd_ut):
    """swetest's own Delta T (s) at each Julian Day (UT)."""
    return swetest_numbers(swetest, ["-ut", "-pq", "-fl"], jd_ut, 1)[:, 0]


def true_of_date(ra, dec, tt):
    """ICRS directions turned to the true equator and equinox of date (IAU 2006/2000A)."""
    matrices = erfa.pnm06a(2400000.5, tt - 2400000.5)
    vectors = np.stack([np.cos(dec) * np.cos(ra), np.cos(dec) * np.sin(ra), np.sin(dec)], -1)
    rotated = np.einsum("nij,nj->ni", matrices, vectors)
    return (np.arctan2(rotated[:, 1], rotated[:, 0]) % (2.0 * np.pi),
            np.arctan2(rotated[:, 2], np.hypot(rotated[:, 0], rotated[:, 1])))


def reference_places(swetest, planet, tt):
    return true_of_date(*swetest_icrs(swetest, planet, tt), tt)


def separation_arcsec(ra1, dec1, ra2, dec2):
    return compare.separation_arcmin(ra1, dec1, ra2, dec2) * 60.0


def bands_within(first, last):
    """The bands cut to the years first..last (through December 31), non-empty ones."""
    return [(max(a, first), min(b, last + 1)) for a, b in BANDS
            if max(a, first) < min(b, last + 1)]


def band_label(band):
    return f"{band[0]}–{band[1] - 1}"


def measure(tarvo, delta_t_tool, swetest, planets, first, last, step):
    """{planet: {band: separations (arcsec)}} of tarvo's precise places from
    swetest's, at the same TT, and {planet: instants left out}: those with the
    planet behind the Sun's disk, where it cannot be seen and the two programs
    deflect its light by different rules (arcseconds apart)."""
    results = {}
    hidden = {}
    for planet in planets:
        results[planet] = {}
        hidden[planet] = 0
        for band in bands_within(first, last):
            rows = compare.csv_rows(tarvo, "precise", [
                "-p", str(planet), "-d", f"{band[0]:04d}-01-01",
                "-u", f"{band[1] - 1:04d}-12-31", "-s", str(step)])
            tt = rows[:, 0] + tarvo_delta_t(delta_t_tool, rows[:, 0]) / 86400.0
            ra, dec = reference_places(swetest, planet, tt)
            separation = separation_arcsec(
                np.radians(rows[:, 1] * 15.0), np.radians(rows[:, 2]), ra, dec)
            sun = swetest_numbers(swetest, ["-p0", "-fadR", "-j2000", "-icrs"], tt, 3)
            planet_icrs = swetest_icrs(swetest, planet, tt)
            elongation = separation_arcsec(*np.radians(sun[:, :2].T), *planet_icrs)
            behind = (elongation < SUN_RADIUS / sun[:, 2]) & (rows[:, 5] > sun[:, 2])
            hidden[planet] += int(np.count_nonzero(behind))
            results[planet][band] = separation[~behind]
    return results, hidden


def unit(ra, dec):
    return np.stack([np.cos(dec) * np.cos(ra), np.cos(dec) * np.sin(ra), np.sin(dec)], -1)


def check_against_de405(reference, swetest, planets):
    """Per planet, on a dozen dates 1995-2006 at the same TT: the largest
    separation (arcsec) of swetest's astrometric place (ICRS) from DE405's
    through Skyfield, of its apparent place of date (turned here) from DE405's,
    and of the corrections from the one to the other (light time aside: the
    deflection, the aberration, precession and nutation), as vectors."""
    tt = 2449718.5 + 365.25 * np.arange(12) + 37.3 * np.arange(12)
    t = reference.ts.tt_jd(tt)
    matrices = erfa.pnm06a(2400000.5, tt - 2400000.5)
    checks = {}
    for planet in planets:
        options = [f"-p{SWE_BODY[planet]}", "-fad", "-j2000", "-icrs"]
        rows = swetest_numbers(swetest, options + ["-noaberr", "-nodefl"], tt, 2)
        swe_astrometric = unit(*np.radians(rows.T))
        swe_icrs = unit(*swetest_icrs(swetest, planet, tt))
        swe_apparent = np.einsum("nij,nj->ni", matrices, swe_icrs)
        observed = reference.earth.at(t).observe(reference.eph[NAIF[planet]])
        ra, dec, _ = observed.radec()
        de405_astrometric = unit(ra.radians, dec.radians)
        de405_ra, de405_dec, _, _, _ = reference.places(planet, t)
        de405_apparent = unit(de405_ra, de405_dec)
        turned = np.einsum("nij,nj->ni", matrices, swe_astrometric)
        de405_turned = np.einsum("nij,nj->ni", matrices, de405_astrometric)
        chain = np.linalg.norm((swe_apparent - turned) - (de405_apparent - de405_turned), axis=-1)
        checks[planet] = (
            np.max(np.degrees(np.arccos(np.clip(np.sum(swe_astrometric * de405_astrometric, -1),
                                                -1, 1))) * 3600.0),
            np.max(np.degrees(np.arccos(np.clip(np.sum(swe_apparent * de405_apparent, -1),
                                                -1, 1))) * 3600.0),
            np.max(chain) * ARCSEC)
    return tt, checks


def delta_t_effect(delta_t_tool, swetest, first, last):
    """At each band's middle year: tarvo's and swetest's Delta T on January 1,
    and what their difference moves Mercury over that year (every 5 days):
    the median and largest separation of Mercury's places at the two TTs."""
    rows = []
    for band in bands_within(first, last):
        year = (band[0] + band[1]) // 2
        jd0 = erfa.cal2jd(year, 1, 1)
        jd_ut = jd0[0] + jd0[1] + 5.0 * np.arange(73)
        ours = tarvo_delta_t(delta_t_tool, jd_ut)
        theirs = swetest_delta_t(swetest, jd_ut)
        at_ours = reference_places(swetest, 1, jd_ut + ours / 86400.0)
        at_theirs = reference_places(swetest, 1, jd_ut + theirs / 86400.0)
        moved = separation_arcsec(*at_ours, *at_theirs)
        tt = jd_ut + ours / 86400.0
        own = separation_arcsec(*swetest_of_date(swetest, 1, tt),
                                *reference_places(swetest, 1, tt))
        rows.append((band, year, ours[0], theirs[0], np.median(moved), np.max(moved),
                     np.max(own)))
    return rows


def table(results, hidden, planets):
    bands = list(next(iter(results.values())))
    heading = "| Planet |" + "".join(f" {band_label(b)} |" for b in bands) + \
        " behind the Sun, left out |"
    rule = "|---|" + "---:|" * (len(bands) + 1)
    lines = [heading, rule]
    for planet in planets:
        cells = []
        for band in bands:
            s = results[planet][band]
            cells.append(f" {np.median(s):.2f} / {np.percentile(s, 95):.2f} / {np.max(s):.2f} |")
        lines.append(f"| {compare.PLANETS[planet][0]} |" + "".join(cells) + f" {hidden[planet]} |")
    return "\n".join(lines) + "\n"


def delta_t_table(rows):
    lines = ["| band | year | tarvo ΔT (s) | swetest ΔT (s) | difference (s) "
             "| Mercury moved: median (″) | largest (″) "
             "| swetest's own precession-nutation, Mercury: largest (″) |",
             "|---|---:|---:|---:|---:|---:|---:|---:|"]
    for band, year, ours, theirs, median, top, own in rows:
        lines.append(f"| {band_label(band)} | {year} | {ours:.1f} | {theirs:.1f} "
                     f"| {ours - theirs:+.1f} | {median:.2f} | {top:.2f} | {own:.3f} |")
    return "\n".join(lines) + "\n"


def check_table(planets, checks):
    lines = ["| Planet | astrometric, ICRS: largest (″) | apparent of date: largest (″) "
             "| the corrections (deflection, aberration, precession-nutation): largest (″) |",
             "|---|---:|---:|---:|"]
    for planet in planets:
        astrometric, apparent, chain = checks[planet]
        lines.append(f"| {compare.PLANETS[planet][0]} | {astrometric:.3f} | {apparent:.3f} "
                     f"| {chain:.5f} |")
    return "\n".join(lines) + "\n"


def swetest_version(swetest):
    text = run_lines([swetest, "-j2451545", "-p2", "-eswe", f"-edir{SWE_EPHE}"], [], "swetest")
    for word in text.split():
        if word[:1].isdigit() and word.count(".") >= 2 and "-" in word:
            return word
    return "(version not shown)"

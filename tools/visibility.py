#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Draw when bodies can be seen from one site, from tarvo's CSV tables.

Two pictures, both in UT:

  year   a year at a glance: the date across, the hours of the night up (from
         12h UT of the date to 12h UT of the next day), each night shaded by
         the Sun's twilights (civil, nautical, astronomical, then full night,
         darker and darker), and each body's rising, transit and setting drawn
         across the nights. It reads the tables of `--rise-set --csv`.
  night  one night: the altitude (with refraction) of each body from 12h UT of
         the date to 12h UT of the next day, on the same shading. It reads the
         tables of `--site ... --csv` at a fixed step (10 minutes is plenty).

The tables are either files, given as NAME=FILE (NAME labels the body) with
the Sun's table as --sun FILE, or made here by running tarvo: --tarvo PATH,
--site LAT,LON[,H], --bodies NAME,NAME,... (any name tarvo takes; the precise
theory is used, for the Moon's sake) and --year YEAR or --date YYYY-MM-DD.

  tools/visibility.py year --tarvo build/app/tarvo --site 44.43,26.10 --year 2025 \\
      --bodies Marte,Jupiter,Saturn,Luna -o docs/visibility.png
  tools/visibility.py night --tarvo build/app/tarvo --site 44.43,26.10 --date 2025-03-01 \\
      --bodies Mercur,Venus,Marte,Jupiter,Saturn,Luna -o docs/night.png
  tools/visibility.py year --sun sun.csv Marte=mars.csv -o year.png

A site without some events copes: a white night has no astronomical dusk, a
polar day no setting, a body that never rises only its (lower) transit; the
shading between events follows the last event and each day's transit height.
A table of any other shape ends the run with one line naming the file and the
line, and exit status 1; so does a tarvo that fails.
"""

import argparse
import bisect
import csv
import datetime
import io
import math
import pathlib
import re
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)
from matplotlib import patheffects  # noqa: E402
from matplotlib.colors import ListedColormap  # noqa: E402
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402

EVENT_HEADER = ["time", "event", "azimuth_deg", "altitude_deg"]
SITE_COLUMNS = ("date", "refracted_altitude_deg")

# The Sun's light, darkest last: day, civil, nautical, astronomical twilight, night.
LEVEL_COLOURS = ["#fdf6d8", "#9ec5e8", "#4f7fb5", "#24406e", "#0b1226"]
LEVEL_NAMES = ["zi", "amurg civil", "amurg nautic", "amurg astronomic", "noapte"]
# The Sun's centre at its events' heights (degrees): above the first is day.
LEVEL_LIMITS = [-0.8333, -6.0, -12.0, -18.0]

# The level the Sun enters at each event, and the one it leaves.
AFTER = {"rise": 0, "set": 1, "civil_dusk": 2, "nautical_dusk": 3, "astronomical_dusk": 4,
         "astronomical_dawn": 3, "nautical_dawn": 2, "civil_dawn": 1}
BEFORE = {"rise": 1, "set": 0, "civil_dusk": 1, "nautical_dusk": 2, "astronomical_dusk": 3,
          "astronomical_dawn": 4, "nautical_dawn": 3, "civil_dawn": 2}
EVENTS = set(AFTER) | {"transit"}

BODY_COLOURS = ["#ff5a36", "#ffc20a", "#7fe05a", "#f0f0ff", "#ff7fe0", "#40e0ff", "#c08040"]
EVENT_STYLES = {"rise": ("-", "rasare"), "transit": (":", "culminatie"), "set": ("--", "apus")}

# A thin dark edge keeps the light lines seen on the daylight.
OUTLINE = [patheffects.withStroke(linewidth=3.2, foreground="#202020")]

UTC = datetime.timezone.utc


class Malformed(Exception):
    """A problem with the input, reported in one line; exit status 1."""


def level_of(altitude):
    """The Sun's light at a height of its centre (degrees)."""
    for level, limit in enumerate(LEVEL_LIMITS):
        if altitude > limit:
            return level
    return len(LEVEL_LIMITS)


def number(text, where):
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not math.isfinite(value):
        raise Malformed(f"{where}: not a number: {text!r}")
    return value


def instant(text, where, zone):
    """A UT instant written YYYY-MM-DDTHH:MM:SS, ending in Z if `zone`."""
    pattern = r"(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)" + ("Z" if zone else "")
    match = re.fullmatch(pattern, text)
    try:
        if not match:
            raise ValueError
        return datetime.datetime(*(int(g) for g in match.groups()), tzinfo=UTC)
    except ValueError:
        raise Malformed(f"{where}: not a UT time YYYY-MM-DDTHH:MM:SS{'Z' if zone else ''}: "
                        f"{text[:40]!r}") from None


def read_rows(name, text):
    """The header and the rows of one CSV table."""
    rows = list(csv.reader(io.StringIO(text)))
    if not rows:
        raise Malformed(f"{name}: holds no table")
    return rows[0], rows[1:]


def read_events(name, text):
    """The (time, event, altitude) rows of a rise-set table, in time order."""
    header, rows = read_rows(name, text)
    if header != EVENT_HEADER:
        raise Malformed(f"{name}:1: not the header of a rise-set table: {','.join(header)[:80]!r}")
    events = []
    for number_, row in enumerate(rows, start=2):
        where = f"{name}:{number_}"
        if len(row) != len(EVENT_HEADER):
            raise Malformed(f"{where}: {len(row)} fields, not {len(EVENT_HEADER)}")
        if row[1] not in EVENTS:
            raise Malformed(f"{where}: not an event: {row[1][:40]!r}")
        number(row[2], where)
        events.append((instant(row[0], where, True), row[1], number(row[3], where)))
    if any(later[0] < earlier[0] for earlier, later in zip(events, events[1:])):
        raise Malformed(f"{name}: events out of time order")
    return events


def read_altitudes(name, text):
    """The (time, refracted altitude) rows of a --site table."""
    header, rows = read_rows(name, text)
    if any(column not in header for column in SITE_COLUMNS):
        raise Malformed(f"{name}:1: not the header of a --site table: {','.join(header)[:80]!r}")
    when, height = (header.index(column) for column in SITE_COLUMNS)
    result = []
    for number_, row in enumerate(rows, start=2):
        where = f"{name}:{number_}"
        if len(row) != len(header):
            raise Malformed(f"{where}: {len(row)} fields, not {len(header)}")
        result.append((instant(row[when], where, False), number(row[height], where)))
    if not result:
        raise Malformed(f"{name}: holds no rows")
    return result


def sun_levels(events):
    """The Sun's light as steps: (times, levels), levels[i] holding from times[i].

    Between events the light cannot change, so each event says what comes after
    it; a transit, which every day has, says it by its height, and so carries
    a polar day or night through days without any other event."""
    if not events:
        raise Malformed("the Sun's table holds no events")
    first = events[0]
    start = level_of(first[2]) if first[1] == "transit" else BEFORE[first[1]]
    times = [datetime.datetime.min.replace(tzinfo=UTC)]
    levels = [start]
    for when, kind, altitude in events:
        times.append(when)
        levels.append(level_of(altitude) if kind == "transit" else AFTER[kind])
    return times, levels


def level_at(steps, when):
    times, levels = steps
    return levels[bisect.bisect_right(times, when) - 1]


def hours_after(start, when):
    return (when - start).total_seconds() / 3600.0


def hour_label(value):
    return f"{int(round(value)) % 24}h"


def setup_hours_axis(axis, vertical):
    ticks = list(range(12, 37, 2))
    (axis.set_yticks if vertical else axis.set_xticks)(ticks)
    (axis.set_yticklabels if vertical else axis.set_xticklabels)([hour_label(t) for t in ticks])
    (axis.set_ylim if vertical else axis.set_xlim)(12, 36)


def legend_patches(levels_seen):
    return [Patch(facecolor=LEVEL_COLOURS[i], edgecolor="#808080", label=LEVEL_NAMES[i])
            for i in range(len(LEVEL_COLOURS)) if i in levels_seen]


def draw_year(sun, bodies, title, path):
    """The nights of a year with the bodies' events; `bodies` is [(name, events)]."""
    dates = sorted({(when - datetime.timedelta(hours=12)).date() for when, _, _ in sun})
    # The year most nights fall in, from the first date whose whole night the
    # table covers (its evening may lack events of its own) to the last.
    years = [d.year for d in dates]
    year = max(set(years), key=years.count)
    first = max(datetime.date(year, 1, 1), dates[0] + datetime.timedelta(days=1))
    last = min(datetime.date(year, 12, 31), dates[-1])
    days = [first + datetime.timedelta(n) for n in range((last - first).days + 1)]
    if not days:
        raise Malformed("the Sun's table covers no whole night")
    steps = sun_levels(sun)
    per_hour = 12  # five-minute cells
    grid = []
    for n in range(24 * per_hour):
        row = []
        for day in days:
            noon = datetime.datetime(day.year, day.month, day.day, 12, tzinfo=UTC)
            row.append(level_at(steps, noon + datetime.timedelta(hours=(n + 0.5) / per_hour)))
        grid.append(row)
    figure, axis = plt.subplots(figsize=(13, 7.2))
    x0 = datetime.date(year, 1, 1)
    xs = [(d - x0).days for d in days]
    axis.imshow(grid, origin="lower", aspect="auto", interpolation="nearest",
                cmap=ListedColormap(LEVEL_COLOURS), vmin=-0.5, vmax=len(LEVEL_COLOURS) - 0.5,
                extent=(xs[0], xs[-1] + 1, 12, 36))
    handles = legend_patches({v for row in grid for v in row})

    for index, (name, events) in enumerate(bodies):
        colour = BODY_COLOURS[index % len(BODY_COLOURS)]
        # The Moon's lines come back every month: thinner, so as not to hide the rest.
        width = 0.9 if name.lower() in ("luna", "moon") else 1.8
        for kind, (style, _) in EVENT_STYLES.items():
            points = []
            for when, event, _ in events:
                if event != kind:
                    continue
                night = (when - datetime.timedelta(hours=12)).date()
                if night.year != year or night < days[0] or night > days[-1]:
                    continue
                noon = datetime.datetime(night.year, night.month, night.day, 12, tzinfo=UTC)
                points.append(((night - x0).days + 0.5, hours_after(noon, when) + 12.0))
            xs_, ys_ = [], []
            for i, (x, y) in enumerate(points):
                # A line breaks where it wraps past noon or skips days.
                if i and (abs(y - points[i - 1][1]) > 6.0 or x - points[i - 1][0] > 3.0):
                    xs_.append(math.nan)
                    ys_.append(math.nan)
                xs_.append(x)
                ys_.append(y)
            axis.plot(xs_, ys_, linestyle=style, color=colour, linewidth=width,
                      path_effects=OUTLINE)
        handles.append(Line2D([], [], color=colour, linewidth=3, label=name, path_effects=OUTLINE))
    for kind, (style, label) in EVENT_STYLES.items():
        handles.append(Line2D([], [], color="#303030", linestyle=style, linewidth=1.6, label=label))

    months = [datetime.date(year, m, 1) for m in range(1, 13)]
    axis.set_xticks([(m - x0).days for m in months])
    axis.set_xticklabels(["ian", "feb", "mar", "apr", "mai", "iun", "iul", "aug", "sep",
                          "oct", "noi", "dec"], ha="left")
    axis.set_xlim(xs[0], xs[-1] + 1)
    setup_hours_axis(axis, vertical=True)
    axis.set_ylabel("ora (TU), de la amiaza zilei la amiaza urmatoare")
    axis.set_xlabel(f"noaptea care incepe in ziua ({year})")
    axis.set_title(title)
    axis.grid(True, color="#808080", linewidth=0.3, alpha=0.6)
    axis.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=9,
                frameon=False)
    save(figure, path)


def draw_night(sun, bodies, title, path):
    """One night's altitudes; `sun` and each body's table are [(time, altitude)]."""
    start = sun[0][0]
    noon = start.replace(hour=12, minute=0, second=0)
    if noon > start:
        noon -= datetime.timedelta(days=1)
    figure, axis = plt.subplots(figsize=(11, 6.2))
    levels = [level_of(a) for _, a in sun]
    hours = [hours_after(noon, w) + 12.0 for w, _ in sun]
    for i in range(len(sun)):
        left = hours[i] if i == 0 else 0.5 * (hours[i - 1] + hours[i])
        right = hours[i] if i == len(sun) - 1 else 0.5 * (hours[i] + hours[i + 1])
        axis.axvspan(left, right, color=LEVEL_COLOURS[levels[i]], linewidth=0)
    handles = legend_patches(set(levels))
    for index, (name, rows) in enumerate(bodies):
        colour = BODY_COLOURS[index % len(BODY_COLOURS)]
        axis.plot([hours_after(noon, w) + 12.0 for w, _ in rows], [a for _, a in rows],
                  color=colour, linewidth=2.0, path_effects=OUTLINE)
        handles.append(Line2D([], [], color=colour, linewidth=3, label=name, path_effects=OUTLINE))
    axis.axhline(0.0, color="#a0a0a0", linewidth=0.8)
    setup_hours_axis(axis, vertical=False)
    axis.set_ylim(-5, 90)
    axis.set_xlabel(f"ora (TU), de la amiaza zilei {noon.date().isoformat()} la amiaza urmatoare")
    axis.set_ylabel("altitudinea, cu refractia (grade)")
    axis.set_title(title)
    axis.grid(True, color="#808080", linewidth=0.3, alpha=0.6)
    axis.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=9,
                frameon=False)
    save(figure, path)


def save(figure, path):
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path, dpi=100)
    plt.close(figure)


def run_tarvo(tarvo, body, arguments):
    command = [str(tarvo), "-t", "precise", "-p", body, *arguments, "--csv"]
    try:
        done = subprocess.run(command, capture_output=True, text=True, check=False)
    except OSError as error:
        raise Malformed(f"cannot run {tarvo}: {error.strerror}") from None
    if done.returncode != 0:
        said = (done.stderr.strip().splitlines() or [""])[0]
        raise Malformed(f"{' '.join(command)}: status {done.returncode}: {said}")
    return done.stdout


def site_argument(text):
    parts = text.split(",")
    try:
        values = [float(p) for p in parts]
    except ValueError:
        values = []
    if len(values) not in (2, 3) or not all(math.isfinite(v) for v in values):
        raise argparse.ArgumentTypeError(f"not LAT,LON[,H] in degrees and metres: {text!r}")
    return text


def named_file(text):
    name, sep, file = text.partition("=")
    if not sep or not name or not file:
        raise argparse.ArgumentTypeError(f"not NAME=FILE: {text!r}")
    return name, pathlib.Path(file)


def read_text(path):
    try:
        return path.read_text(encoding="ascii")
    except OSError as error:
        raise Malformed(f"{path}: cannot read: {error.strerror}") from None
    except UnicodeDecodeError:
        raise Malformed(f"{path}: not an ASCII table") from None


def tables(args, sun_arguments, body_arguments):
    """(the Sun's table, [(name, table)]) as text, from files or from tarvo."""
    if args.tarvo is not None:
        if args.site is None or not args.bodies:
            raise Malformed("--tarvo needs --site and --bodies")
        sun = ("Soare", run_tarvo(args.tarvo, "soare", sun_arguments))
        bodies = [(b, run_tarvo(args.tarvo, b, body_arguments)) for b in args.bodies]
    else:
        if args.sun is None or not args.tables:
            raise Malformed("give --sun FILE and NAME=FILE tables, or --tarvo")
        sun = (str(args.sun), read_text(args.sun))
        bodies = [(name, read_text(file), str(file)) for name, file in args.tables]
        return sun, bodies
    return sun, [(name, text, name) for name, text in bodies]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("picture", choices=["year", "night"])
    parser.add_argument("tables", nargs="*", type=named_file, help="NAME=FILE, one per body")
    parser.add_argument("--sun", type=pathlib.Path, help="the Sun's table")
    parser.add_argument("--tarvo", type=pathlib.Path, help="run this tarvo to make the tables")
    parser.add_argument("--site", type=site_argument, help="with --tarvo: LAT,LON[,H]")
    parser.add_argument("--bodies", type=lambda t: [b for b in t.split(",") if b],
                        help="with --tarvo: the bodies, comma separated")
    parser.add_argument("--year", type=int, default=2025, help="with --tarvo, year: the year")
    parser.add_argument("--date", type=datetime.date.fromisoformat, default=None,
                        help="with --tarvo, night: the date YYYY-MM-DD")
    parser.add_argument("--title", help="the picture's title")
    parser.add_argument("-o", "--output", type=pathlib.Path, default=None,
                        help="the picture to write (default visibility.png or night.png)")
    args = parser.parse_intermixed_args()
    output = args.output or pathlib.Path(f"{'visibility' if args.picture == 'year' else 'night'}.png")
    where = f" din {args.site}" if args.site else ""
    try:
        if args.picture == "year":
            if not 1 <= args.year <= 9998:
                raise Malformed(f"year {args.year} outside 1 to 9998")
            span = ["-d", f"{args.year - 1:04d}-12-31", "-u", f"{args.year + 1:04d}-01-01",
                    f"--site={args.site}", "--rise-set"]
            (sun_name, sun_text), bodies = tables(args, span, span)
            sun = read_events(sun_name, sun_text)
            drawn = [(name, read_events(label, text)) for name, text, label in bodies]
            year = (sun[len(sun) // 2][0]).year
            draw_year(sun, drawn, args.title or f"Vizibilitate{where}, {year}", output)
        else:
            day = args.date or datetime.date(args.year, 1, 1)
            after = day + datetime.timedelta(days=1)
            span = ["-d", f"{day.isoformat()}T12:00", "-u", f"{after.isoformat()}T12:00",
                    "-s", "10m", f"--site={args.site}"]
            (sun_name, sun_text), bodies = tables(args, span, span)
            sun = read_altitudes(sun_name, sun_text)
            drawn = [(name, read_altitudes(label, text)) for name, text, label in bodies]
            night = (sun[0][0] - datetime.timedelta(hours=0)).date()
            draw_night(sun, drawn, args.title or f"Noaptea de {night.isoformat()}{where}", output)
    except Malformed as problem:
        print(f"visibility.py: {problem}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

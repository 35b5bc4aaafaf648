#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Draw a planet's path on the sky from tarvo's results file.

Reads the lines tarvo writes to tarvo.dat, one per day, such as

    "  Venus 20.12.1992 :   asc : 21  5   dec : -18 53   u.faza : 73.0   m.ap : -3.8   r.pl-P : 0.91"

each ended by CR LF, and draws the right ascension (increasing to the left, as
on the sky seen from the south) against the declination, with the first day of
each month marked and labelled. A run usually holds years; --from and --days
pick the stretch to draw.

  /usr/bin/python3 tools/sky_path.py --from 1.10.2024 --days 212 -o mars.png tarvo.dat

Nothing but tarvo's file lines is accepted: a line of any other shape ends the
run with a message naming the line and exit status 1.
"""

import argparse
import math
import pathlib
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)
from matplotlib.ticker import FuncFormatter  # noqa: E402

# One file line. Every value sits in a field of fixed width, padded with blanks
# in front and written whole when it is longer; the widths are checked after the
# match (see FIELD_WIDTHS).
LINE = re.compile(
    r"(?P<name> *\S+) (?P<day> *-?\d+)\.(?P<month> *-?\d+)\.(?P<year> *-?\d+)"
    r" :   asc : (?P<hours> *-?\d+) (?P<minutes> *-?\d+)"
    r"   dec : (?P<degrees> *-?\d+) (?P<arcmin> *-?\d+)"
    r"   u\.faza : (?P<phase> *-?\d+\.\d)"
    r"   m\.ap : (?P<magnitude> *-?\d+\.\d)"
    r"   r\.pl-P : (?P<distance> *-?\d+\.\d\d)\r\n")

FIELD_WIDTHS = {"name": 7, "day": 2, "month": 2, "year": 4, "hours": 2, "minutes": 2,
                "degrees": 3, "arcmin": 2, "phase": 4, "magnitude": 3, "distance": 4}


class Malformed(Exception):
    """A problem with the input, reported in one line; exit status 1."""


class Day:
    def __init__(self, name, day, month, year, right_ascension, declination):
        self.name = name
        self.day = day
        self.month = month
        self.year = year
        self.right_ascension = right_ascension  # hours
        self.declination = declination  # degrees

    def date_key(self):
        return (self.year, self.month, self.day)

    def label(self):
        return f"{self.day}.{self.month}.{self.year}"


def parse_line(text):
    """One Day from one file line (CR LF included), or None if it is not one."""
    match = LINE.fullmatch(text)
    if not match:
        return None
    for field, width in FIELD_WIDTHS.items():
        padded = match[field]
        if len(padded) != max(width, len(padded.lstrip(" "))):
            return None
    hours = int(match["hours"])
    minutes = int(match["minutes"])
    degrees_text = match["degrees"].strip()
    degrees = abs(int(degrees_text))
    arcmin = int(match["arcmin"])
    if not (0 <= hours < 24 and 0 <= minutes <= 60 and degrees <= 90 and 0 <= arcmin <= 60):
        return None
    sign = -1.0 if degrees_text.startswith("-") else 1.0
    return Day(match["name"].strip(), int(match["day"]), int(match["month"]), int(match["year"]),
               hours + minutes / 60.0, sign * (degrees + arcmin / 60.0))


def read_results(path):
    """All days of a results file, checked line by line."""
    try:
        data = path.read_bytes()
    except OSError as error:
        raise Malformed(f"{path}: cannot read: {error.strerror}") from None
    # Lines end at LF only, so that a stray CR cannot shift the line numbers.
    lines = [line + b"\n" for line in data.split(b"\n")]
    lines[-1] = lines[-1][:-1]
    if not lines[-1]:
        lines.pop()
    days = []
    for number, raw in enumerate(lines, start=1):
        if not raw.endswith(b"\r\n"):
            raise Malformed(f"{path}:{number}: line does not end with CR LF: {raw[:100]!r}")
        try:
            text = raw.decode("ascii")
        except UnicodeDecodeError:
            text = None
        day = parse_line(text) if text is not None else None
        if day is None:
            raise Malformed(f"{path}:{number}: not a tarvo result line: {raw[:100]!r}")
        if days and day.name != days[0].name:
            raise Malformed(f"{path}:{number}: planet {day.name} after {days[0].name} "
                            "of line 1; one file holds one planet")
        days.append(day)
    if not days:
        raise Malformed(f"{path}: holds no result lines")
    return days


def date_argument(text):
    match = re.fullmatch(r"(\d{1,2})\.(\d{1,2})\.(-?\d{1,5})", text)
    if not match:
        raise argparse.ArgumentTypeError(f"not a date D.M.YYYY: {text!r}")
    day, month, year = (int(group) for group in match.groups())
    if not (1 <= day <= 31 and 1 <= month <= 12):
        raise argparse.ArgumentTypeError(f"not a date D.M.YYYY: {text!r}")
    return (year, month, day)


def positive_int(text):
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"not a whole number of days above 0: {text!r}")
    return value


def select(days, first, count):
    """The `count` consecutive lines from the first dated on or after `first`.

    The file's lines are consecutive days in tarvo's own calendar, so dates
    are compared as (year, month, day) and never converted."""
    start = 0
    if first is not None:
        start = next((i for i, d in enumerate(days) if d.date_key() >= first), None)
        if start is None:
            year, month, day = first
            raise Malformed(f"no line dated {day}.{month}.{year} or later "
                            f"(the file ends at {days[-1].label()})")
    end = len(days) if count is None else min(len(days), start + count)
    return days[start:end]


def unwrap_hours(values):
    """Right ascensions made continuous across 0/24 h by adding whole turns."""
    result = [values[0]]
    for value in values[1:]:
        turns = round((result[-1] - value) / 24.0)
        result.append(value + 24.0 * turns)
    return result


def hours_label(x, _position=None):
    """A tick label in 0..24 h, with minutes when the tick is not on the hour."""
    minutes = round((x % 24.0) * 60.0) % (24 * 60)
    hours, minutes = divmod(minutes, 60)
    return f"{hours}h" if minutes == 0 else f"{hours}h{minutes:02d}m"


def draw(days, path):
    ra = unwrap_hours([d.right_ascension for d in days])
    dec = [d.declination for d in days]
    low, high = min(ra), max(ra)
    mid_dec = math.radians(0.5 * (min(dec) + max(dec)))
    # The same angular scale on both axes (1 h = 15 cos(dec) degrees) when the
    # path spans under half the sky; the figure takes the path's proportions.
    true_scale = high - low < 12.0
    height = 6.5
    if true_scale:
        width_deg = max(1.0, (high - low) * 15.0 * max(0.2, math.cos(mid_dec)))
        height = min(9.0, max(4.0, 8.0 * (max(dec) - min(dec) + 2.0) / width_deg + 1.5))
    figure, axis = plt.subplots(figsize=(10, height))

    if high - low <= 24.0:
        # One continuous line; the tick labels are brought back into 0..24 h.
        axis.plot(ra, dec, color="tab:red", linewidth=1.2)
        margin = max(0.1, 0.06 * (high - low))
        axis.set_xlim(high + margin, low - margin)
        if true_scale:
            axis.set_aspect(1.0 / (15.0 * max(0.2, math.cos(mid_dec))), adjustable="datalim")
    else:
        # More than a full turn: draw on 24..0 h and break the line at each wrap.
        ra = [d.right_ascension for d in days]
        xs, ys = [ra[0]], [dec[0]]
        for i in range(1, len(days)):
            if abs(ra[i] - ra[i - 1]) > 12.0:
                xs.append(math.nan)
                ys.append(math.nan)
            xs.append(ra[i])
            ys.append(dec[i])
        axis.plot(xs, ys, color="tab:red", linewidth=1.0)
        axis.set_xlim(24.0, 0.0)

    axis.xaxis.set_major_formatter(FuncFormatter(hours_label))
    for x, y, d in zip(ra, dec, days):
        if d.day == 1:
            axis.plot(x, y, "o", color="black", markersize=3.5)
            axis.annotate(d.label(), (x, y), textcoords="offset points", xytext=(4, 5),
                          fontsize=8)
    axis.plot(ra[0], dec[0], "s", color="tab:green", markersize=5,
              label=f"first day, {days[0].label()}")
    axis.plot(ra[-1], dec[-1], "s", color="tab:purple", markersize=5,
              label=f"last day, {days[-1].label()}")
    axis.legend(loc="best", fontsize=8)

    axis.set_xlabel("right ascension (hours, increasing to the left)")
    axis.set_ylabel("declination (degrees)")
    axis.set_title(f"{days[0].name}: {days[0].label()} – {days[-1].label()} "
                   f"({len(days)} days, 0h UT)")
    axis.grid(True, linewidth=0.3)
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path, dpi=110)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", nargs="?", type=pathlib.Path, default=pathlib.Path("tarvo.dat"),
                        help="tarvo's results file (default tarvo.dat)")
    parser.add_argument("--from", dest="first", type=date_argument,
                        help="first date to draw, D.M.YYYY (default the file's first line)")
    parser.add_argument("--days", type=positive_int,
                        help="how many days to draw (default to the end of the file)")
    parser.add_argument("-o", "--output", type=pathlib.Path, default=pathlib.Path("sky-path.png"),
                        help="the picture to write (default sky-path.png)")
    args = parser.parse_args()
    try:
        days = select(read_results(args.results), args.first, args.days)
    except Malformed as problem:
        print(f"sky_path.py: {problem}", file=sys.stderr)
        return 1
    draw(days, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())

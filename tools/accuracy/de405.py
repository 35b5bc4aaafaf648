#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""JPL DE405 as an SPK file, from the copy Debian ships for casacore.

  /usr/bin/python3 tools/accuracy/de405.py [-o FILE] [--table DIR]

writes FILE (default ~/.cache/tarvo/de405.bsp, or under $XDG_CACHE_HOME) from
the casacore table in DIR (default the one of Debian's casacore-data-jpl-de405)
and checks that every Chebyshev record joins the next one. Skyfield and
jplephem then read the SPK file; casacore itself is not needed.

The table, as found in the files:

  * table.dat holds the keywords (big-endian, casacore's AipsIO): among them
    DENUM 405, dMJD 32, AU and EMRAT, which the conversion uses;
  * table.f0i holds, after a 12-byte file header, one array per 32-day record:
    a 16-byte header ending in the int32 length 1018, then the record's
    coefficients in km, as DE405 orders them but with the record's two dates
    left out (so the published pointer 3 is index 0), and two zeros of padding;
  * record i starts at MJD 36912 + 32 i (TDB). The table's own MJD0 keyword,
    36880, is the start of the record before the first one, so it is not used:
    the Horizons rows in tools/accuracy/validate.py would be 32 days off.

The SPK file holds type 2 segments (Chebyshev position coefficients, frame
J2000) like JPL's own de405.bsp: the barycentres of Mercury to Neptune and
Pluto, the Sun and the Earth-Moon barycentre about the solar-system
barycentre, and the Earth and the Moon about the Earth-Moon barycentre, which
DE405 gives as the one geocentric Moon split by the Earth-Moon mass ratio.
"""

import argparse
import os
import pathlib
import struct
import sys

import numpy as np
from jplephem.daf import DAF, FTPSTR

TABLE = pathlib.Path("/usr/share/casacore/data/ephemerides/DE405")
FIRST_MJD = 36912.0  # the start of record 0 (see above)
RECORD_DAYS = 32.0
WORDS = 1018  # a DE405 record, counting its two dates
J2000 = 2451545.0
DAY = 86400.0

# DE405's published pointer table: (first word, counting from 1 with the two
# dates as words 1 and 2; coefficients per component; sub-intervals).
POINTERS = {
    "mercury": (3, 14, 4),
    "venus": (171, 10, 2),
    "emb": (231, 13, 2),
    "mars": (309, 11, 1),
    "jupiter": (342, 8, 1),
    "saturn": (366, 7, 1),
    "uranus": (387, 6, 1),
    "neptune": (405, 6, 1),
    "pluto": (423, 6, 1),
    "moon": (441, 13, 8),  # geocentric
    "sun": (753, 11, 2),
}

# (NAIF target, NAIF centre, the body of DE405 it is built from).
SEGMENTS = [
    (1, 0, "mercury"), (2, 0, "venus"), (3, 0, "emb"), (4, 0, "mars"),
    (5, 0, "jupiter"), (6, 0, "saturn"), (7, 0, "uranus"), (8, 0, "neptune"),
    (9, 0, "pluto"), (10, 0, "sun"), (301, 3, "moon"), (399, 3, "moon"),
]


class Failure(Exception):
    """A problem to report in one line, ending the run with status 1."""


def default_cache():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return pathlib.Path(base) / "tarvo" / "de405.bsp"


def read_keywords(path):
    """The table's keywords {name: str or float} from table.dat."""
    data = path.read_bytes()
    at = data.find(b"RecordDesc")
    if at < 0:
        raise Failure(f"{path}: no keyword description")
    at += len(b"RecordDesc")

    def take(fmt):
        nonlocal at
        values = struct.unpack_from(fmt, data, at)
        at += struct.calcsize(fmt)
        return values

    def text():
        (length,) = take(">i")
        return take(f">{length}s")[0].decode("ascii")

    _version, count = take(">ii")
    fields = []
    for _ in range(count):
        name = text()
        kind, _comment = take(">ii")
        fields.append((name, kind))
    take(">i")
    keywords = {}
    for name, kind in fields:
        if kind == 11:  # a string
            keywords[name] = text()
        elif kind == 8:  # a double
            keywords[name] = take(">d")[0]
        else:
            raise Failure(f"{path}: keyword {name} of unknown type {kind}")
    return keywords


def read_records(path):
    """The coefficient records as an array (records, 1016), km."""
    data = path.read_bytes()
    header = 12
    array_header = 16
    stride = array_header + 8 * WORDS
    count, rest = divmod(len(data) - header, stride)
    if count == 0 or rest != 0:
        raise Failure(f"{path}: {len(data)} bytes is not a whole number of records")
    records = np.empty((count, WORDS - 2))
    for i in range(count):
        at = header + i * stride
        _, _, _, length = struct.unpack_from("<4i", data, at)
        if length != WORDS:
            raise Failure(f"{path}: record {i} holds {length} numbers, not {WORDS}")
        values = np.frombuffer(data, "<f8", WORDS, at + array_header)
        if np.any(values[-2:] != 0.0):
            raise Failure(f"{path}: record {i} does not end in its two zeros")
        records[i] = values[:-2]
    return records


def body_coefficients(records, body):
    """(records * sub-intervals, 3, coefficients) for one body, km."""
    first, n, parts = POINTERS[body]
    start = first - 3
    block = records[:, start:start + 3 * n * parts]
    return block.reshape(len(records) * parts, 3, n)


def chebyshev_ends(coefficients):
    """The position at the start and at the end of each sub-interval."""
    n = coefficients.shape[-1]
    at_end = coefficients.sum(axis=-1)
    at_start = (coefficients * (-1.0) ** np.arange(n)).sum(axis=-1)
    return at_start, at_end


def check_joins(records):
    """The largest jump (km) of any body where one sub-interval meets the next."""
    worst = {}
    for body in POINTERS:
        start, end = chebyshev_ends(body_coefficients(records, body))
        worst[body] = float(np.max(np.linalg.norm(start[1:] - end[:-1], axis=-1)))
    return worst


def empty_daf(file, name):
    """A DAF of SPK kind, ND 2 and NI 6, with one empty summary record."""
    record = struct.pack("<8sII60sIII8s603s28s297s", b"DAF/SPK ", 2, 6,
                         name.encode("ascii").ljust(60), 2, 2, 257, b"LTL-IEEE",
                         b"\0" * 603, FTPSTR.ljust(28, b"\0"), b"\0" * 297)
    file.write(record)
    file.write(b"\0" * 1024)  # summaries
    file.write(b" " * 1024)  # their names
    return DAF(file)


def write_spk(records, keywords, output):
    emrat = keywords["EMRAT"]
    parts_of_moon = {301: emrat / (1.0 + emrat), 399: -1.0 / (1.0 + emrat)}
    init = (FIRST_MJD + 2400000.5 - J2000) * DAY
    finish = init + len(records) * RECORD_DAYS * DAY
    output.parent.mkdir(parents=True, exist_ok=True)
    partial = output.with_name(output.name + ".part")
    with open(partial, "w+b") as file:
        daf = empty_daf(file, "DE405 from casacore-data-jpl-de405")
        for target, centre, body in SEGMENTS:
            coefficients = body_coefficients(records, body) * parts_of_moon.get(target, 1.0)
            count, _, n = coefficients.shape
            length = RECORD_DAYS * DAY / (count // len(records))
            middles = init + length * (np.arange(count) + 0.5)
            rows = np.column_stack([middles, np.full(count, length / 2.0),
                                    coefficients.reshape(count, 3 * n)])
            array = np.concatenate([rows.ravel(), [init, length, 2 + 3 * n, count]])
            daf.add_array(f"DE405 {body}".encode("ascii"),
                          (init, finish, target, centre, 1, 2), array)
    partial.replace(output)


def build(table, output):
    """Convert the table at `table` into `output`; returns (keywords, joins)."""
    keywords = read_keywords(table / "table.dat")
    if keywords.get("DENUM") != 405.0 or keywords.get("dMJD") != RECORD_DAYS:
        raise Failure(f"{table}: not DE405 in {RECORD_DAYS:.0f}-day records")
    records = read_records(table / "table.f0i")
    joins = check_joins(records)
    # Consecutive records of DE405 meet to well under a metre; a record read
    # out of place or out of order would jump by thousands of km.
    if max(joins.values()) > 1e-3:
        body = max(joins, key=joins.get)
        raise Failure(f"{table}: the records of {body} jump by {joins[body]:.3g} km")
    write_spk(records, keywords, output)
    return keywords, records, joins


def ensure(output, table=TABLE):
    """The SPK file at `output`, converted first if it is not there yet."""
    if not output.exists():
        try:
            build(table, output)
        except OSError as error:
            raise Failure(f"cannot convert {table}: {error.strerror}: {error.filename} "
                          "(Debian: casacore-data-jpl-de405)") from None
    return output


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", type=pathlib.Path, default=default_cache(),
                        help="the SPK file to write (default ~/.cache/tarvo/de405.bsp)")
    parser.add_argument("--table", type=pathlib.Path, default=TABLE,
                        help=f"the casacore table (default {TABLE})")
    args = parser.parse_args()
    try:
        keywords, records, joins = build(args.table, args.output)
    except Failure as failure:
        print(f"de405.py: {failure}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"de405.py: {error.filename}: {error.strerror}", file=sys.stderr)
        return 1
    first = FIRST_MJD
    last = FIRST_MJD + RECORD_DAYS * len(records)
    print(f"{args.output}: {keywords['VS_TYPE']}, {len(records)} records, "
          f"MJD {first:.0f} to {last:.0f}; largest jump between records "
          f"{max(joins.values()) * 1e6:.3g} mm ({max(joins, key=joins.get)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())

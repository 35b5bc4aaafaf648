#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""CSV rows as programs for data read them: from 1583 to 2199, every date is a
civil date one day after the row before, its Julian Day is that date's, and
pandas parses the date column into datetime64.

    csv_pandas.py TARVO

Exits with status 77 (skipped) when pandas is missing.
"""

import datetime
import io
import os
import subprocess
import sys
import tempfile

try:
    import pandas
except ImportError:
    print("csv_pandas.py: skipped: no pandas for", sys.executable)
    sys.exit(77)

# Julian Day of 0h of 1 January of year 1 (proleptic Gregorian), less one day:
# date.toordinal() counts from that 1 January as 1.
ORDINAL_ZERO = 1721424.5
# Days the loop's calendar has and the civil one lacks in 1583-2199: the
# 29 Februaries of 1700, 1800, 1900 and 2100. The results file keeps their lines.
LOOP_ONLY_DAYS = 4

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def main():
    tarvo = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        results = os.path.join(work, "mars.dat")
        run = subprocess.run(
            [tarvo, "-p", "3", "-d", "1583-01-01", "-u", "2199-12-31", "--csv", "-o", results],
            stdout=subprocess.PIPE,
            check=True,
        )
        with open(results, "rb") as file:
            file_lines = file.read().count(b"\r\n")
    text = run.stdout.decode("ascii")
    header, *rows = text.splitlines()

    dates = [datetime.date.fromisoformat(row.split(",", 1)[0]) for row in rows]
    julian_days = [float(row.split(",")[1]) for row in rows]
    check(dates[0] == datetime.date(1583, 1, 1), f"first date {dates[0]}")
    check(dates[-1] == datetime.date(2199, 12, 31), f"last date {dates[-1]}")
    steps = {later - earlier for earlier, later in zip(dates, dates[1:])}
    check(steps == {datetime.timedelta(days=1)}, f"dates a step apart other than one day: {steps}")
    wrong = [(d, jd) for d, jd in zip(dates, julian_days) if jd != d.toordinal() + ORDINAL_ZERO]
    check(not wrong, f"rows whose Julian Day is not their date's: {wrong[:3]}")
    check(file_lines == len(rows) + LOOP_ONLY_DAYS,
          f"{file_lines} file lines for {len(rows)} rows")

    # pandas' datetime64[ns] begins in September 1677 (pandas.Timestamp.min):
    # earlier dates leave the whole column as text. The rows it can hold are
    # read as a program reads the table.
    first = pandas.Timestamp.min.date() + datetime.timedelta(days=1)
    held = [row for row, date in zip(rows, dates) if date >= first]
    table = pandas.read_csv(io.StringIO("\n".join([header] + held) + "\n"), parse_dates=["date"])
    check(str(table["date"].dtype) == "datetime64[ns]", f"date column of {table['date'].dtype}")
    check(len(table) == len(held) > 500 * 365, f"{len(table)} rows read of {len(held)}")
    if not failures:
        check(table["julian_day"].is_monotonic_increasing and table["julian_day"].is_unique,
              "Julian Days not strictly rising")
        unix_days = (table["date"] - pandas.Timestamp("1970-01-01")).dt.days
        check(((unix_days + 2440587.5) == table["julian_day"]).all(),
              "parsed dates differ from their Julian Days")

    for failure in failures:
        print("csv_pandas.py: FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

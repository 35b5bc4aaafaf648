#!/bin/sh
# SPDX-License-Identifier: MIT
# tools/visibility.py on the tables in tests/tools/visibility/: a year's chart
# for Bucharest, for a white night, for a polar day with a body that never
# rises, a night's altitudes, one run through the program itself, and the
# one-line refusals of a malformed table and of a missing one.
#
#   tests/tools/visibility_run.sh [TARVO]
#
# Needs /usr/bin/python3 with matplotlib (Debian python3-matplotlib); without
# it the test is skipped with exit status 77.

set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
tarvo=${1:-"$repo/build/app/tarvo"}
python=${PYTHON:-/usr/bin/python3}
tool="$repo/tools/visibility.py"
tables="$here/visibility"

if ! "$python" -c 'import matplotlib' 2>/dev/null; then
  echo "visibility_run.sh: skipped: $python lacks matplotlib"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "visibility_run.sh: FAIL: $*"
  failures=$((failures + 1))
}

# A picture is a PNG file, not merely some bytes.
is_png() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ]
}

draws() {
  picture=$1
  shift
  if "$python" "$tool" "$@" -o "$work/$picture" 2>"$work/err"; then
    is_png "$work/$picture" || fail "$picture: no PNG written by: $*"
  else
    fail "$picture: $* said: $(cat "$work/err")"
  fi
  [ ! -s "$work/err" ] || fail "$picture: said on stderr: $(cat "$work/err")"
}

draws bucharest.png year --sun "$tables/sun.csv" Marte="$tables/mars.csv"
draws white.png year --sun "$tables/white_night_sun.csv" Marte="$tables/mars.csv"
draws polar.png year --sun "$tables/polar_day_sun.csv" Marte="$tables/mars.csv"
draws south.png year --sun "$tables/polar_day_south_sun.csv" Jupiter="$tables/unrisen_jupiter.csv"
draws night.png night --sun "$tables/night_sun.csv" Luna="$tables/night_moon.csv"
draws run.png year --tarvo "$tarvo" --site 44.43,26.10 --year 2025 --bodies Marte,Luna
draws run_night.png night --tarvo "$tarvo" --site 69.6,18.9 --date 2025-06-21 --bodies Venus,Luna

# refuses FILE-LINE-TEXT ARGUMENTS...: status 1, one line naming the fault, no picture.
refuses() {
  expected=$1
  shift
  "$python" "$tool" "$@" -o "$work/bad.png" >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$* gave status $status, not 1"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$* said more than one line: $(cat "$work/err")"
  grep -q "$expected" "$work/err" || fail "$* did not say $expected: $(cat "$work/err")"
  [ ! -e "$work/bad.png" ] || fail "$* drew a picture"
  rm -f "$work/bad.png"
}

refuses 'malformed.csv:5: 3 fields' year --sun "$tables/malformed.csv" Marte="$tables/mars.csv"
refuses 'malformed.csv:5: 3 fields' year --sun "$tables/sun.csv" Marte="$tables/malformed.csv"
refuses 'night_sun.csv:1: not the header of a rise-set table' \
  year --sun "$tables/night_sun.csv" Marte="$tables/mars.csv"
refuses 'sun.csv:1: not the header of a --site table' \
  night --sun "$tables/sun.csv" Luna="$tables/night_moon.csv"
refuses 'missing.csv: cannot read' year --sun "$work/missing.csv" Marte="$tables/mars.csv"
refuses 'status 64' year --tarvo "$tarvo" --site 44.43,26.10 --bodies Pluto

if [ "$failures" -ne 0 ]; then
  echo "visibility_run.sh: $failures check(s) failed"
  exit 1
fi
echo "visibility_run.sh: all checks passed"

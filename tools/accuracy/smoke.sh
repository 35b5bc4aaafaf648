#!/bin/sh
# SPDX-License-Identifier: MIT
# Smoke test of the accuracy and sky-path tools: a short comparison with
# PyEphem and with DE405 (converted here from the casacore table, its reader
# and chain held against the Horizons rows), a path picture from the fixture,
# and the messages for bad input.
#
#   tools/accuracy/smoke.sh [TARVO]
#
# TARVO defaults to build/app/tarvo. Needs python3 with ephem, matplotlib,
# skyfield, jplephem and erfa, and DE405's casacore table (Debian: python3-ephem
# python3-matplotlib python3-skyfield python3-jplephem python3-erfa
# casacore-data-jpl-de405);
# without them the test is skipped with exit status 77, which CTest reports as
# skipped. A tarvo without the precise theory (that refuses -t precise, or
# computes it as the classical one) has that part skipped, and says so.

set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
tarvo=${1:-"$repo/build/app/tarvo"}
python=${PYTHON:-/usr/bin/python3}
fixtures="$repo/tests/tools"

if ! "$python" -c 'import ephem, matplotlib, skyfield, jplephem, erfa' 2>/dev/null; then
  echo "smoke.sh: skipped: $python lacks ephem, matplotlib, skyfield, jplephem or erfa"
  exit 77
fi
de405_table=/usr/share/casacore/data/ephemerides/DE405
if [ ! -r "$de405_table/table.f0i" ]; then
  echo "smoke.sh: skipped: no DE405 table in $de405_table (casacore-data-jpl-de405)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "smoke.sh: FAIL: $*"
  failures=$((failures + 1))
}

# One year of all seven planets, monthly.
if "$python" "$here/compare.py" --from 2000 --to 2000 --step 30 --tarvo "$tarvo" \
    --table "$work/accuracy.md" --plot "$work/accuracy.png" >"$work/table" 2>"$work/err"; then
  [ -s "$work/accuracy.png" ] || fail "compare.py drew no picture"
  rows=$(grep -cE '^\| (Mercury|Venus|Mars|Jupiter|Saturn|Uranus|Neptune) \|' "$work/accuracy.md")
  [ "$rows" -eq 14 ] || fail "compare.py tables have $rows planet rows, not 7 each"
  cmp -s "$work/table" "$work/accuracy.md" || fail "compare.py printed a different table than it wrote"
else
  fail "compare.py: $(cat "$work/err")"
fi

# One year against DE405, both theories where tarvo has both, and two decades
# of the precise theory against swetest (DE431) where Debian's swetest and
# swe-data are installed.
if command -v swetest >/dev/null 2>&1 && [ -d /usr/share/libswe/ephe ]; then
  eras="--eras 1990-2009 --era-step 60"
else
  echo "smoke.sh: swetest part skipped: no swetest or swe-data"
  eras="--eras none"
fi
delta_t_tool=$(dirname "$tarvo")/../tools/tarvo-delta-t
# shellcheck disable=SC2086  # $eras is options, split on purpose
if "$python" "$here/measure.py" --from 2000 --to 2000 --step 30 --pyephem 2000-2000 \
    --theories classic,precise $eras --delta-t "$delta_t_tool" --tarvo "$tarvo" \
    --spk "$work/de405.bsp" \
    --table "$work/de405.md" --plot "$work/de405.png" >"$work/table" 2>"$work/err"; then
  [ -s "$work/de405.bsp" ] || fail "measure.py made no SPK file"
  [ -s "$work/de405.png" ] || fail "measure.py drew no picture"
  cmp -s "$work/table" "$work/de405.md" || fail "measure.py printed a different page than it wrote"
  if grep -q '^measure.py: theory precise skipped: ' "$work/err"; then
    echo "smoke.sh: precise theory skipped: $(cat "$work/err")"
    theories=1
  else
    [ ! -s "$work/err" ] || fail "measure.py said: $(cat "$work/err")"
    theories=2
  fi
  # Two tables against DE405, and the PyEphem two, per planet and theory.
  rows=$(grep -cE '^\| (Mercury|Venus|Mars|Jupiter|Saturn|Uranus|Neptune) \| (classic|precise) \|' \
    "$work/de405.md")
  [ "$rows" -eq $((14 * theories)) ] \
    || fail "measure.py has $rows DE405 rows, not $((14 * theories))"
  # The reader and the chain against Horizons: the printout's rounding is up
  # to about 0.1 arcsecond, a wrong record or step would be far more.
  awk -F'|' '/^## / { on = /^## How the reference was checked/ }
             on && $2 ~ /Mars|Jupiter|Saturn|Uranus|Neptune/ {
               n++; if ($5 + 0 > 0.15 || $9 + 0 > 0.2 || $12 + 0 > 0.01) bad = bad $2 }
             END { if (n != 5 || bad != "") { print n " rows;" bad; exit 1 } }' \
    "$work/de405.md" >"$work/chain" || fail "DE405 against Horizons: $(cat "$work/chain")"
  # Against swetest: seven planets, and its chain held against DE405's to a
  # milliarcsecond (a frame or time scale mixed up would be arcseconds).
  if [ "$eras" != "--eras none" ] && [ "$theories" -eq 2 ]; then
    rows=$(grep -cE '^\| (Mercury|Venus|Mars|Jupiter|Saturn|Uranus|Neptune) \| [0-9.]+ / ' \
      "$work/de405.md")
    [ "$rows" -eq 7 ] || fail "measure.py has $rows rows against swetest, not 7"
    awk -F'|' '/^## / { on = /^## The precise theory by era/ }
               on && $2 ~ /Mercury|Venus|Mars|Jupiter|Saturn|Uranus|Neptune/ && NF == 6 {
                 n++; if ($5 + 0 > 0.001 || $3 + 0 > 0.3) bad = bad $2 }
               END { if (n != 7 || bad != "") { print n " rows;" bad; exit 1 } }' \
      "$work/de405.md" >"$work/swe" || fail "swetest against DE405: $(cat "$work/swe")"
  fi
else
  fail "measure.py: $(cat "$work/err")"
fi

# A tarvo that fails is reported in one line, with status 1.
"$python" "$here/compare.py" --from 2000 --to 2000 --tarvo "$work/no-such-tarvo" \
    --table "$work/none.md" --plot "$work/none.png" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "compare.py with a missing tarvo gave status $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "compare.py with a missing tarvo said: $(cat "$work/err")"

"$python" "$here/measure.py" --from 2000 --to 2000 --pyephem none --tarvo "$work/no-such-tarvo" \
    --spk "$work/de405.bsp" --table "$work/none.md" --plot "$work/none.png" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "measure.py with a missing tarvo gave status $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "measure.py with a missing tarvo said: $(cat "$work/err")"

# A damaged SPK file is named, not a traceback.
head -c 5000 "$work/de405.bsp" >"$work/short.bsp"
"$python" "$here/measure.py" --from 2000 --to 2000 --pyephem none --tarvo "$tarvo" \
    --spk "$work/short.bsp" --table "$work/none.md" --plot "$work/none.png" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "measure.py with a damaged SPK file gave status $status, not 1"
grep -q 'short.bsp: not DE405' "$work/err" || fail "measure.py with a damaged SPK file: $(cat "$work/err")"

# A path from a scripted run of the program, as the README draws one.
(cd "$work" && "$tarvo" -p 3 -d 2024-10-01 -n 212 -o tarvo.dat >/dev/null) ||
  fail "tarvo -p 3 -d 2024-10-01 -n 212 -o tarvo.dat failed"
"$python" "$repo/tools/sky_path.py" -o "$work/run.png" "$work/tarvo.dat" 2>"$work/err" \
  || fail "sky_path.py on a scripted run: $(cat "$work/err")"
[ -s "$work/run.png" ] || fail "sky_path.py drew no picture of a scripted run"

# A path from the fixture, the whole file and a chosen stretch.
"$python" "$repo/tools/sky_path.py" -o "$work/path.png" "$fixtures/mars.dat" 2>"$work/err" \
  || fail "sky_path.py on mars.dat: $(cat "$work/err")"
[ -s "$work/path.png" ] || fail "sky_path.py drew no picture"
"$python" "$repo/tools/sky_path.py" --from 1.1.2025 --days 3 -o "$work/part.png" \
  "$fixtures/mars.dat" 2>"$work/err" || fail "sky_path.py --from --days: $(cat "$work/err")"
[ -s "$work/part.png" ] || fail "sky_path.py --from --days drew no picture"

# A malformed line is named by its number, with status 1 and no traceback.
"$python" "$repo/tools/sky_path.py" -o "$work/bad.png" "$fixtures/malformed.dat" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "sky_path.py on malformed.dat gave status $status, not 1"
grep -q 'malformed.dat:4: ' "$work/err" || fail "sky_path.py did not name line 4: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "sky_path.py said more than one line on malformed.dat"
[ ! -e "$work/bad.png" ] || fail "sky_path.py drew a picture from a malformed file"

# A missing file likewise.
"$python" "$repo/tools/sky_path.py" -o "$work/none.png" "$work/missing.dat" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "sky_path.py on a missing file gave status $status, not 1"
grep -q 'missing.dat: cannot read' "$work/err" || fail "sky_path.py on a missing file: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "smoke.sh: $failures check(s) failed"
  exit 1
fi
echo "smoke.sh: all checks passed"

#!/bin/sh
# SPDX-License-Identifier: MIT
# Smoke test of the Moon's accuracy tool: one year against DE405 into a page of
# its own, the page's section put in place a second time rather than added,
# and the unit tests' fixture written again, byte for byte the one committed.
#
#   tools/accuracy/moon_smoke.sh TARVO_MOON_PLACES
#
# Needs python3 with skyfield and jplephem, and DE405's casacore table; without
# them the test is skipped with exit status 77.

set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
tool=${1:-"$repo/build/tools/tarvo-moon-places"}
python=${PYTHON:-/usr/bin/python3}

if ! "$python" -c 'import skyfield, jplephem' 2>/dev/null; then
  echo "moon_smoke.sh: skipped: $python lacks skyfield or jplephem"
  exit 77
fi
if [ ! -r /usr/share/casacore/data/ephemerides/DE405/table.f0i ]; then
  echo "moon_smoke.sh: skipped: no DE405 table (casacore-data-jpl-de405)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "moon_smoke.sh: FAIL: $*"
  failures=$((failures + 1))
}

printf '# A page\n\n## Another section\n\nkept\n' >"$work/page.md"
for run in 1 2; do
  if "$python" "$here/moon.py" --from 2000 --to 2000 --step 10 --truncation-step 40 \
      --swetest none --tool "$tool" --spk "$work/de405.bsp" --table "$work/page.md" >"$work/out" 2>"$work/err"; then
    [ ! -s "$work/err" ] || fail "moon.py said: $(cat "$work/err")"
  else
    fail "moon.py run $run: $(cat "$work/err")"
  fi
done
[ "$(grep -c '^## The Moon against JPL DE405$' "$work/page.md")" -eq 1 ] ||
  fail "the page has not one Moon section after two runs"
grep -q '^kept$' "$work/page.md" || fail "the page lost its other section"
# Every measured row within the goals, the six truncations listed.
[ "$(grep -c '| pass |.*| pass |' "$work/page.md")" -eq 3 ] ||
  fail "not three rows within both goals: $(grep '^| ' "$work/page.md")"
[ "$(grep -cE '^\| (0|1e-0[789]|3e-0[89]) \|' "$work/page.md")" -eq 6 ] ||
  fail "not six truncations in the table"

"$python" "$here/moon.py" --fixture --spk "$work/de405.bsp" --output "$work/fixture.inc" \
  >/dev/null 2>"$work/err" || fail "moon.py --fixture: $(cat "$work/err")"
cmp -s "$work/fixture.inc" "$repo/tests/astro/moon_de405.inc" ||
  fail "moon.py --fixture does not give tests/astro/moon_de405.inc"

"$python" "$here/moon.py" --from 2000 --to 2000 --tool "$work/no-such-tool" \
  --spk "$work/de405.bsp" --table "$work/none.md" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "moon.py with a missing tool gave status $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "moon.py with a missing tool said: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "moon_smoke.sh: $failures check(s) failed"
  exit 1
fi
echo "moon_smoke.sh: all checks passed"

#!/bin/sh
# SPDX-License-Identifier: MIT
# Smoke test of the events' accuracy tool: one year against DE405 into a page
# of its own, the page's section put in place a second time rather than added,
# no event extra or missed, and the unit tests' fixtures written again, byte
# for byte the ones committed.
#
#   tools/accuracy/events_smoke.sh TARVO_EVENTS
#
# Needs python3 with skyfield and jplephem, and DE405's casacore table; without
# them the test is skipped with exit status 77.

set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
tool=${1:-"$repo/build/tools/tarvo-events"}
python=${PYTHON:-/usr/bin/python3}

if ! "$python" -c 'import skyfield, jplephem' 2>/dev/null; then
  echo "events_smoke.sh: skipped: $python lacks skyfield or jplephem"
  exit 77
fi
if [ ! -r /usr/share/casacore/data/ephemerides/DE405/table.f0i ]; then
  echo "events_smoke.sh: skipped: no DE405 table (casacore-data-jpl-de405)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "events_smoke.sh: FAIL: $*"
  failures=$((failures + 1))
}

printf '# A page\n\n## Another section\n\nkept\n' >"$work/page.md"
for run in 1 2; do
  if "$python" "$here/events.py" --from 2000 --to 2000 --no-order --sun-step 10 --tool "$tool" \
      --spk "$work/de405.bsp" --table "$work/page.md" >"$work/out" 2>"$work/err"; then
    [ ! -s "$work/err" ] || fail "events.py said: $(cat "$work/err")"
  else
    fail "events.py run $run: $(cat "$work/err")"
  fi
done
[ "$(grep -c '^## Events against JPL DE405$' "$work/page.md")" -eq 1 ] ||
  fail "the page has not one events section after two runs"
grep -q '^kept$' "$work/page.md" || fail "the page lost its other section"
# Every row of both theories: a body, an event, and none extra or missed.
rows=$(grep -c '^| [A-Z][a-z]* | `' "$work/page.md")
[ "$rows" -eq 98 ] || fail "not 98 rows of events but $rows"
[ "$(grep -c '^| [A-Z][a-z]* | `[a-z_]*` | [0-9]* | 0 | 0 |' "$work/page.md")" -eq "$rows" ] ||
  fail "events extra or missed: $(grep '^| [A-Z]' "$work/page.md" | grep -v '| 0 | 0 |')"

"$python" "$here/events.py" --fixture --spk "$work/de405.bsp" --sun-output "$work/sun.inc" \
  --events-output "$work/events.inc" >/dev/null 2>"$work/err" ||
  fail "events.py --fixture: $(cat "$work/err")"
cmp -s "$work/sun.inc" "$repo/tests/astro/sun_de405.inc" ||
  fail "events.py --fixture does not give tests/astro/sun_de405.inc"
cmp -s "$work/events.inc" "$repo/tests/astro/events_de405.inc" ||
  fail "events.py --fixture does not give tests/astro/events_de405.inc"

"$python" "$here/events.py" --from 2000 --to 2000 --no-order --tool "$work/no-such-tool" \
  --spk "$work/de405.bsp" --table "$work/none.md" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "events.py with a missing tool gave status $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "events.py with a missing tool said: $(cat "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "events_smoke.sh: $failures check(s) failed"
  exit 1
fi
echo "events_smoke.sh: all checks passed"

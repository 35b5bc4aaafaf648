#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the ELP 2000-82B table generator as the build runs it, on the build's
# list of libnova's lunar arrays changed as a libnova could differ, and checks
# how it ends:
#
#   elp82b_tables_run.sh GENERATOR SYMBOLS CHANGE STATUS TEXT [PRELOAD]
#
# CHANGE: "none", "resize:NAME" (the array NAME 64 bytes longer) or
# "drop:NAME" (no array NAME). PRELOAD, a library preloaded into the generator
# (tests/tools/fake_lunar.cpp: positions off libnova's). STATUS the
# generator's exit status, TEXT what its output (standard output and error
# together) must contain; with status 0 the source it wrote must hold the main
# problem's largest term, otherwise it must have written nothing.
set -u
generator=$1 symbols=$2 change=$3 status=$4 text=$5 preload=${6:-}
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
case "$change" in
  none) cp "$symbols" "$dir/symbols" ;;
  resize:*) awk -v name="${change#resize:}" '$1 == name { $2 += 64 } { print }' "$symbols" >"$dir/symbols" ;;
  drop:*) awk -v name="${change#drop:}" '$1 != name' "$symbols" >"$dir/symbols" ;;
  *) echo "FAIL: no such change: $change"; exit 1 ;;
esac
mkdir "$dir/out"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" LD_PRELOAD="$preload" \
  "$generator" "$dir/symbols" "$dir/out/tables.cpp" >"$dir/output" 2>&1
got=$?
cat "$dir/output"
if [ "$got" -ne "$status" ]; then
  echo "FAIL: status $got, expected $status"
  exit 1
fi
if ! grep -qF -- "$text" "$dir/output"; then
  echo "FAIL: the output does not say: $text"
  exit 1
fi
if [ "$(wc -l <"$dir/output")" -ne 1 ]; then
  echo "FAIL: the generator said more than one line"
  exit 1
fi
if [ "$status" -eq 0 ]; then
  # The main problem's largest term in longitude, 6.289 degrees sin l (22639.55" before
  # the corrections).
  if ! grep -qF '{{0, 0, 1, 0}, 22639.5' "$dir/out/tables.cpp"; then
    echo "FAIL: the written source does not hold the main problem's largest term"
    exit 1
  fi
elif [ -n "$(ls -A "$dir/out")" ]; then
  echo "FAIL: the generator left files behind: $(ls "$dir/out")"
  exit 1
fi
echo "PASS"

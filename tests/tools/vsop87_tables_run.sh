#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the VSOP87 table generator with a stand-in libnova preloaded
# (tests/tools/fake_libnova.cpp) as the build runs it, and checks how it ends:
#
#   vsop87_tables_run.sh GENERATOR FAKE_LIBRARY STATUS TEXT
#
# STATUS the generator's exit status, TEXT what its output (standard output
# and error together) must contain; with status 0 the source it wrote must
# hold the stand-in's first term, otherwise it must have written nothing.
set -u
generator=$1 library=$2 status=$3 text=$4
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
# A sanitized build's generator wants its runtime first among the libraries.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" LD_PRELOAD="$library" \
  "$generator" "$dir/tables.cpp" >"$dir/output" 2>&1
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
if [ "$status" -eq 0 ]; then
  if ! grep -qF '{{0.25, ' "$dir/tables.cpp"; then
    echo "FAIL: the written source does not hold the stand-in's terms"
    exit 1
  fi
elif [ -n "$(ls -A "$dir" | grep -v '^output$')" ]; then
  echo "FAIL: the generator left files behind: $(ls "$dir")"
  exit 1
fi
echo "PASS"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the tree (C++, CMake, Python, shell, the manual page)
# names its licence on an SPDX line among its first three lines.
#
#   tools/spdx.sh          lists the files without one; status 1 if any
#   tools/spdx.sh --add    adds the line to each of them (after a #! line)
set -euo pipefail
cd "$(dirname "$0")/.."

sources() {
  git ls-files -- '*.cpp' '*.h' '*.h.in' '*.py' '*.sh' '*.1' 'CMakeLists.txt' '*/CMakeLists.txt' \
    .ci/run .ci/fuzz tools/setup bench/throughput bench/precise_vs_pyephem bench/slow_terminal \
    2>/dev/null | sort -u
}

comment_for() {
  case "$1" in
    *.cpp | *.h | *.h.in) echo "// SPDX-License-Identifier: MIT" ;;
    *.1) echo '.\" SPDX-License-Identifier: MIT' ;;
    *) echo "# SPDX-License-Identifier: MIT" ;;
  esac
}

missing=0
while read -r file; do
  [ -f "$file" ] || continue
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' && continue
  if [ "${1:-}" = --add ]; then
    line=$(comment_for "$file")
    if head -n 1 "$file" | grep -q '^#!'; then
      { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
    else
      { echo "$line"; cat "$file"; } >"$file.spdx"
    fi
    chmod --reference="$file" "$file.spdx"
    mv "$file.spdx" "$file"
  else
    echo "no SPDX line: $file"
    missing=1
  fi
done < <(sources)
exit "$missing"

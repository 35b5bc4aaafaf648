// SPDX-License-Identifier: MIT
// tarvo-delta-t: the Delta T the precise theory adds to UT, for the accuracy
// tool (tools/accuracy), which compares places at the same TT.
//
//   tarvo-delta-t < JULIAN_DAYS
//
// Reads Julian Days (UT), one a line, and writes for each the same day and
// Delta T in seconds, at full precision: "JD DELTA_T". Exits 0, or 1 with a
// line on standard error at the first line that is not a finite number.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "astro/delta_t.h"

int main() {
  char line[256];
  long number = 0;
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    ++number;
    char* end = nullptr;
    errno = 0;
    const double julian_day = std::strtod(line, &end);
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (end == line || *end != '\0' || errno != 0 || !std::isfinite(julian_day)) {
      std::fprintf(stderr, "tarvo-delta-t: line %ld: not a Julian Day\n", number);
      return 1;
    }
    const double delta_t = astro::delta_t_seconds(astro::decimal_year(julian_day));
    std::printf("%.17g %.17g\n", julian_day, delta_t);
  }
  return std::ferror(stdin) ? 1 : 0;
}

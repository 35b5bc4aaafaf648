// SPDX-License-Identifier: MIT
// How the days of a run are computed: by which theory, on which path, and on
// how many threads. The command line chooses the theory and the threads; the
// day sequence and the writer take the record.
#pragma once

#include <optional>

namespace tarvo {

enum class Theory {
  classic,  // the classical low-precision theory, the default
  precise,  // full planetary series and the modern apparent-place chain
};

// How the classical theory's days are computed: one by one in doubles, the
// reference, or a dozen at a time in the lanes of AVX2.
enum class DayPath { doubles, lanes };

struct Computation {
  Theory theory = Theory::classic;
  int jobs = 0;  // worker threads; 0 takes the default, 1 computes on the writer's thread
  // The classical theory's path; nullopt takes the fastest this CPU runs. Only
  // tests choose one, to run every path the build holds.
  std::optional<DayPath> path;
};

}  // namespace tarvo

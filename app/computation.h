// SPDX-License-Identifier: MIT
// How the days of a run are computed: by which theory, on which path, and on
// how many threads. The command line chooses the theory and the threads; the
// day sequence and the writer take the record.
#pragma once

#include <optional>

#include "app/theory.h"

namespace tarvo {

struct Computation {
  const Theory* theory = &classic_theory();
  int jobs = 0;  // worker threads; 0 takes the default, 1 computes on the writer's thread
  // The classical theory's path; nullopt takes the fastest this CPU runs. Only
  // tests choose one, to run every path the build holds.
  std::optional<DayPath> path;
};

}  // namespace tarvo

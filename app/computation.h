// How the days of a run are computed: by which theory, and on how many threads.
// The command line chooses; the day sequence and the writer take it.
#pragma once

namespace tarvo {

enum class Theory {
  classic,  // the classical low-precision theory, the default
  precise,  // full planetary series and the modern apparent-place chain
};

struct Computation {
  Theory theory = Theory::classic;
  int jobs = 0;  // worker threads; 0 takes the default, 1 computes on the writer's thread
};

}  // namespace tarvo

// SPDX-License-Identifier: MIT
// How far a long scripted run has come, on standard error, for a user who sent
// the lines elsewhere and would otherwise look at a silent terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

struct Progress {
  int fd = -1;                 // where the line goes; -1 when it is never shown
  std::int64_t total = 0;      // the lines the run will write
  std::int64_t next_look = 0;  // the line count at which the clock is read again
  double start = 0;            // seconds, monotonic clock
  double last_draw = 0;
  std::size_t width = 0;  // of the line on the terminal now; 0 when none is
};

// Readies the line for a run of `total` lines. It is shown only when `fd` is a
// terminal and the screen is not (the lines themselves would show progress),
// and only once the run looks like taking more than about a second.
void start_progress(Progress& progress, int fd, bool screen_is_terminal, std::int64_t total);

void redraw_progress(Progress& progress, std::int64_t done);

// Once per line: the clock is read only every few thousand lines.
inline void note_progress(Progress& progress, std::int64_t done) {
  if (done >= progress.next_look) redraw_progress(progress, done);
}

// Erases the line, leaving the cursor where it was before it.
void end_progress(Progress& progress);

}  // namespace tarvo

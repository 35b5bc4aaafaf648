// The ephemeris program: title, dialogue, day loop and closing.
#pragma once

#include "platform/console.h"

namespace tarvo {

// The results file's name, in the current directory.
inline constexpr const char* results_file_name = "tarvo.dat";

// Runs the program once, from creating the results file to the closing message.
//   console       the keyboard (a terminal, a pipe or a script)
//   screen_fd     where the screen text goes
//   notice_fd     where a failure's one-line notice goes
//   results_path  the results file to create
// Returns the exit status: 0, the error number of a failed input or output
// operation, or 128 plus the number of a signal that stopped the run.
int run_ephemeris(platform::Console& console, int screen_fd, int notice_fd,
                  const char* results_path);

}  // namespace tarvo

// SPDX-License-Identifier: MIT
// The ephemeris program: title, dialogue, day loop and closing.
#pragma once

#include <optional>

#include "app/computation.h"
#include "app/results_file.h"
#include "astro/observer.h"
#include "platform/console.h"

namespace tarvo {

// Runs the program once, from creating the results file to the closing message.
//   console       the keyboard (a terminal, a pipe or a script)
//   screen_fd     where the screen text goes
//   notice_fd     where a failure's one-line notice goes
//   results_path  the results file to create
//   computation   the theory and the threads the days are computed with
// Returns the exit status: 0, the error number of a failed input or output
// operation, or 128 plus the number of a signal that stopped the run.
//   site          where the sky is seen from: each day then shows its rising,
//                 transit and setting there too
int run_ephemeris(platform::Console& console, int screen_fd, int notice_fd,
                  const char* results_path, const Computation& computation = {},
                  const std::optional<astro::Site>& site = std::nullopt);

}  // namespace tarvo

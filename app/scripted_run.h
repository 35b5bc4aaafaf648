// SPDX-License-Identifier: MIT
// A run asked for on the command line: the day lines of the asked days, on the
// screen and in the results file, with nothing around them.
#pragma once

#include "app/options.h"
#include "platform/console.h"

namespace tarvo {

// Runs `request`, from creating its results file, when it names one, to closing it.
//   console      the keyboard when the run goes on until a key; otherwise only
//                its stop signals are asked for, and no input is read
//   computation  the theory and the threads the days are computed with
//   screen_fd    where the day lines (or the CSV rows) go
//   notice_fd    where a failure's one-line notice and the progress line go
// Returns the exit status, as run_ephemeris does. A screen whose reader has gone
// (a closed pipe) ends the run as it ends other programs, by SIGPIPE, without a
// notice, unless SIGPIPE was ignored at start.
int run_scripted(platform::Console& console, const ScriptedRun& request,
                 const Computation& computation, int screen_fd, int notice_fd);

}  // namespace tarvo

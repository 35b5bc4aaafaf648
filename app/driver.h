// SPDX-License-Identifier: MIT
// The ephemeris program: title, dialogue, day loop and closing.
#pragma once

#include <string_view>

#include "app/computation.h"
#include "app/results_file.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/output.h"

namespace tarvo {

// Runs the program once, from creating the results file to the closing message.
//   console       the keyboard (a terminal, a pipe or a script)
//   screen_fd     where the screen text goes
//   notice_fd     where a failure's one-line notice goes
//   results_path  the results file to create
//   computation   the theory and the threads the days are computed with
// Returns the exit status: 0, the error number of a failed input or output
// operation, or 128 plus the number of a signal that stopped the run.
int run_ephemeris(platform::Console& console, int screen_fd, int notice_fd,
                  const char* results_path, const Computation& computation = {});

// Writes the one-line notice of a run that reached the last day `theory` covers.
void write_theory_end_notice(int notice_fd, Theory theory);

// Writes the one-line notice of a failure, naming the results file as `file`.
void write_notice(int notice_fd, const platform::IoFailure& failure, std::string_view file);

// Ends a run that failed: writes out what can still be written (the file gets
// the days already shown, the screen's text comes before the notice), then the
// one-line notice, which names the results file as `file`. Returns the exit
// status, the failure's number.
int end_with_failure(platform::Screen& screen, platform::ResultsFile& results, int notice_fd,
                     const platform::IoFailure& failure, std::string_view file);

// The exit status of a run that ended with `status`: a stop signal, if one came,
// is what ended it.
int ending_status(const platform::Console& console, int status);

}  // namespace tarvo

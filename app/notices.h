// SPDX-License-Identifier: MIT
// How a run tells how it ended: the one-line notices on the notice descriptor,
// and the exit status. The one way out of a failed run, interactive or scripted.
#pragma once

#include <string>
#include <string_view>

#include "app/computation.h"
#include "app/loop_calendar.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/output.h"

namespace tarvo {

// A date as the day lines print it: day, month, year ("5.10.1582").
std::string date_text(const LoopDate& date);

// Writes the one-line notice of a run that reached the last day `theory` covers.
void write_theory_end_notice(int notice_fd, const Theory& theory);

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

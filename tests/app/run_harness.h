// SPDX-License-Identifier: MIT
// Runs the whole program in-process against a ScriptedConsole, with the screen
// and the notices captured in memory files and the results file in a fresh
// temporary directory.
#pragma once

#include <string>

#include "app/computation.h"
#include "tests/app/scripted_console.h"
#include "tests/common/lines.h"
#include "tests/common/temp_dir.h"

namespace tarvo::testing {

struct RunOutcome {
  int status = -1;
  std::string screen;
  std::string notice;
  bool file_exists = false;
  std::string file;
};

// Runs the program; `screen_fd` replaces the captured screen when given.
RunOutcome run_program(ScriptedConsole& console, const TempDir& dir, int screen_fd = -1,
                       const Computation& computation = {});
RunOutcome run_program(ScriptedConsole& console, const Computation& computation = {});

// A result line with its name and date cut off: the values only.
std::string values_of(const std::string& result_line);

}  // namespace tarvo::testing

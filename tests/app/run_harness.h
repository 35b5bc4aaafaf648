// Runs the whole program in-process against a ScriptedConsole, with the screen
// and the notices captured in memory files and the results file in a fresh
// temporary directory.
#pragma once

#include <string>
#include <vector>

#include "tests/app/scripted_console.h"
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
RunOutcome run_program(ScriptedConsole& console, const TempDir& dir, int screen_fd = -1);
RunOutcome run_program(ScriptedConsole& console);

// The lines of a text, each without its line end ("\n" or "\r\n").
std::vector<std::string> lines_of(const std::string& text, const std::string& line_end);

// The date field of a result line ("dd.mm.yyyy" with blanks in front as written),
// which stands between the name and the first label.
std::string date_of(const std::string& result_line);

// A result line with its name and date cut off: the values only.
std::string values_of(const std::string& result_line);

}  // namespace tarvo::testing

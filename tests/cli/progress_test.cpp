// SPDX-License-Identifier: MIT
// The progress line of a long scripted run, on a terminal standing behind
// standard error while the lines go elsewhere.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/faults/child_process.h"

namespace tarvo::faults {
namespace {

using testing::ByName;

struct TerminalRun {
  std::optional<Ending> ending;
  std::string terminal;  // what standard error's terminal received
};

// Runs tarvo with `arguments`, standard input /dev/null, the lines to /dev/null
// and standard error on a pseudo-terminal, and reads that terminal to the end.
TerminalRun run_with_terminal_on_stderr(const TempDir& dir, std::vector<std::string> arguments,
                                        int columns = 80) {
  ChildSetup setup;
  setup.notice_columns = columns;
  setup.input = Input::dev_null;
  setup.screen = Screen::dev_null;
  setup.notice = Notice::terminal;
  setup.arguments = std::move(arguments);
  Child child(dir, setup);
  TerminalRun run;
  run.ending = child.finish();
  run.terminal = child.notice();
  return run;
}

// What stays on the terminal's line once every carriage return has taken the
// cursor back to its start.
std::string visible_line(const std::string& written) {
  std::string line;
  std::size_t column = 0;
  for (char c : written) {
    if (c == '\r') {
      column = 0;
      continue;
    }
    if (column < line.size()) {
      line[column] = c;
    } else {
      line.push_back(c);
    }
    ++column;
  }
  return line;
}

TEST(ProgressLine, ALongRunShowsPercentAndPaceThenErasesIt) {
  TempDir dir;
  // Three million CSV rows on one thread: seconds of work on any machine. The
  // rows print every double in full and take the doubles' path, several times
  // slower a day than the lanes'.
  TerminalRun run = run_with_terminal_on_stderr(
      dir, {"-p", "1", "-d", "2000-01-01", "-n", "3000000", "--csv", "-j", "1"});
  ASSERT_TRUE(ended_by_exit(run.ending));
  EXPECT_EQ(run.ending->status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a run without -o created a file";
  EXPECT_NE(run.terminal.find("% gata, "), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find(" zile pe secunda"), std::string::npos) << run.terminal;
  EXPECT_EQ(run.terminal.find('\n'), std::string::npos) << "the progress took more than its line";
  EXPECT_EQ(visible_line(run.terminal).find_first_not_of(' '), std::string::npos)
      << "not erased: " << visible_line(run.terminal);
  EXPECT_TRUE(run.terminal.ends_with("\r"));
}

// The longest stretch drawn between two carriage returns.
std::size_t widest_drawing(const std::string& written) {
  std::size_t widest = 0, column = 0;
  for (char c : written) {
    column = c == '\r' ? 0 : column + 1;
    widest = std::max(widest, column);
  }
  return widest;
}

struct WidthCase {
  const char* name;
  int columns;
  const char* shows;  // the part of the line that must show; empty when none fits
};

void PrintTo(const WidthCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgressWidth : public ::testing::TestWithParam<WidthCase> {};

// A line as wide as the row would leave the cursor waiting to wrap, and one
// wider would wrap: its rows would stay after the erase.
TEST_P(ProgressWidth, StaysWithinTheRowAndIsErasedWhole) {
  TempDir dir;
  TerminalRun run = run_with_terminal_on_stderr(
      dir, {"-p", "1", "-d", "2000-01-01", "-n", "3000000", "--csv", "-j", "1"},
      GetParam().columns);
  ASSERT_TRUE(ended_by_exit(run.ending));
  EXPECT_EQ(run.ending->status, 0);
  EXPECT_LT(widest_drawing(run.terminal), static_cast<std::size_t>(GetParam().columns));
  EXPECT_EQ(run.terminal.find('\n'), std::string::npos);
  EXPECT_EQ(visible_line(run.terminal).find_first_not_of(' '), std::string::npos)
      << "not erased: " << visible_line(run.terminal);
  if (*GetParam().shows == '\0') {
    EXPECT_EQ(run.terminal, "");
  } else {
    EXPECT_NE(run.terminal.find(GetParam().shows), std::string::npos) << run.terminal;
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, ProgressWidth,
                         ::testing::Values(WidthCase{"Wide", 80, " zile pe secunda"},
                                           WidthCase{"Twenty", 20, "% gata"},
                                           WidthCase{"Ten", 10, "%"}, WidthCase{"Two", 2, ""}),
                         ByName{});

TEST(ProgressLine, AShortRunShowsNothing) {
  TempDir dir;
  TerminalRun run = run_with_terminal_on_stderr(dir, {"-p", "1", "-d", "2000-01-01", "-n", "10"});
  ASSERT_TRUE(ended_by_exit(run.ending));
  EXPECT_EQ(run.ending->status, 0);
  EXPECT_EQ(run.terminal, "");
}

}  // namespace
}  // namespace tarvo::faults

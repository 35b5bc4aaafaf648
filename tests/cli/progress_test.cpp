// The progress line of a long scripted run, on a terminal standing behind
// standard error while the lines go elsewhere.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/common/temp_dir.h"

namespace tarvo::testing {
namespace {

struct TerminalRun {
  int status = -1;
  std::string terminal;  // what standard error's terminal received
};

// Runs tarvo with `arguments`, standard input /dev/null, the lines to /dev/null
// and standard error on a pseudo-terminal, and reads that terminal to the end.
TerminalRun run_with_terminal_on_stderr(const TempDir& dir, std::vector<std::string> arguments,
                                        int columns = 80) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = static_cast<unsigned short>(columns);
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
  std::vector<char*> argv;
  std::string name = "tarvo";
  argv.push_back(name.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(null_in, 0) < 0 || ::dup2(null_out, 1) < 0 || ::dup2(slave, 2) < 0) ::_exit(125);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(125);
    ::execv(TARVO_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(null_in);
  ::close(null_out);
  TerminalRun run;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n > 0) {
      run.terminal.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  ::close(master);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  EXPECT_EQ(run.status, 0);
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
  EXPECT_EQ(run.status, 0);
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
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.terminal, "");
}

}  // namespace
}  // namespace tarvo::testing

// SPDX-License-Identifier: MIT
// What every harness that runs the real binary as a child process shares: the
// arguments made before the fork, the start a shell would give it, reading its
// output as it comes, one deadline for the whole case, and how it ended.
//
// The suites differ in what stands around the child (pipes and files in
// tests/faults and tests/cli, a pseudo-terminal and a session of its own in
// tests/e2e); each builds that part on these pieces.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo::testing {

// One deadline for a whole case, there only so that a hanging program fails
// the test instead of hanging it: nothing is asserted about how long anything
// takes, so each harness sets it far beyond its slowest case.
class Deadline {
 public:
  explicit Deadline(std::chrono::steady_clock::duration within)
      : at_(std::chrono::steady_clock::now() + within) {}
  bool passed() const { return std::chrono::steady_clock::now() >= at_; }

 private:
  std::chrono::steady_clock::time_point at_;
};

// How a child ended.
struct Ending {
  bool exited = false;  // false when a signal killed it
  int status = -1;      // exit status when exited
  int signal = 0;       // the signal that killed it otherwise
  // Peak resident memory. The kernel counts the test's own resident memory at
  // fork in it too, so it shows the program's growth only above that.
  long max_rss_kib = 0;
};

// "exit status N", "killed by signal N", or "no end before the deadline" for
// nothing.
std::string describe(const std::optional<Ending>& ending);

// The child ended before the deadline, and by exiting, not by a signal: what
// must hold before its status means anything.
::testing::AssertionResult ended_by_exit(const std::optional<Ending>& ending);

// The child ended before the deadline, killed by `signal_number`.
::testing::AssertionResult ended_by_signal(const std::optional<Ending>& ending, int signal_number);

// The end a wait status tells of (one of a child that has ended).
Ending ending_of(int wait_status);

// The child's end if it has ended (reaped then), nothing while it runs.
std::optional<Ending> reap_if_ended(pid_t pid);

// Kills the child, stopped or not, and reaps it.
void kill_and_reap(pid_t pid);

// The words of a command line, as execv takes them, or the variables of an
// environment, as execve takes those; made before the fork, since the child
// may only exec.
class Command {
 public:
  explicit Command(std::vector<std::string> words);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Between fork and exec, so only async-signal-safe calls. Whatever the test
// runner blocked or ignored, the program starts as from a shell: no signal
// blocked, every action the default, except `ignored`, as under nohup.
void reset_signals_for_exec(const std::vector<int>& ignored = {});

// Between fork and exec: the program gets no core dumps. False on failure.
bool forbid_core_dumps();

// Reads what `fd` holds now onto `into`, without waiting, `most` bytes or a
// chunk more at the most: a writer as fast as the reader would otherwise keep
// it reading. False once the writers are gone: the end of a pipe, or EIO on a
// pseudo-terminal's master whose slave side nobody holds any more.
bool read_available(int fd, std::string& into,
                    std::size_t most = std::numeric_limits<std::size_t>::max());

// A pseudo-terminal of `rows` by `columns`, both sides closed on exec. Throws
// std::runtime_error when none can be had.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
};
PseudoTerminal open_pseudo_terminal(int rows = 25, int columns = 80);

// The file-status flags and the SIGIO owner of an open file description.
struct DescriptionState {
  int flags = -1;
  int owner = -1;
  bool operator==(const DescriptionState&) const = default;
};

// The flags and the owner of the description behind `fd`.
DescriptionState description_state(int fd);

// The whole content of a file, or nothing when it cannot be opened.
std::optional<std::string> read_whole_file(const std::string& path);

}  // namespace tarvo::testing

// SPDX-License-Identifier: MIT
// Runs the real tarvo binary on a pseudo-terminal, the way a user at a terminal
// runs it: its standard input, output and error are the terminal's slave side,
// its working directory is a fresh temporary directory, and the test types on
// the master side and reads what the program shows there.
//
// The program is the leader of a session of its own, with the pseudo-terminal as
// its controlling terminal. A quiet helper process joins its process group from
// another group of the same session, as a login shell would stand beside a job:
// without it the group would be orphaned, and the kernel would throw away the
// Ctrl-Z stop instead of stopping the program.
//
// The test keeps the slave side open, so that after the program has ended it can
// still read the terminal's modes, the flags of the open description it shares
// with the program, and the input nobody read. The program gets no core dumps.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tests/common/child_process.h"
#include "tests/common/lines.h"
#include "tests/common/temp_dir.h"

namespace tarvo::e2e {

using testing::description_state;
using testing::DescriptionState;
using testing::ended_by_exit;
using testing::ended_by_signal;
using testing::Ending;
using testing::split_lines;

struct SessionSetup {
  // TERM for the program; none at all when empty.
  std::optional<std::string> term = "xterm";
  // Runs this bash command in the program's place, with the program's path in
  // TARVO: a shell that starts the program as a script would.
  std::optional<std::string> shell_command;
  // O_NONBLOCK on the terminal's description, as an earlier program may leave it.
  bool nonblocking = false;
};

class PtySession {
 public:
  // Everything a session may take, from the start of the program to its end.
  static constexpr std::chrono::seconds deadline{20};

  // Starts the program. Throws std::runtime_error when the terminal, the
  // directory or the process cannot be made.
  explicit PtySession(const SessionSetup& setup = {});
  ~PtySession();

  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads the program's output until `text` appears after the end of the text
  // found by the previous call. False when the deadline passes or the program's
  // side closes first.
  bool wait_for(std::string_view text);

  // Reads the output for `duration` at no more than `bytes_per_second`, as a
  // slow terminal (a serial line, a remote one) would take it in.
  void read_slowly(int bytes_per_second, std::chrono::milliseconds duration);

  // Types `bytes`: in one write, or as the program reads them when they are
  // more than the terminal's input queue holds. What is left when the program
  // ends or the deadline passes is dropped.
  void send(std::string_view bytes);

  // Sends `signal_number` to the program.
  void signal(int signal_number);

  // Changes the terminal's size, as a user dragging its window would.
  void resize(int rows, int columns);

  // Writes `text` on the terminal from the program's side, as the shell does
  // while the program is stopped ("[1]+  Stopped", then "fg").
  void write_as_shell(std::string_view text);

  // Reads the output until the program ends, then reads the rest of it; the
  // program would block on a full terminal otherwise. Returns "exit status N",
  // "killed by signal N" or "no end before the deadline" (testing::describe of
  // ending()). Afterwards the modes the program left on the terminal and its
  // unread input are known.
  std::string wait_for_exit();

  // How the program ended, once wait_for_exit has seen it end.
  const std::optional<Ending>& ending() const { return ending_; }

  // Reads the output until the program is stopped by job control. False when it
  // ends or the deadline passes first.
  bool wait_for_stop();

  // Reads the output until the terminal's modes satisfy `wanted`.
  bool wait_for_modes(const std::function<bool(const termios&)>& wanted);

  // All the program has written so far, with the terminal's "\r\n" line ends.
  const std::string& output() const { return output_; }

  // The output after the end of the text found by the last wait_for.
  std::string output_after_last_match() const { return output_.substr(mark_); }

  // The contents of tarvo.dat in the program's directory, if it exists.
  std::optional<std::string> results_file() const;

  // The terminal's modes before the program started, and now.
  const termios& modes_before() const { return modes_before_; }
  termios modes_now() const;

  // After wait_for_exit: the modes the program left behind, and the bytes typed
  // that nobody read.
  const termios& modes_after() const { return modes_after_; }
  const std::string& unread_input() const { return unread_input_; }

  // The terminal's open description that the test shares with the program, as
  // a shell shares its own: before the program started, and after it ended.
  const DescriptionState& description_before() const { return description_before_; }
  const DescriptionState& description_after() const { return description_after_; }

 private:
  void start_program(const SessionSetup& setup);
  // Reads what the master side has within `wait`; false once it is closed.
  bool read_output(std::chrono::milliseconds wait);
  void take_final_state();

  testing::TempDir directory_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  pid_t keeper_ = -1;        // the shell-like process of the session's other group
  pid_t group_member_ = -1;  // its child in the program's group
  bool ended_ = false;
  std::optional<Ending> ending_;
  bool master_closed_ = false;
  testing::Deadline deadline_at_;
  std::string output_;
  std::size_t mark_ = 0;
  termios modes_before_{};
  termios modes_after_{};
  std::string unread_input_;
  DescriptionState description_before_;
  DescriptionState description_after_;
};

// The fields of `after` that differ from `before`, one "name: before -> after"
// per field; empty when the modes are equal.
std::string mode_differences(const termios& before, const termios& after);

}  // namespace tarvo::e2e

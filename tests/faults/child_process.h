// SPDX-License-Identifier: MIT
// Runs the real tarvo binary as a child process in a fresh temporary directory,
// with its standard streams and limits set up per case, and talks to it: types
// input, reads the screen, sends signals, and collects how it ended.
//
// Every wait has one generous deadline for the whole case, there only so that a
// hanging program fails the test instead of hanging it: on expiry the child is
// killed and the call reports false. Nothing is asserted about how long anything
// takes. A screen that grows past all bounds counts as a hang too. The program
// gets no core dumps. Built on tests/common/child_process.h, which the
// pseudo-terminal session of tests/e2e shares.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

namespace tarvo::faults {

using testing::DescriptionState;
using testing::ended_by_exit;
using testing::ended_by_signal;
using testing::Ending;
using testing::read_whole_file;
using testing::TempDir;

// What stands behind standard input.
enum class Input {
  pipe,       // a pipe the test writes into; open until end_input()
  dev_null,   // ends at once
  dev_zero,   // endless NUL bytes
  directory,  // open, but every read fails (EISDIR)
  closed,     // descriptor 0 not open at all
};

// What stands behind standard output, the screen.
enum class Screen {
  pipe,         // a pipe the test reads
  closed_pipe,  // a pipe whose reading end is closed before the program starts
  dev_full,     // every write fails with ENOSPC
  dev_null,     // takes every byte and keeps none
  closed,       // descriptor 1 not open at all
};

// What stands behind standard error, where the notice goes.
enum class Notice {
  pipe,
  terminal,  // a pseudo-terminal's slave side, the test reading its master
  closed,
};

struct ChildSetup {
  Input input = Input::pipe;
  Screen screen = Screen::pipe;
  Notice notice = Notice::pipe;
  // RLIMIT_FSIZE for the child. SIGXFSZ keeps its default action there, as for
  // every signal: the program must protect itself.
  std::optional<rlim_t> file_size_limit;
  // RLIMIT_AS for the child, in bytes: memory that runs short (ulimit -v).
  std::optional<rlim_t> address_space_limit;
  // Signals the program finds ignored at start, as under nohup or trap '' INT.
  std::vector<int> ignored_signals;
  // O_NONBLOCK on the descriptions behind standard input and output, as an
  // earlier program may leave them (pipes only).
  bool nonblocking_input = false;
  bool nonblocking_screen = false;
  // The screen pipe's capacity in bytes (F_SETPIPE_SZ), when given.
  std::optional<int> screen_pipe_size;
  // The width of the notice's terminal (Notice::terminal).
  int notice_columns = 80;
  // The command-line arguments after the program's name; none for the
  // interactive program.
  std::vector<std::string> arguments;
};

class Child {
 public:
  Child(const TempDir& dir, const ChildSetup& setup);
  ~Child();  // kills a child that is still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Queues bytes for standard input; they are written as the child reads them.
  void type(std::string_view bytes);
  // Queues `count` copies of `byte`, made as they are written: a long line
  // never sits in this process's memory, which a child's peak would include.
  void type_repeated(char byte, std::size_t count);
  // Closes standard input once everything queued has been written.
  void end_input();

  // Reads the screen until it holds at least `size` bytes or has ended.
  bool read_screen(std::size_t size);

  // Stops reading the screen until the child is asleep, blocked writing to it:
  // a signal sent then arrives in the middle of a screen write.
  bool stall_until_blocked_on_screen();

  // Stops the child, reads what the screen pipe still holds, closes the pipe and
  // lets the child go on: the screen then holds exactly the bytes the child wrote
  // successfully, and its next write fails with EPIPE.
  bool close_screen_after_draining();

  void send(int signal_number);

  // The open description behind the program's standard input when it is a
  // pipe: the test holds it too, as a shell holds its terminal's.
  DescriptionState input_description() const;

  // Waits until the program sleeps in poll(2) with a timeout of `milliseconds`
  // (as it does only while it waits for the rest of a key), reading the screen
  // meanwhile. False when it ends first.
  bool wait_until_polling(int milliseconds);

  // Goes on feeding input and reading the screen until `done` holds. False
  // when the deadline passes first.
  bool wait_until(const std::function<bool()>& done);

  // Goes on feeding input and reading the screen and the notice until the child
  // has ended and both have reached their end.
  std::optional<Ending> finish();

  const std::string& screen() const { return screen_; }
  const std::string& notice() const { return notice_; }

 private:
  template <typename Done>
  bool pump(Done done);
  void pump_once(int timeout_ms);
  void reap();
  void kill_hard();

  pid_t pid_ = -1;
  int input_fd_ = -1;
  int input_read_end_ = -1;  // the program's own standard input, kept open
  int screen_fd_ = -1;
  int notice_fd_ = -1;
  bool reading_screen_ = true;
  struct Typed {
    std::string text;  // bytes to write, or else
    char byte = 0;     // a byte to write `count` times
    std::size_t count = 0;
  };
  std::deque<Typed> pending_input_;
  bool end_input_requested_ = false;
  std::string screen_;
  std::string notice_;
  std::optional<Ending> ending_;
  testing::Deadline deadline_;
};

}  // namespace tarvo::faults

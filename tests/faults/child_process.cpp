// SPDX-License-Identifier: MIT
#include "tests/faults/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace tarvo::faults {
namespace {

constexpr auto case_deadline = std::chrono::seconds(120);
constexpr int poll_slice_ms = 10;
// No case shows anywhere near this much; a run that does has lost its end.
constexpr std::size_t runaway_screen = 64u << 20;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe make_pipe() {
  int fds[2];
  require(::pipe2(fds, O_CLOEXEC) == 0, "pipe2");
  return {fds[0], fds[1]};
}

void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  require(flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0, "fcntl O_NONBLOCK");
}

int open_or_throw(const char* path, int flags) {
  int fd = ::open(path, flags | O_CLOEXEC);
  require(fd >= 0, path);
  return fd;
}

void close_if_open(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The scheduler state letter of a process from /proc/<pid>/stat ('R', 'S', ...).
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= text.size()) return '?';
  return text[name_end + 2];
}

// Whether the process's main thread sleeps in a write (write, or writev for
// lines written from several places at once), or in the poll that waits for
// room on a screen left non-blocking: its state, and the system call
// it is in, from /proc. Its worker threads sleep too, and the main thread
// sleeps while it waits for them, so a sleeping process alone says nothing
// about where.
bool asleep_in_write(pid_t pid) {
  if (process_state(pid) != 'S') return false;
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(syscall >> number)) return true;  // no such file: the state must do
  return number == SYS_write || number == SYS_writev || number == SYS_poll || number == SYS_ppoll;
}

// What the child's descriptors 0, 1 and 2 become: a descriptor to copy there,
// or -1 to leave that number closed.
struct Streams {
  int fds[3] = {-1, -1, -1};
};

// Between fork and exec only async-signal-safe calls.
[[noreturn]] void exec_child(const char* dir, const Streams& streams, const ChildSetup& setup,
                             const testing::Command& command) {
  for (int target = 0; target < 3; ++target) {
    if (streams.fds[target] >= 0) {
      if (::dup2(streams.fds[target], target) < 0) ::_exit(125);
    }
  }
  for (int target = 0; target < 3; ++target) {
    if (streams.fds[target] < 0) ::close(target);
  }
  if (::chdir(dir) != 0) ::_exit(125);
  testing::reset_signals_for_exec(setup.ignored_signals);
  if (setup.file_size_limit) {
    rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
  }
  if (setup.address_space_limit) {
    rlimit limit{*setup.address_space_limit, *setup.address_space_limit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
  }
  if (!testing::forbid_core_dumps()) ::_exit(125);
  ::execv(TARVO_BINARY, command.argv());
  ::_exit(127);
}

}  // namespace

Child::Child(const TempDir& dir, const ChildSetup& setup) : deadline_(case_deadline) {
  // Writing to a child that has gone must give EPIPE here, not kill the test.
  ::signal(SIGPIPE, SIG_IGN);

  Streams streams;
  int child_ends[3] = {-1, -1, -1};  // closed in the parent once forked

  switch (setup.input) {
    case Input::pipe: {
      Pipe p = make_pipe();
      child_ends[0] = p.read_end;
      input_fd_ = p.write_end;
      set_nonblocking(input_fd_);
      if (setup.nonblocking_input) set_nonblocking(p.read_end);
      input_read_end_ = ::fcntl(p.read_end, F_DUPFD_CLOEXEC, 3);
      require(input_read_end_ >= 0, "fcntl F_DUPFD_CLOEXEC");
      break;
    }
    case Input::dev_null:
      child_ends[0] = open_or_throw("/dev/null", O_RDONLY);
      break;
    case Input::dev_zero:
      child_ends[0] = open_or_throw("/dev/zero", O_RDONLY);
      break;
    case Input::directory:
      child_ends[0] = open_or_throw(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
      break;
    case Input::closed:
      break;
  }

  switch (setup.screen) {
    case Screen::pipe:
    case Screen::closed_pipe: {
      Pipe p = make_pipe();
      child_ends[1] = p.write_end;
      screen_fd_ = p.read_end;
      set_nonblocking(screen_fd_);
      if (setup.nonblocking_screen) set_nonblocking(p.write_end);
      if (setup.screen_pipe_size) {
        require(::fcntl(p.write_end, F_SETPIPE_SZ, *setup.screen_pipe_size) >= 0,
                "fcntl F_SETPIPE_SZ");
      }
      if (setup.screen == Screen::closed_pipe) close_if_open(screen_fd_);
      break;
    }
    case Screen::dev_full:
      child_ends[1] = open_or_throw("/dev/full", O_WRONLY);
      break;
    case Screen::dev_null:
      child_ends[1] = open_or_throw("/dev/null", O_WRONLY);
      break;
    case Screen::closed:
      break;
  }

  if (setup.notice == Notice::pipe) {
    Pipe p = make_pipe();
    child_ends[2] = p.write_end;
    notice_fd_ = p.read_end;
    set_nonblocking(notice_fd_);
  } else if (setup.notice == Notice::terminal) {
    // The slave side is closed here once forked, so the master reports the end
    // (EIO) as soon as the program has closed its standard error.
    testing::PseudoTerminal terminal = testing::open_pseudo_terminal(25, setup.notice_columns);
    child_ends[2] = terminal.slave;
    notice_fd_ = terminal.master;
    set_nonblocking(notice_fd_);
  }

  for (int i = 0; i < 3; ++i) streams.fds[i] = child_ends[i];
  std::string dir_path = dir.path();
  std::vector<std::string> words{"tarvo"};
  words.insert(words.end(), setup.arguments.begin(), setup.arguments.end());
  const testing::Command command(std::move(words));

  pid_ = ::fork();
  require(pid_ >= 0, "fork");
  if (pid_ == 0) exec_child(dir_path.c_str(), streams, setup, command);

  for (int& fd : child_ends) close_if_open(fd);
}

Child::~Child() {
  if (!ending_ && pid_ > 0) kill_hard();
  close_if_open(input_fd_);
  close_if_open(input_read_end_);
  close_if_open(screen_fd_);
  close_if_open(notice_fd_);
}

void Child::type(std::string_view bytes) {
  if (!bytes.empty()) pending_input_.push_back({std::string(bytes)});
}

void Child::type_repeated(char byte, std::size_t count) {
  if (count > 0) pending_input_.push_back({{}, byte, count});
}

void Child::end_input() {
  end_input_requested_ = true;
}

void Child::kill_hard() {
  testing::kill_and_reap(pid_);
  ending_ = Ending{};
}

void Child::reap() {
  if (!ending_) ending_ = testing::reap_if_ended(pid_);
}

// One round: writes what input it can, reads what the screen and the notice
// hold, and notices whether the child has ended.
void Child::pump_once(int timeout_ms) {
  if (input_fd_ >= 0 && pending_input_.empty() && end_input_requested_) close_if_open(input_fd_);

  pollfd fds[3];
  nfds_t count = 0;
  int input_slot = -1, screen_slot = -1, notice_slot = -1;
  if (input_fd_ >= 0 && !pending_input_.empty()) {
    input_slot = static_cast<int>(count);
    fds[count++] = {input_fd_, POLLOUT, 0};
  }
  if (screen_fd_ >= 0 && reading_screen_) {
    screen_slot = static_cast<int>(count);
    fds[count++] = {screen_fd_, POLLIN, 0};
  }
  if (notice_fd_ >= 0) {
    notice_slot = static_cast<int>(count);
    fds[count++] = {notice_fd_, POLLIN, 0};
  }
  if (count > 0) {
    ::poll(fds, count, timeout_ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
  }

  if (input_slot >= 0 && fds[input_slot].revents != 0) {
    Typed& next = pending_input_.front();
    char run[65536];
    const char* bytes = next.text.data();
    std::size_t size = next.text.size();
    if (next.count > 0) {
      size = std::min(next.count, sizeof run);
      std::memset(run, next.byte, size);
      bytes = run;
    }
    ssize_t n = ::write(input_fd_, bytes, size);
    if (n > 0) {
      const auto written = static_cast<std::size_t>(n);
      if (next.count > 0) {
        next.count -= written;
      } else {
        next.text.erase(0, written);
      }
      if (next.count == 0 && next.text.empty()) pending_input_.pop_front();
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      // The child no longer reads (it ended, or closed its input).
      pending_input_.clear();
      close_if_open(input_fd_);
    }
  }
  // A look at a time takes what a pipe holds, about: a run that writes as fast
  // as the test reads would otherwise be read to its end in one look, past the
  // point where a test means to stop reading.
  constexpr std::size_t most_per_look = 65536;
  auto drain = [](int& fd, std::string& into) {
    if (!testing::read_available(fd, into, most_per_look)) close_if_open(fd);
  };
  if (screen_slot >= 0 && fds[screen_slot].revents != 0) drain(screen_fd_, screen_);
  if (notice_slot >= 0 && fds[notice_slot].revents != 0) drain(notice_fd_, notice_);
  reap();
}

template <typename Done>
bool Child::pump(Done done) {
  while (!done()) {
    if (deadline_.passed() || screen_.size() > runaway_screen) {
      kill_hard();
      return false;
    }
    pump_once(poll_slice_ms);
  }
  return true;
}

bool Child::read_screen(std::size_t size) {
  return pump([&] { return screen_.size() >= size || screen_fd_ < 0 || ending_; });
}

bool Child::stall_until_blocked_on_screen() {
  reading_screen_ = false;
  int asleep = 0;
  bool ok = pump([&] {
    if (ending_) return true;
    int waiting = 0;
    if (::ioctl(screen_fd_, FIONREAD, &waiting) != 0 || waiting == 0) return false;
    // Seen asleep in a write a few times in a row, the child is there.
    asleep = asleep_in_write(pid_) ? asleep + 1 : 0;
    return asleep >= 3;
  });
  reading_screen_ = true;
  return ok && !ending_;
}

bool Child::close_screen_after_draining() {
  ::kill(pid_, SIGSTOP);
  for (;;) {
    int status = 0;
    pid_t got = ::waitpid(pid_, &status, WUNTRACED | WNOHANG);
    if (got == pid_ && WIFSTOPPED(status)) break;
    if (got == pid_ || deadline_.passed()) {  // it ended before it could be stopped
      kill_hard();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(screen_fd_, chunk, sizeof chunk)) > 0) {
    screen_.append(chunk, static_cast<std::size_t>(n));
  }
  close_if_open(screen_fd_);
  ::kill(pid_, SIGCONT);
  return true;
}

void Child::send(int signal_number) {
  ::kill(pid_, signal_number);
}

DescriptionState Child::input_description() const {
  return {::fcntl(input_read_end_, F_GETFL), ::fcntl(input_read_end_, F_GETOWN)};
}

bool Child::wait_until_polling(int milliseconds) {
  return pump([&] {
           if (ending_) return true;
           // "number fds nfds timeout ..." for a process asleep in a system call.
           std::ifstream file("/proc/" + std::to_string(pid_) + "/syscall");
           long number = -1;
           std::string fds, count, timeout;
           file >> number >> fds >> count >> timeout;
           char expected[32];
           std::snprintf(expected, sizeof expected, "0x%x", static_cast<unsigned>(milliseconds));
           return number == SYS_poll && timeout == expected;
         }) &&
         !ending_;
}

bool Child::wait_until(const std::function<bool()>& done) {
  return pump(done);
}

std::optional<Ending> Child::finish() {
  if (!pump([&] { return ending_ && screen_fd_ < 0 && notice_fd_ < 0; })) return std::nullopt;
  return ending_;
}

}  // namespace tarvo::faults

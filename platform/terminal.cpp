// SPDX-License-Identifier: MIT
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/failure.h"

namespace platform {
namespace {

// Before the day loop these end the run at once; from its start on they end it
// after the current day, so that the results file is closed whole.
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Signals whose default action ends the process and that nothing in a run
// expects. The handler gives the terminal back and dies by the signal. The
// realtime signals join them when the handlers are installed.
constexpr int fatal_signals[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,
    SIGTRAP,   SIGABRT, SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// What the signal handlers need to put the terminal back. There is one standard
// input, so one Terminal at a time owns this. `original` is written before any
// handler is installed; `current` only with the handlers' signals blocked.
struct SavedState {
  int fd = -1;
  bool have_modes = false;
  termios original{};  // the modes found at start, restored on every way out
  termios current{};   // the modes of the present phase, set again after Ctrl-Z
};

SavedState saved;

// The actions found at start, put back when the Terminal goes.
std::array<struct sigaction, NSIG> found_actions{};
std::array<bool, NSIG> changed{};
sigset_t handled;  // every signal with a handler of ours

// Set by SIGIO (input may have arrived) and by a stop signal during the day loop:
// the one thing the loop reads per day while no key is waiting.
volatile std::sig_atomic_t attention = 0;
volatile std::sig_atomic_t pending_stop = 0;
// From the start of the day loop on: stop signals are deferred, and keys left
// unread when the terminal is given back are discarded.
volatile std::sig_atomic_t in_day_loop = 0;
// Counted up by each continue after Ctrl-Z: the line editor then draws its line again.
volatile std::sig_atomic_t resume_count = 0;

// Async-signal-safe, as the handlers use it.
void give_back_terminal() {
  if (!saved.have_modes) return;
  ::tcsetattr(saved.fd, TCSANOW, &saved.original);
  // Key repeat and keys pressed after the stop key would go to the shell.
  if (in_day_loop) ::tcflush(saved.fd, TCIFLUSH);
}

// Ends the program the way the signal asked: its default action, raised again,
// so that the caller sees the signal. Async-signal-safe.
[[noreturn]] void die_by(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  // Only if the default action did not end the process after all.
  ::_exit(signal_exit_base + signal_number);
}

void on_stop_signal(int signal_number) {
  if (in_day_loop) {
    if (pending_stop == 0) pending_stop = signal_number;
    attention = 1;
    return;
  }
  give_back_terminal();
  die_by(signal_number);
}

void on_fatal_signal(int signal_number) {
  give_back_terminal();
  die_by(signal_number);
}

void on_input_signal(int) {
  attention = 1;
}

// Ctrl-Z: give the shell its terminal back as it was, stop, and on `fg` take the
// present phase's modes again. Every handler runs with all signals blocked, so
// nothing else runs between here and the stop.
void on_suspend_signal(int) {
  int saved_errno = errno;
  if (saved.have_modes) ::tcsetattr(saved.fd, TCSANOW, &saved.original);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &default_action, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(SIGTSTP);
  // Running again.
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  if (saved.have_modes) ::tcsetattr(saved.fd, TCSANOW, &saved.current);
  resume_count = resume_count + 1;
  errno = saved_errno;
}

// Every handler the same way: all signals blocked while it runs, interrupted
// calls restarted. A signal ignored at start (nohup, trap '' INT) stays ignored:
// false then, and nothing is installed.
bool install(int signal_number, void (*handler)(int)) {
  struct sigaction found {};
  if (::sigaction(signal_number, nullptr, &found) != 0) return false;
  if ((found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN) return false;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  if (::sigaction(signal_number, &action, nullptr) != 0) return false;
  found_actions[static_cast<std::size_t>(signal_number)] = found;
  changed[static_cast<std::size_t>(signal_number)] = true;
  sigaddset(&handled, signal_number);
  return true;
}

void ignore(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  struct sigaction found {};
  if (::sigaction(signal_number, &action, &found) != 0) return;
  found_actions[static_cast<std::size_t>(signal_number)] = found;
  changed[static_cast<std::size_t>(signal_number)] = true;
}

// The saved modes change only while no handler that reads them can run.
void set_modes(const termios& modes) {
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &handled, &previous);
  saved.current = modes;
  while (::tcsetattr(saved.fd, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Waits until `fd` is readable or `milliseconds` pass (-1: no limit). A failing
// poll counts as readable: reading will report the error.
bool wait_readable(int fd, int milliseconds) {
  pollfd request{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&request, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

bool watchable(int fd, bool is_terminal) {
  if (is_terminal) return true;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  return S_ISFIFO(info.st_mode);
}

bool same_file(int a, int b) {
  struct stat first {
  }, second{};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
         first.st_rdev == second.st_rdev;
}

// A description of the same terminal or pipe as `fd`, but our own: flags set on
// it die with the process, where those on `fd`'s would stay with the shell.
// Non-blocking, so that opening a pipe's reading side never waits for a writer;
// it is never read.
int open_privately(int fd, bool is_terminal) {
  constexpr int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  std::array<char, 32> path{};
  std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", fd);
  int own = ::open(path.data(), flags);
  if (own < 0 && is_terminal) {
    std::array<char, 256> name{};
    if (::ttyname_r(fd, name.data(), name.size()) == 0) own = ::open(name.data(), flags);
  }
  if (own >= 0 && !same_file(own, fd)) {
    ::close(own);
    own = -1;
  }
  return own;
}

bool watch_input = false;  // SIGIO has our handler

}  // namespace

Terminal::Terminal(int fd) : fd_(fd), is_terminal_(::isatty(fd) == 1) {
  saved = SavedState{};
  saved.fd = fd;
  attention = 0;
  pending_stop = 0;
  in_day_loop = 0;
  resume_count = 0;
  changed.fill(false);
  sigemptyset(&handled);
  if (is_terminal_ && ::tcgetattr(fd, &saved.original) == 0) {
    saved.have_modes = true;
    saved.current = saved.original;
  }
  for (int s : stop_signals) install(s, on_stop_signal);
  for (int s : fatal_signals) install(s, on_fatal_signal);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, on_fatal_signal);
  install(SIGTSTP, on_suspend_signal);
  // Ignored at start, SIGIO stays so, and the key test polls instead.
  watch_input = install(SIGIO, on_input_signal);
  // A closed screen is an error to report (EPIPE), and so is a file grown past
  // the size limit: neither may kill the program with the terminal left raw.
  ignore(SIGPIPE);
  ignore(SIGXFSZ);
}

Terminal::~Terminal() {
  if (echo_fd_owned_) ::close(echo_fd_);
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &handled, &previous);
  stop_watching();
  give_back_terminal();
  for (int s = 1; s < NSIG; ++s) {
    auto slot = static_cast<std::size_t>(s);
    if (changed[slot]) ::sigaction(s, &found_actions[slot], nullptr);
    changed[slot] = false;
  }
  // The results file is closed and the terminal is back: the signal that
  // stopped the run may now end the program, as it asked to.
  if (int signal_number = pending_stop; signal_number != 0) die_by(signal_number);
  // A signal that came meanwhile meets the action found at start.
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void Terminal::set_mode(InputMode mode) {
  if (mode == InputMode::run) {
    in_day_loop = 1;
  } else {
    stop_watching();
  }
  editing_ = mode == InputMode::line && saved.have_modes && can_edit();
  line_next_ = line_.size = 0;
  line_input_ended_ = false;
  if (saved.have_modes) {
    termios modes = saved.original;
    switch (mode) {
      case InputMode::key:
        // Single keys as they are typed, unseen. Ctrl-C and Ctrl-Z still signal;
        // Ctrl-S must not freeze the screen while we wait for a key.
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        break;
      case InputMode::line:
        if (editing_) {
          // The line editor takes the keys one by one and echoes them itself.
          // Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals; without IEXTEN and
          // IXON, Ctrl-V, Ctrl-O, Ctrl-S and Ctrl-Q reach it as keys it ignores.
          modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
          modes.c_lflag |= ISIG;
          modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        } else {
          // The terminal's own editing (erase, kill line) and echo do the work.
          modes.c_lflag |= ICANON | ECHO | ISIG;
        }
        break;
      case InputMode::run:
        // Every key, Ctrl-C and Ctrl-Z included, is a key that ends the run;
        // without IEXTEN, Ctrl-V and Ctrl-O are keys too.
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        break;
    }
    if (mode != InputMode::line || editing_) {
      modes.c_cc[VMIN] = 1;
      modes.c_cc[VTIME] = 0;
    }
    set_modes(modes);
  }
  if (mode == InputMode::run) start_watching();
}

Terminal::Fill Terminal::fill() {
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Fill::would_block;
    throw IoFailure{Operation::read_keyboard, errno};
  }
  if (n == 0) {
    ended_ = true;
    return Fill::ended;
  }
  next_ = 0;
  end_ = static_cast<std::size_t>(n);
  return Fill::got_bytes;
}

int Terminal::next_byte() {
  if (editing_) return next_edited_byte();
  while (next_ == end_) {
    if (ended_) return end_of_input;
    switch (fill()) {
      case Fill::got_bytes:
        break;
      case Fill::ended:
        return end_of_input;
      case Fill::would_block:
        // Standard input left non-blocking by an earlier program: wait for it
        // here, rather than change the flags of a description others share.
        wait_readable(fd_, -1);
        break;
    }
  }
  return buffer_[next_++];
}

int Terminal::peek_byte(int milliseconds) {
  if (next_ < end_) return buffer_[next_];
  if (ended_) return end_of_input;
  if (!wait_readable(fd_, milliseconds)) return end_of_input;
  if (fill() != Fill::got_bytes) return end_of_input;
  return buffer_[next_];
}

bool Terminal::readable_now() {
  return wait_readable(fd_, 0);
}

bool Terminal::key_waiting() {
  if (next_ < end_ || ended_) return true;
  if (watching_) {
    if (!attention) return false;
    // Clear before looking, so input that arrives after the look raises it again.
    attention = 0;
  }
  return pending_stop != 0 || readable_now();
}

int Terminal::stop_signal() const {
  return pending_stop;
}

bool Terminal::end_by_signal(int signal_number) {
  auto slot = static_cast<std::size_t>(signal_number);
  struct sigaction at_start {};
  if (changed[slot]) {
    at_start = found_actions[slot];
  } else if (::sigaction(signal_number, nullptr, &at_start) != 0) {
    return false;
  }
  if ((at_start.sa_flags & SA_SIGINFO) == 0 && at_start.sa_handler == SIG_IGN) return false;
  // A stop signal that came first stays the one that ends the run.
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &handled, &previous);
  if (pending_stop == 0) pending_stop = signal_number;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return true;
}

int Terminal::resumes() {
  return resume_count;
}

// A system call per day to look for a key would cost as much as the day's
// astronomy. Instead the kernel sends SIGIO when input arrives on a terminal or
// a pipe, and the loop looks for real only when it did. Regular files and the
// like are always readable, so they need no watching: the first look finds them
// ready. Where no private description can be had (a socket), or SIGIO was
// ignored at start, every test looks for real.
void Terminal::start_watching() {
  if (watching_ || !watch_input || !watchable(fd_, is_terminal_)) return;
  int watch = open_privately(fd_, is_terminal_);
  if (watch < 0) return;
  int flags = ::fcntl(watch, F_GETFL);
  if (flags < 0 || ::fcntl(watch, F_SETOWN, ::getpid()) != 0 ||
      ::fcntl(watch, F_SETFL, flags | O_ASYNC) != 0) {
    ::close(watch);
    return;
  }
  watch_fd_ = watch;
  watching_ = true;
  attention = 1;  // the first test after this makes one real look
}

void Terminal::stop_watching() {
  if (!watching_) return;
  watching_ = false;
  ::close(watch_fd_);
  watch_fd_ = -1;
}

}  // namespace platform

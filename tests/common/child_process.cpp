// SPDX-License-Identifier: MIT
#include "tests/common/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarvo::testing {

std::string describe(const std::optional<Ending>& ending) {
  if (!ending) return "no end before the deadline";
  if (ending->exited) return "exit status " + std::to_string(ending->status);
  return "killed by signal " + std::to_string(ending->signal);
}

::testing::AssertionResult ended_by_exit(const std::optional<Ending>& ending) {
  if (!ending) return ::testing::AssertionFailure() << describe(ending);
  if (!ending->exited) return ::testing::AssertionFailure() << describe(ending);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ended_by_signal(const std::optional<Ending>& ending, int signal_number) {
  if (!ending || ending->exited) return ::testing::AssertionFailure() << describe(ending);
  if (ending->signal != signal_number) {
    return ::testing::AssertionFailure() << describe(ending) << ", not by " << signal_number;
  }
  return ::testing::AssertionSuccess();
}

Ending ending_of(int wait_status) {
  Ending ending;
  ending.exited = WIFEXITED(wait_status);
  ending.status = ending.exited ? WEXITSTATUS(wait_status) : -1;
  ending.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  return ending;
}

std::optional<Ending> reap_if_ended(pid_t pid) {
  int status = 0;
  rusage usage{};
  pid_t got;
  do {
    got = ::wait4(pid, &status, WNOHANG, &usage);
  } while (got < 0 && errno == EINTR);
  if (got != pid) return std::nullopt;
  Ending ending = ending_of(status);
  ending.max_rss_kib = usage.ru_maxrss;
  return ending;
}

void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::kill(pid, SIGCONT);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

Command::Command(std::vector<std::string> words) : words_(std::move(words)) {
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}

void reset_signals_for_exec(const std::vector<int>& ignored) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) ::signal(s, SIG_DFL);
  }
  for (int s : ignored) ::signal(s, SIG_IGN);
}

bool forbid_core_dumps() {
  rlimit no_core{0, 0};
  return ::setrlimit(RLIMIT_CORE, &no_core) == 0;
}

bool read_available(int fd, std::string& into, std::size_t most) {
  char chunk[65536];
  for (std::size_t taken = 0; taken < most;) {
    // Asked first, so that a blocking descriptor never blocks here.
    pollfd request{fd, POLLIN, 0};
    if (::poll(&request, 1, 0) <= 0) return true;
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, static_cast<std::size_t>(n));
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;  // nothing more for now
    return false;  // the end of a pipe; EIO on a terminal nobody holds any more
  }
  return true;
}

PseudoTerminal open_pseudo_terminal(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  PseudoTerminal terminal;
  if (::openpty(&terminal.master, &terminal.slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  for (int fd : {terminal.master, terminal.slave}) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  return terminal;
}

DescriptionState description_state(int fd) {
  return {::fcntl(fd, F_GETFL), ::fcntl(fd, F_GETOWN)};
}

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace tarvo::testing

// SPDX-License-Identifier: MIT
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvo::e2e {
namespace {

using std::chrono::milliseconds;

// Exit statuses of the child before it becomes the program, so that a harness
// failure is not taken for one of the program's own statuses.
constexpr int setup_failed = 125;
constexpr int exec_failed = 127;

// The helper that keeps the program's process group from being orphaned. It runs
// in a process of its own group (like a shell), whose child joins the program's
// group and then only waits. Both die with their parent, and both report their
// ids to the test, which reaps them. Only system calls here: this runs between
// fork and exec.
[[noreturn]] void run_group_keeper(pid_t program, int ready, int report) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != program) ::_exit(0);
  int null = ::open("/dev/null", O_RDWR);
  if (null < 0) ::_exit(0);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  if (null > 2) ::close(null);
  if (::setpgid(0, 0) != 0) ::_exit(0);
  pid_t keeper = ::getpid();
  pid_t member = ::fork();
  if (member == 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != keeper) ::_exit(0);
    // The terminal's signals reach the whole group; they are meant for the program.
    for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP}) ::signal(s, SIG_IGN);
    if (::setpgid(0, program) != 0) ::_exit(0);
    std::array<pid_t, 2> ids{keeper, ::getpid()};
    if (::write(report, ids.data(), sizeof ids) != static_cast<ssize_t>(sizeof ids)) ::_exit(0);
    ::close(report);
    char byte = 'r';
    if (::write(ready, &byte, 1) != 1) ::_exit(0);
    ::close(ready);
    for (;;) ::pause();
  }
  ::close(report);
  ::close(ready);
  for (;;) ::pause();
}

[[noreturn]] void become_program(const std::string& directory, int master, int slave, int report,
                                 char* const* arguments, char* const* environment) {
  ::close(master);
  if (::login_tty(slave) != 0) ::_exit(setup_failed);
  if (!testing::forbid_core_dumps()) ::_exit(setup_failed);
  if (::chdir(directory.c_str()) != 0) ::_exit(setup_failed);
  std::array<int, 2> ready{};
  if (::pipe(ready.data()) != 0) ::_exit(setup_failed);
  pid_t program = ::getpid();
  pid_t keeper = ::fork();
  if (keeper < 0) ::_exit(setup_failed);
  if (keeper == 0) {
    ::close(ready[0]);
    run_group_keeper(program, ready[1], report);
  }
  ::close(report);
  ::close(ready[1]);
  char byte = 0;
  ssize_t n;
  do {
    n = ::read(ready[0], &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) ::_exit(setup_failed);
  ::close(ready[0]);
  ::execve(arguments[0], arguments, environment);
  ::_exit(exec_failed);
}

// Whether the process has ended, without reaping it.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

void add_difference(std::ostringstream& out, const char* name, unsigned long before,
                    unsigned long after) {
  if (before == after) return;
  out << name << ": 0x" << std::hex << before << " -> 0x" << after << std::dec << "\n";
}

}  // namespace

PtySession::PtySession(const SessionSetup& setup) : deadline_at_(deadline) {
  const testing::PseudoTerminal terminal = testing::open_pseudo_terminal(25, 80);
  master_ = terminal.master;
  slave_ = terminal.slave;
  // The test's own side: a long typing never blocks it (see send).
  if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
    throw std::runtime_error("fcntl O_NONBLOCK failed");
  }
  if (::tcgetattr(slave_, &modes_before_) != 0) throw std::runtime_error("tcgetattr failed");
  if (setup.nonblocking && ::fcntl(slave_, F_SETFL, ::fcntl(slave_, F_GETFL) | O_NONBLOCK) != 0) {
    throw std::runtime_error("fcntl O_NONBLOCK failed");
  }
  description_before_ = description_state(slave_);
  start_program(setup);
}

void PtySession::start_program(const SessionSetup& setup) {
  // The environment is made before the fork: only system calls after it.
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("TERM=")) variables.emplace_back(*variable);
  }
  if (setup.term) variables.push_back("TERM=" + *setup.term);
  variables.push_back(std::string("TARVO=") + TARVO_BINARY);
  const testing::Command environment(std::move(variables));
  std::vector<std::string> words = {TARVO_BINARY};
  if (setup.shell_command) words = {"/bin/bash", "-c", *setup.shell_command};
  const testing::Command arguments(std::move(words));

  // The group keepers outlive the program by a moment; they come to this process
  // then, rather than to init, so that each session reaps all it started.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) throw std::runtime_error("prctl failed");
  std::array<int, 2> report{};
  if (::pipe2(report.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(report[0]);
    become_program(directory_.path(), master_, slave_, report[1], arguments.argv(),
                   environment.argv());
  }
  ::close(report[1]);
  std::array<pid_t, 2> ids{};
  std::size_t got = 0;
  while (got < sizeof ids && !deadline_at_.passed()) {
    pollfd request{report[0], POLLIN, 0};
    if (::poll(&request, 1, 100) <= 0) continue;
    ssize_t n = ::read(report[0], reinterpret_cast<char*>(ids.data()) + got, sizeof ids - got);
    if (n <= 0) break;  // the child failed before the keepers were ready
    got += static_cast<std::size_t>(n);
  }
  ::close(report[0]);
  if (got == sizeof ids) {
    keeper_ = ids[0];
    group_member_ = ids[1];
  }
}

PtySession::~PtySession() {
  if (!ended_ && pid_ > 0) testing::kill_and_reap(pid_);
  // The program has ended, so the keeper is dying and then its child; both are
  // this process's children by then.
  for (pid_t helper : {keeper_, group_member_}) {
    if (helper <= 0) continue;
    int status = 0;
    while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PtySession::read_output(milliseconds wait) {
  if (master_closed_) return false;
  pollfd request{master_, POLLIN, 0};
  int ready = ::poll(&request, 1, static_cast<int>(wait.count()));
  if (ready <= 0) return true;
  if (testing::read_available(master_, output_)) return true;
  master_closed_ = true;  // EIO: every slave descriptor is closed
  return false;
}

bool PtySession::wait_for(std::string_view text) {
  for (;;) {
    std::size_t found = output_.find(text, mark_);
    if (found != std::string::npos) {
      mark_ = found + text.size();
      return true;
    }
    if (deadline_at_.passed() || !read_output(milliseconds{100})) return false;
  }
}

void PtySession::read_slowly(int bytes_per_second, milliseconds duration) {
  constexpr milliseconds period{5};
  const auto budget = static_cast<std::size_t>(bytes_per_second) * 5 / 1000;
  std::array<char, 65536> chunk;
  auto next = std::chrono::steady_clock::now();
  const auto end = next + duration;
  while (!master_closed_ && next < end) {
    std::this_thread::sleep_until(next);
    next += period;
    pollfd request{master_, POLLIN, 0};
    if (::poll(&request, 1, 0) <= 0) continue;
    ssize_t n = ::read(master_, chunk.data(), std::min(budget, chunk.size()));
    if (n > 0) output_.append(chunk.data(), static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) master_closed_ = true;
  }
}

void PtySession::send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The terminal's input queue is full until the program reads it. Its
      // output is read meanwhile, so that neither side waits for the other; a
      // program that has ended, or hangs, reads no more, and the rest is dropped.
      if (has_ended(pid_) || deadline_at_.passed() || !read_output(milliseconds{10})) return;
      continue;
    }
    if (n < 0) throw std::runtime_error("writing to the terminal failed");
    done += static_cast<std::size_t>(n);
  }
}

void PtySession::signal(int signal_number) {
  if (::kill(pid_, signal_number) != 0) throw std::runtime_error("kill failed");
}

void PtySession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) throw std::runtime_error("TIOCSWINSZ failed");
}

void PtySession::write_as_shell(std::string_view text) {
  if (slave_ < 0 ||
      ::write(slave_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("writing on the terminal failed");
  }
}

std::string PtySession::wait_for_exit() {
  while (!(ending_ = testing::reap_if_ended(pid_))) {
    if (deadline_at_.passed()) return testing::describe(ending_);
    read_output(milliseconds{20});
  }
  ended_ = true;
  take_final_state();
  return testing::describe(ending_);
}

// The program has ended. Reads its terminal's modes, then takes what it left
// unread: with canonical input off every queued byte counts, not only whole lines.
// Then closes the slave side, so that the master side reads the rest of the
// output and then reports the end.
void PtySession::take_final_state() {
  description_after_ = description_state(slave_);
  ::tcgetattr(slave_, &modes_after_);
  termios raw = modes_after_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &raw);
  int waiting = 0;
  if (::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting > 0) {
    std::string bytes(static_cast<std::size_t>(waiting), '\0');
    ssize_t n = ::read(slave_, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    unread_input_ = bytes;
  }
  ::close(slave_);
  slave_ = -1;
  while (!deadline_at_.passed() && read_output(milliseconds{100})) {
  }
}

bool PtySession::wait_for_stop() {
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (done == pid_) {
      if (WIFSTOPPED(status)) return true;
      ended_ = true;
      ending_ = testing::ending_of(status);
      take_final_state();
      return false;
    }
    if (deadline_at_.passed()) return false;
    read_output(milliseconds{20});
  }
}

bool PtySession::wait_for_modes(const std::function<bool(const termios&)>& wanted) {
  for (;;) {
    if (wanted(modes_now())) return true;
    if (deadline_at_.passed()) return false;
    read_output(milliseconds{20});
  }
}

termios PtySession::modes_now() const {
  termios modes{};
  if (slave_ >= 0) ::tcgetattr(slave_, &modes);
  return modes;
}

std::optional<std::string> PtySession::results_file() const {
  std::ifstream file(directory_ / "tarvo.dat", std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string mode_differences(const termios& before, const termios& after) {
  std::ostringstream out;
  add_difference(out, "c_iflag", before.c_iflag, after.c_iflag);
  add_difference(out, "c_oflag", before.c_oflag, after.c_oflag);
  add_difference(out, "c_cflag", before.c_cflag, after.c_cflag);
  add_difference(out, "c_lflag", before.c_lflag, after.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    std::string name = "c_cc[" + std::to_string(i) + "]";
    add_difference(out, name.c_str(), before.c_cc[i], after.c_cc[i]);
  }
  return out.str();
}

}  // namespace tarvo::e2e

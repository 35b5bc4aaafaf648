// SPDX-License-Identifier: MIT
// The Terminal's side of the line editor: the typed bytes it reads, the waiting
// that a continue after Ctrl-Z cuts short, the width of the screen, and the echo.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/failure.h"
#include "platform/output.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

constexpr int unknown_width = 80;

// Where the echo goes: the terminal the keys come from. Standard input is
// normally open for reading and writing; when it is not, the same terminal is
// opened again for writing, privately.
int open_echo(int fd, bool& owned) {
  owned = false;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_ACCMODE) != O_RDONLY) return fd;
  std::array<char, 256> name{};
  if (::ttyname_r(fd, name.data(), name.size()) != 0) return -1;
  int echo = ::open(name.data(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  owned = echo >= 0;
  return echo;
}

}  // namespace

// A terminal whose description lacks the motions the editor draws with, or
// that has none at all (TERM unset, dumb, or too new for the terminfo here), is
// still edited on, plainly: appended to and erased from its end, with no escape
// sequence sent. Its own line editing would put an arrow key's bytes into the
// entry.
bool Terminal::can_edit() {
  if (editor_state_ == EditorState::not_looked_for) {
    editor_state_ = EditorState::unavailable;
    if (!find_editor_sequences(fd_, sequences_)) sequences_ = EditorSequences{};
    echo_fd_ = open_echo(fd_, echo_fd_owned_);
    if (echo_fd_ >= 0) editor_state_ = EditorState::ready;
  }
  return editor_state_ == EditorState::ready;
}

void Terminal::prompt_shown(std::string_view prompt) {
  prompt_size_ = std::min(prompt.size(), prompt_.size());
  std::memcpy(prompt_.data(), prompt.data(), prompt_size_);
}

// Hands out the edited line byte by byte, its line end included, and edits the
// next line when it is used up. Lines after the first one of an entry (after an
// empty line) stand on rows of their own, without the prompt.
int Terminal::next_edited_byte() {
  if (line_next_ == line_.size) {
    if (line_input_ended_) return end_of_input;
    line_next_ = 0;
    std::string_view prompt(prompt_.data(), prompt_size_);
    prompt_size_ = 0;
    if (edit_line(*this, sequences_, prompt, line_) == LineEnd::enter) {
      line_.text[line_.size++] = '\n';
    } else {
      line_input_ended_ = true;
      if (line_.size == 0) return end_of_input;
    }
  }
  return static_cast<unsigned char>(line_.text[line_next_++]);
}

// Waits in ppoll with SIGTSTP let through only there: a stop before the wait
// shows in the count compared first, a stop during it ends the wait.
int Terminal::wait_byte(int resumes_seen) {
  if (next_ < end_) return buffer_[next_++];
  if (ended_) return end_of_input;
  sigset_t stop, outside;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &stop, &outside);
  int ready = 0;
  if (resumes() == resumes_seen) {
    sigset_t during = outside;
    sigdelset(&during, SIGTSTP);
    pollfd request{fd_, POLLIN, 0};
    ready = ::ppoll(&request, 1, nullptr, &during);
  }
  bool interrupted = ready == 0 || (ready < 0 && errno == EINTR);
  ::sigprocmask(SIG_SETMASK, &outside, nullptr);
  // Any other failure of the wait is left for the read to report.
  if (interrupted) return wait_interrupted;
  switch (fill()) {
    case Fill::got_bytes:
      return buffer_[next_++];
    case Fill::ended:
      return end_of_input;
    case Fill::would_block:
      break;  // left non-blocking by another program: wait again
  }
  return wait_interrupted;
}

bool Terminal::byte_ready() {
  return next_ < end_ || ended_ || readable_now();
}

int Terminal::columns() {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return unknown_width;
  return size.ws_col;
}

int Terminal::rows() {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

void Terminal::draw(std::string_view bytes) {
  std::size_t written = 0;
  int error = write_fully(echo_fd_, bytes.data(), bytes.size(), &written);
  if (error != 0) throw IoFailure{Operation::write_screen, error};
}

}  // namespace platform

// SPDX-License-Identifier: MIT
#include "platform/output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/failure.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

constexpr int first_free_descriptor = 3;

// A write that stored only `size` bytes of the buffer may have left part of a
// line: the file is cut back to the end of the last whole one it holds. Only a
// regular file can be; on anything else the failure stands as it is.
void cut_back_to_whole_lines(ResultsFile& file, std::size_t size) {
  const char* data = file.buffer.data.data();
  const char* last_line_end =
      std::find(std::make_reverse_iterator(data + size), std::make_reverse_iterator(data), '\n')
          .base();
  file.stored += static_cast<std::size_t>(last_line_end - data);
  // A file that cannot be cut keeps the part of a line; the write's own
  // failure is what the run reports either way.
  if (file.is_regular && ::ftruncate(file.fd, static_cast<off_t>(file.stored)) != 0) return;
}

// How much of the `size` bytes at `data`, whole lines, goes in one write to a
// pipe: the lines that fit in PIPE_BUF bytes, or the first line alone when it
// is longer.
std::size_t pipe_piece(const char* data, std::size_t size) {
  if (size <= PIPE_BUF) return size;
  const char* fits = data + PIPE_BUF;
  const char* line_end =
      std::find(std::make_reverse_iterator(fits), std::make_reverse_iterator(data), '\n').base();
  if (line_end == data) {
    const char* end = data + size;
    line_end = std::find(fits, end, '\n');
    if (line_end != end) ++line_end;
  }
  return static_cast<std::size_t>(line_end - data);
}

// A regular file gets one write(2) of the whole buffer: a write that stores
// fewer bytes than it was given is a failure of its own (a full disk, a file
// size limit), not something to retry. A FIFO takes what its reader reads, so
// its partial writes are completed; but a write of PIPE_BUF bytes or fewer it
// takes whole or not at all, even when a signal ends the program in the middle
// (SIGKILL among them). So it gets pieces of whole lines that size, and its
// reader never holds part of a line that nobody completes.
void write_results(ResultsFile& file, std::size_t size) {
  const char* data = file.buffer.data.data();
  if (!file.is_regular) {
    for (std::size_t done = 0; done < size;) {
      std::size_t piece = size - done;
      if (file.is_pipe) piece = pipe_piece(data + done, piece);
      std::size_t written = 0;
      int error = write_fully(file.fd, data + done, piece, &written);
      file.stored += written;
      done += written;
      if (error != 0) throw IoFailure{Operation::write_results_file, error};
    }
    return;
  }
  ssize_t stored;
  do {
    stored = ::write(file.fd, data, size);
  } while (stored < 0 && errno == EINTR);
  if (stored < 0) {
    int error = errno;
    cut_back_to_whole_lines(file, 0);
    throw IoFailure{Operation::write_results_file, error};
  }
  if (static_cast<std::size_t>(stored) != size) {
    cut_back_to_whole_lines(file, static_cast<std::size_t>(stored));
    throw IoFailure{Operation::write_results_file, short_write_status};
  }
  file.stored += size;
}

// The bytes of the file buffer that hold the file lines of the days whose
// screen lines lie whole within the first `written` bytes of the screen buffer.
std::size_t shown_part(const Screen& screen, std::size_t written) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < screen.mark_count && screen.marks[i].screen_end <= written; ++i) {
    keep = screen.marks[i].file_end;
  }
  return keep;
}

double seconds_now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// After `written` bytes went to the terminal: once the window is long enough,
// the piece for the pace the terminal kept over it, and a new window.
void next_piece(Screen& screen, std::size_t written) {
  screen.window_bytes += written;
  double now = seconds_now();
  double elapsed = now - screen.window_start;
  if (elapsed < terminal_pace_window) return;
  double piece = static_cast<double>(screen.window_bytes) / elapsed * terminal_piece_seconds;
  screen.flush_at = static_cast<std::size_t>(std::clamp(
      piece, static_cast<double>(terminal_piece_least), static_cast<double>(output_buffer_size)));
  screen.window_start = now;
  screen.window_bytes = 0;
}

// ext4 takes a file truncated to nothing for one being replaced, and the close
// that follows writes out everything written since (its auto_da_alloc guard):
// 62 ms by strace at the end of a run of five million days, twice the run's
// wall time, where a fresh file closes in microseconds. The guard is kept by the inode until any of its descriptions
// is released, so a second one, opened and closed while the file is still
// empty, spends it at no cost. The file stays emptied and locked as before.
void forget_truncation(int fd) {
  char own[32];
  std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
  int second = ::open(own, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (second >= 0) ::close(second);
}

}  // namespace

int write_fully(int fd, const char* text, std::size_t size, std::size_t* written) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, text + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Left non-blocking by an earlier program: wait for room rather than
        // change the flags of a description others share.
        pollfd request{fd, POLLOUT, 0};
        while (::poll(&request, 1, -1) < 0 && errno == EINTR) {
        }
        continue;
      }
      *written = done;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  *written = done;
  return 0;
}

void open_screen(Screen& screen, int fd) {
  screen.fd = fd;
  screen.is_terminal = ::isatty(fd) == 1;
  screen.clear_size = 0;
  screen.buffer.size = 0;
  screen.mark_count = 0;
  screen.flush_at = screen.is_terminal ? terminal_piece_least : output_buffer_size;
  screen.window_start = seconds_now();
  screen.window_bytes = 0;
  if (!screen.is_terminal) return;
  screen.clear_size = terminal_clear_sequence(fd, screen.clear.data(), screen.clear.size());
  if (screen.clear_size == 0) {
    screen.clear[0] = '\n';
    screen.clear_size = 1;
  }
}

void create_results_file(ResultsFile& file, const char* path) {
  // Not emptied on opening: a run that holds the file must find it untouched.
  // Non-blocking, so that a FIFO without a reader fails (ENXIO) instead of
  // waiting for one before anything is shown.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) throw IoFailure{Operation::create_results_file, errno};
  if (fd < first_free_descriptor) {
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, first_free_descriptor);
    int saved_errno = errno;
    ::close(fd);
    if (moved < 0) throw IoFailure{Operation::create_results_file, saved_errno};
    fd = moved;
  }
  auto fail = [fd](Operation operation, int error) {
    ::close(fd);
    throw IoFailure{operation, error};
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail(Operation::create_results_file, errno);
  file.is_regular = S_ISREG(info.st_mode);
  file.is_pipe = S_ISFIFO(info.st_mode);
  // The lock belongs to this open description and goes with it, however the
  // run ends. Only a regular file holds lines that a second run could empty or
  // tear; a device, a FIFO or a socket is shared by everyone on the machine, and
  // a lock on it (/dev/null) would turn away every other run that writes there.
  // A file system that cannot lock at all is written unlocked.
  if (file.is_regular && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    fail(Operation::lock_results_file, EWOULDBLOCK);
  }
  // An empty file is left alone: on ext4 truncating a file to nothing, even one
  // already empty, makes its close write out everything written since (the file
  // system's guard for files replaced by truncation), which for a fresh file
  // cost a two-second run a fifth of a second at its end.
  if (file.is_regular && info.st_size != 0) {
    if (::ftruncate(fd, 0) != 0) fail(Operation::create_results_file, errno);
    forget_truncation(fd);
  }
  // Our own description: from here on writes wait, as on any file.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    fail(Operation::create_results_file, errno);
  }
  file.fd = fd;
  file.stored = 0;
  file.buffer.size = 0;
}

bool is_same_file(const char* path, int fd) {
  struct stat named {
  }, open{}, null_device{};
  if (::stat(path, &named) != 0 || ::fstat(fd, &open) != 0) return false;
  if (named.st_dev != open.st_dev || named.st_ino != open.st_ino) return false;
  // Written twice, the null device still loses nothing.
  bool is_null = S_ISCHR(named.st_mode) && ::stat("/dev/null", &null_device) == 0 &&
                 null_device.st_rdev == named.st_rdev;
  return !is_null;
}

void release_results_file(ResultsFile& file) {
  if (file.fd < 0) return;
  ::close(file.fd);
  file.fd = -1;
  file.buffer.size = 0;
}

void flush_output(Screen& screen, ResultsFile& file) {
  std::size_t written = 0;
  int error = write_fully(screen.fd, screen.buffer.data.data(), screen.buffer.size, &written);
  if (screen.is_terminal && error == 0) next_piece(screen, written);
  if (error != 0) {
    std::size_t keep = shown_part(screen, written);
    screen.buffer.size = 0;
    screen.mark_count = 0;
    file.buffer.size = 0;
    // The screen's failure is the one to report; the file still gets its lines.
    if (keep > 0 && file.fd >= 0) {
      try {
        write_results(file, keep);
      } catch (const IoFailure&) {
      }
    }
    throw IoFailure{Operation::write_screen, error};
  }
  screen.buffer.size = 0;
  screen.mark_count = 0;
  if (file.buffer.size > 0) {
    std::size_t size = file.buffer.size;
    file.buffer.size = 0;
    if (file.fd >= 0) write_results(file, size);
  }
}

void flush_screen_quietly(Screen& screen) {
  std::size_t written = 0;
  (void)write_fully(screen.fd, screen.buffer.data.data(), screen.buffer.size, &written);
  screen.buffer.size = 0;
  screen.mark_count = 0;
}

void write_screen(Screen& screen, ResultsFile& file, std::string_view text) {
  while (!text.empty()) {
    if (screen.buffer.room() == 0) flush_output(screen, file);
    std::size_t part = std::min(text.size(), screen.buffer.room());
    std::memcpy(screen.buffer.end(), text.data(), part);
    screen.buffer.size += part;
    text.remove_prefix(part);
  }
}

void clear_screen(Screen& screen, ResultsFile& file) {
  write_screen(screen, file, {screen.clear.data(), screen.clear_size});
}

void close_results_file(Screen& screen, ResultsFile& file) {
  flush_output(screen, file);
  if (file.fd < 0) return;
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    throw IoFailure{Operation::close_results_file, errno};
  }
}

}  // namespace platform

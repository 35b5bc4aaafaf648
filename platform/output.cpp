#include "platform/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace platform {
namespace {

constexpr std::string_view clear_sequence = "\x1b[H\x1b[2J";
constexpr int first_free_descriptor = 3;

// One write(2) of the whole buffer, as the file is a regular file: a write that
// stores fewer bytes than it was given is a failure of its own (a full disk, a
// file size limit), not something to retry.
void write_results(ResultsFile& file, std::size_t size) {
  ssize_t stored;
  do {
    stored = ::write(file.fd, file.buffer.data.data(), size);
  } while (stored < 0 && errno == EINTR);
  if (stored < 0) throw IoFailure{Operation::write_results_file, errno};
  if (static_cast<std::size_t>(stored) != size) {
    throw IoFailure{Operation::write_results_file, short_write_status};
  }
}

// The file buffer holds the file lines of the days whose screen lines are the
// last lines of the screen buffer. Drops the lines of the `unshown` days at its
// end, so that what is left is exactly what the screen showed.
std::size_t shown_part(const OutputBuffer& file_buffer, std::size_t unshown) {
  std::size_t cut = file_buffer.size;
  std::size_t line_ends = 0;
  while (cut > 0) {
    if (file_buffer.data[cut - 1] == '\n') {
      if (line_ends == unshown) break;
      ++line_ends;
    }
    --cut;
  }
  return cut;
}

}  // namespace

int write_fully(int fd, const char* text, std::size_t size, std::size_t* written) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, text + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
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
  screen.buffer.size = 0;
}

void create_results_file(ResultsFile& file, const char* path) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw IoFailure{Operation::create_results_file, errno};
  if (fd < first_free_descriptor) {
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, first_free_descriptor);
    int saved_errno = errno;
    ::close(fd);
    if (moved < 0) throw IoFailure{Operation::create_results_file, saved_errno};
    fd = moved;
  }
  file.fd = fd;
  file.buffer.size = 0;
}

void flush_output(Screen& screen, ResultsFile& file) {
  std::size_t written = 0;
  int error = write_fully(screen.fd, screen.buffer.data.data(), screen.buffer.size, &written);
  if (error != 0) {
    char* unwritten = screen.buffer.data.data() + written;
    std::size_t unshown = static_cast<std::size_t>(
        std::count(unwritten, screen.buffer.data.data() + screen.buffer.size, '\n'));
    screen.buffer.size = 0;
    std::size_t keep = shown_part(file.buffer, unshown);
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
  if (file.buffer.size > 0) {
    std::size_t size = file.buffer.size;
    file.buffer.size = 0;
    write_results(file, size);
  }
}

void flush_screen_quietly(Screen& screen) {
  std::size_t written = 0;
  (void)write_fully(screen.fd, screen.buffer.data.data(), screen.buffer.size, &written);
  screen.buffer.size = 0;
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
  if (screen.is_terminal) write_screen(screen, file, clear_sequence);
}

void close_results_file(Screen& screen, ResultsFile& file) {
  flush_output(screen, file);
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    throw IoFailure{Operation::close_results_file, errno};
  }
}

}  // namespace platform

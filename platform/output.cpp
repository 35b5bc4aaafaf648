// SPDX-License-Identifier: MIT
#include "platform/output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <string.h>  // memrchr
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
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

// What a buffer holds, its own bytes and then its pieces, as the parts of
// one writev: the first `limit` bytes of it.
struct Stream {
  std::array<iovec, max_outside_pieces + 1> parts;
  std::size_t count = 0;
  std::size_t size = 0;  // bytes in all the parts
};

Stream stream_of(OutputBuffer& buffer, std::size_t limit) {
  Stream stream;
  auto add = [&stream, &limit](void* base, std::size_t length) {
    length = std::min(length, limit - stream.size);
    if (length == 0) return;
    stream.parts[stream.count++] = {base, length};
    stream.size += length;
  };
  add(buffer.data.data(), buffer.size);
  for (std::size_t i = 0; i < buffer.piece_count; ++i) {
    add(buffer.pieces[i].iov_base, buffer.pieces[i].iov_len);
  }
  return stream;
}

Stream stream_of(OutputBuffer& buffer) {
  return stream_of(buffer, buffer.pending());
}

void empty(OutputBuffer& buffer) {
  buffer.size = 0;
  buffer.outside = 0;
  buffer.piece_count = 0;
}

// Where the last line of the first `size` bytes of the stream ends: the
// bytes up to its last line end.
std::size_t whole_lines(const Stream& stream, std::size_t size) {
  std::size_t start = stream.size;
  for (std::size_t i = stream.count; i-- > 0;) {
    start -= stream.parts[i].iov_len;
    if (start >= size) continue;
    const auto* part = static_cast<const char*>(stream.parts[i].iov_base);
    const std::size_t length = std::min(stream.parts[i].iov_len, size - start);
    const auto* line_end = static_cast<const char*>(::memrchr(part, '\n', length));
    if (line_end != nullptr) return start + static_cast<std::size_t>(line_end - part) + 1;
  }
  return 0;
}

// Where the first line of the stream ends (the bytes up to and with its line
// end), or the whole stream when it has none.
std::size_t first_line(const Stream& stream) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < stream.count; ++i) {
    const auto* part = static_cast<const char*>(stream.parts[i].iov_base);
    const auto* line_end =
        static_cast<const char*>(std::memchr(part, '\n', stream.parts[i].iov_len));
    if (line_end != nullptr) return start + static_cast<std::size_t>(line_end - part) + 1;
    start += stream.parts[i].iov_len;
  }
  return stream.size;
}

// The `size` bytes of the stream from its byte `from` on, as a stream.
Stream part_of(const Stream& stream, std::size_t from, std::size_t size) {
  Stream part;
  std::size_t start = 0;
  for (std::size_t i = 0; i < stream.count && part.size < size; ++i) {
    const std::size_t length = stream.parts[i].iov_len;
    if (start + length > from) {
      const std::size_t skip = from > start ? from - start : 0;
      const std::size_t take = std::min(length - skip, size - part.size);
      part.parts[part.count++] = {static_cast<char*>(stream.parts[i].iov_base) + skip, take};
      part.size += take;
    }
    start += length;
  }
  return part;
}

// A write that stored only `size` bytes of the stream may have left part of
// a line: the file is cut back to the end of the last whole one it holds.
// Only a regular file can be; on anything else the failure stands as it is.
void cut_back_to_whole_lines(ResultsFile& file, const Stream& stream, std::size_t size) {
  file.stored += whole_lines(stream, size);
  // A file that cannot be cut keeps the part of a line; the write's own
  // failure is what the run reports either way.
  if (file.is_regular && ::ftruncate(file.fd, static_cast<off_t>(file.stored)) != 0) return;
}

// Writes every byte of the parts to `fd`, as write_fully does one run of bytes.
int writev_fully(int fd, Stream& stream, std::size_t* written) {
  std::size_t done = 0;
  std::size_t first = 0;
  while (first < stream.count) {
    const int count = static_cast<int>(std::min<std::size_t>(stream.count - first, IOV_MAX));
    ssize_t n = count == 1 ? ::write(fd, stream.parts[first].iov_base, stream.parts[first].iov_len)
                           : ::writev(fd, &stream.parts[first], count);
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
    // Past the parts written whole, into the one written in part.
    auto left = static_cast<std::size_t>(n);
    while (first < stream.count && left >= stream.parts[first].iov_len) {
      left -= stream.parts[first].iov_len;
      ++first;
    }
    if (left > 0) {
      stream.parts[first].iov_base = static_cast<char*>(stream.parts[first].iov_base) + left;
      stream.parts[first].iov_len -= left;
    }
  }
  *written = done;
  return 0;
}

// How much of the stream, whole lines, goes in one write to a pipe: the lines
// that fit in PIPE_BUF bytes, or the first line alone when it is longer.
std::size_t pipe_piece(const Stream& stream) {
  if (stream.size <= PIPE_BUF) return stream.size;
  if (std::size_t fits = whole_lines(stream, PIPE_BUF); fits > 0) return fits;
  return first_line(stream);
}

// The file systems whose writes into blocks taken beforehand cost less than
// writes that take their blocks as they go: ext4 and XFS, where the writes of
// a run into room taken 16 MiB at a time spend a third less in the kernel
// (their delayed allocation reserves every page written otherwise). On tmpfs
// the room is memory cleared in advance, and the writes are slower for it.
constexpr long ext4_magic = 0xEF53;
constexpr long xfs_magic = 0x58465342;
constexpr std::size_t reserve_step = std::size_t{16} << 20;

bool reserving_pays(int fd) {
  struct statfs system {};
  if (::fstatfs(fd, &system) != 0) return false;
  return system.f_type == ext4_magic || system.f_type == xfs_magic;
}

// Takes the disk's room for the next `size` bytes of the file ahead of their
// write, a step at a time, without changing the file's size: its blocks are
// allocated, unwritten, past its end. Where that cannot be done (a full disk,
// a file system without it) the writes take their room as they go, as they
// would anyway, and nothing more is tried.
void reserve_ahead(ResultsFile& file, std::size_t size) {
  if (!file.reserves || file.stored + size <= file.reserved) return;
  const std::size_t from = std::max(file.reserved, file.stored);
  const std::size_t length = std::max(reserve_step, file.stored + size - from);
  if (::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(length)) != 0) {
    file.reserves = false;
    return;
  }
  file.reserved = from + length;
}

// Gives back the room taken past the file's end: cutting a file at its own
// size frees the blocks beyond it. A file killed before this keeps them,
// unseen, until it is emptied or removed; its size and bytes are right either
// way.
void give_back_reserve(ResultsFile& file) {
  if (file.reserved <= file.stored) return;
  file.reserved = 0;
  // A file that cannot be cut keeps the room; its size and bytes are right.
  if (::ftruncate(file.fd, static_cast<off_t>(file.stored)) != 0) return;
}

// A regular file gets one writev(2) of the whole stream: a write that stores
// fewer bytes than it was given is a failure of its own (a full disk, a file
// size limit), not something to retry. A FIFO takes what its reader reads, so
// its partial writes are completed; but a write of PIPE_BUF bytes or fewer it
// takes whole or not at all, even when a signal ends the program in the middle
// (SIGKILL among them). So it gets pieces of whole lines that size, and its
// reader never holds part of a line that nobody completes.
void write_results(ResultsFile& file, Stream stream) {
  if (!file.is_regular) {
    for (std::size_t done = 0; done < stream.size;) {
      Stream rest = part_of(stream, done, stream.size - done);
      Stream piece = part_of(rest, 0, file.is_pipe ? pipe_piece(rest) : rest.size);
      std::size_t written = 0;
      int error = writev_fully(file.fd, piece, &written);
      file.stored += written;
      done += written;
      if (error != 0) throw IoFailure{Operation::write_results_file, error};
    }
    return;
  }
  reserve_ahead(file, stream.size);
  ssize_t stored;
  do {
    stored = stream.count == 1
                 ? ::write(file.fd, stream.parts[0].iov_base, stream.parts[0].iov_len)
                 : ::writev(file.fd, stream.parts.data(), static_cast<int>(stream.count));
  } while (stored < 0 && errno == EINTR);
  if (stored < 0) {
    int error = errno;
    cut_back_to_whole_lines(file, stream, 0);
    throw IoFailure{Operation::write_results_file, error};
  }
  if (static_cast<std::size_t>(stored) != stream.size) {
    cut_back_to_whole_lines(file, stream, static_cast<std::size_t>(stored));
    throw IoFailure{Operation::write_results_file, short_write_status};
  }
  file.stored += stream.size;
}

// The bytes of the file buffer (and its pieces) that hold the file lines of the
// days whose screen lines lie whole within the first `written` bytes of the
// screen buffer and its pieces.
std::size_t shown_part(const Screen& screen, std::size_t written) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < screen.mark_count && screen.marks[i].screen_end <= written; ++i) {
    keep = screen.marks[i].file_end;
  }
  for (std::size_t r = 0; r < screen.run_count; ++r) {
    const LineRun& run = screen.runs[r];
    for (std::size_t i = 0; i < run.lines.count; ++i) {
      if (run.screen_base + run.lines.screen_ends[i] - run.lines.screen_from > written) return keep;
      keep = run.file_base + run.lines.file_ends[i] - run.lines.file_from;
    }
  }
  return keep;
}

void forget_lines(Screen& screen) {
  screen.mark_count = 0;
  screen.run_count = 0;
  screen.run_lines = 0;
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
// wall time, where a fresh file closes in microseconds. The guard is kept by the inode until any of
// its descriptions is released, so a second one, opened and closed while the file is still empty,
// spends it at no cost. The file stays emptied and locked as before.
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
  empty(screen.buffer);
  forget_lines(screen);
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
  file.reserved = 0;
  file.reserves = file.is_regular && reserving_pays(fd);
  empty(file.buffer);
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
  give_back_reserve(file);
  ::close(file.fd);
  file.fd = -1;
  empty(file.buffer);
}

void flush_output(Screen& screen, ResultsFile& file) {
  std::size_t written = 0;
  Stream shown = stream_of(screen.buffer);
  int error = writev_fully(screen.fd, shown, &written);
  if (screen.is_terminal && error == 0) next_piece(screen, written);
  if (error != 0) {
    std::size_t keep = shown_part(screen, written);
    Stream kept = stream_of(file.buffer, keep);
    empty(screen.buffer);
    forget_lines(screen);
    empty(file.buffer);
    // The screen's failure is the one to report; the file still gets its lines.
    if (keep > 0 && file.fd >= 0) {
      try {
        write_results(file, kept);
      } catch (const IoFailure&) {
      }
    }
    throw IoFailure{Operation::write_screen, error};
  }
  empty(screen.buffer);
  forget_lines(screen);
  if (file.buffer.pending() > 0) {
    Stream lines = stream_of(file.buffer);
    empty(file.buffer);
    if (file.fd >= 0) write_results(file, lines);
  }
}

void flush_screen_quietly(Screen& screen) {
  std::size_t written = 0;
  Stream shown = stream_of(screen.buffer);
  (void)writev_fully(screen.fd, shown, &written);
  empty(screen.buffer);
  forget_lines(screen);
}

void write_screen(Screen& screen, ResultsFile& file, std::string_view text) {
  // Text goes behind the lines that wait as pieces, into the buffer.
  take_in_pieces(screen, file);
  while (!text.empty()) {
    if (screen.buffer.room() == 0) flush_output(screen, file);
    std::size_t part = std::min(text.size(), screen.buffer.room());
    std::memcpy(screen.buffer.end(), text.data(), part);
    screen.buffer.size += part;
    text.remove_prefix(part);
  }
}

namespace {

void add_piece(OutputBuffer& buffer, const char* bytes, std::size_t size) {
  if (size == 0) return;
  buffer.outside += size;
  if (buffer.piece_count > 0) {
    iovec& last = buffer.pieces[buffer.piece_count - 1];
    if (static_cast<const char*>(last.iov_base) + last.iov_len == bytes) {
      last.iov_len += size;
      return;
    }
  }
  // writev takes the bytes as const; iovec has no const member to say so.
  buffer.pieces[buffer.piece_count++] = {const_cast<char*>(bytes), size};
}

void take_in(OutputBuffer& buffer) {
  for (std::size_t i = 0; i < buffer.piece_count; ++i) {
    std::memcpy(buffer.end(), buffer.pieces[i].iov_base, buffer.pieces[i].iov_len);
    buffer.size += buffer.pieces[i].iov_len;
  }
  buffer.outside = 0;
  buffer.piece_count = 0;
}

void take_back(OutputBuffer& buffer, std::size_t size) {
  if (buffer.outside == 0) {
    buffer.size -= size;
    return;
  }
  buffer.outside -= size;
  iovec& last = buffer.pieces[buffer.piece_count - 1];
  last.iov_len -= size;
  if (last.iov_len == 0) --buffer.piece_count;
}

}  // namespace

void add_pieces(Screen& screen, ResultsFile& file, const FormattedLines& lines) {
  screen.runs[screen.run_count++] = {lines, screen.buffer.pending(), file.buffer.pending()};
  screen.run_lines += lines.count;
  add_piece(screen.buffer, lines.screen, lines.screen_ends[lines.count - 1] - lines.screen_from);
  add_piece(file.buffer, lines.file, lines.file_ends[lines.count - 1] - lines.file_from);
}

void take_in_pieces(Screen& screen, ResultsFile& file) {
  // The bytes keep their places among those the buffers hold, and so the
  // lines their ends: the runs become marks as they are.
  for (std::size_t r = 0; r < screen.run_count; ++r) {
    const LineRun& run = screen.runs[r];
    for (std::size_t i = 0; i < run.lines.count; ++i) {
      screen.marks[screen.mark_count++] = {
          static_cast<std::uint32_t>(run.screen_base + run.lines.screen_ends[i] -
                                     run.lines.screen_from),
          static_cast<std::uint32_t>(run.file_base + run.lines.file_ends[i] - run.lines.file_from)};
    }
  }
  screen.run_count = 0;
  screen.run_lines = 0;
  take_in(screen.buffer);
  take_in(file.buffer);
}

void take_back_lines(Screen& screen, ResultsFile& file, std::size_t lines, std::size_t screen_size,
                     std::size_t file_size) {
  take_back(screen.buffer, screen_size);
  take_back(file.buffer, file_size);
  if (screen.run_count == 0) {
    screen.mark_count -= lines;
    return;
  }
  LineRun& last = screen.runs[screen.run_count - 1];
  last.lines.count -= lines;
  screen.run_lines -= lines;
  if (last.lines.count == 0) --screen.run_count;
}

void clear_screen(Screen& screen, ResultsFile& file) {
  write_screen(screen, file, {screen.clear.data(), screen.clear_size});
}

void close_results_file(Screen& screen, ResultsFile& file) {
  flush_output(screen, file);
  if (file.fd < 0) return;
  give_back_reserve(file);
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    throw IoFailure{Operation::close_results_file, errno};
  }
}

}  // namespace platform

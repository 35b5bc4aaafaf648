// SPDX-License-Identifier: MIT
// The screen and the results file, both written through a buffer of their own.
//
// A day's screen line and file line go into the two buffers together, and the
// two are always flushed together, screen first. So the file never receives a
// day whose screen line failed to be written, and when the screen fails part of
// the way through a flush, the file still gets exactly the days that were shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <sys/uio.h>

namespace platform {

// Each write to a file in the page cache costs the kernel a fixed amount on top
// of the copy: at 256 KiB rather than 64 KiB a day of the run cost about 15 ns
// less (of some 240, on one thread), and at 1 MiB a run on every core takes
// 0.94 times the time it takes at 256 KiB. The two buffers take 2 MiB.
inline constexpr std::size_t output_buffer_size = 1024 * 1024;

// On a terminal the day loop writes the screen in pieces, the file's lines of
// the same days with them. A write to a terminal returns only once the terminal
// has taken it in, and the loop sees the stop key only between writes; so each
// piece is what the terminal took in `terminal_piece_seconds` at the pace it
// kept over the last `terminal_pace_window` seconds, from
// `terminal_piece_least` up to the whole buffer. A write returns at once while
// the terminal's own queue (some 19 kB for a Linux pseudo-terminal) has room,
// whatever the pace: over the window that queue adds at most a few kilobytes to
// a piece. A slow terminal (20 kB/s) gets pieces of a kilobyte or two; one that
// keeps up (tmux) the whole buffer, whose few large writes it reads fastest.
inline constexpr double terminal_piece_seconds = 0.05;
inline constexpr double terminal_pace_window = 0.5;
inline constexpr std::size_t terminal_piece_least = 1024;

// Lines may also wait where they were formatted (a worker's block of lines)
// instead of being copied into a buffer: each such piece is written out after
// the buffer's own bytes and the pieces before it, in one writev with them, so
// the bytes go out as if they had been copied in. A buffer of lines holds
// some dozen pieces at most (one per block); this many leaves room to spare.
inline constexpr std::size_t max_outside_pieces = 64;

struct OutputBuffer {
  std::size_t size = 0;     // bytes of `data` waiting to be written
  std::size_t outside = 0;  // bytes of the pieces waiting behind them
  std::size_t piece_count = 0;
  std::array<iovec, max_outside_pieces> pieces;
  std::array<char, output_buffer_size> data;

  // Bytes waiting, the pieces' included: the buffer is full when they fill
  // it, as if the pieces had been copied in.
  std::size_t pending() const { return size + outside; }
  std::size_t room() const { return data.size() - pending(); }
  // Where the next bytes of `data` go; only while no piece waits behind it.
  char* end() { return data.data() + size; }
};

// Where one day's screen line and file line end in the two buffers. A failed
// write to the screen keeps in the file the lines of exactly the days whose
// screen lines were written out whole, whatever those lines hold: a CSV row
// left out, a header before the first line, or a line with no line end.
struct LineMark {
  std::uint32_t screen_end;  // bytes of the screen buffer and its pieces, up to the line's end
  std::uint32_t file_end;    // bytes of the file buffer and its pieces, up to the line's end
};

// The shortest file line is over 64 bytes, so a full file buffer never holds
// more lines than this; the buffers are written out before the marks run out.
inline constexpr std::size_t max_line_marks = output_buffer_size / 64;

// `count` consecutive days' lines laid out by a formatter: line i's screen
// line ends `screen_ends[i] - screen_from` bytes past `screen` and its file
// line `file_ends[i] - file_from` bytes past `file` (the ends count from the
// start of the formatter's block, whose lines from `screen_from` and
// `file_from` on these are).
struct FormattedLines {
  const char* screen;
  const char* file;
  const std::uint32_t* screen_ends;
  const std::uint32_t* file_ends;
  std::size_t count;
  std::size_t screen_from;
  std::size_t file_from;
};

// Lines waiting as pieces: where the run starts in the bytes the buffers
// hold, their pieces included. Where each of its lines ends is read from the
// formatter's own ends only when a failed write asks which lines were shown,
// or when the lines are taken in.
struct LineRun {
  FormattedLines lines;
  std::size_t screen_base;
  std::size_t file_base;
};

struct Screen {
  int fd = 1;
  bool is_terminal = false;
  // What clears the screen: the terminal's own sequence from its terminfo
  // description; a line end on a terminal that has none (a dumb terminal, no
  // TERM), so the next screen still stands apart; nothing on a pipe or a file.
  std::array<char, 1024> clear{};  // room for the padding a slow terminal asks for
  std::size_t clear_size = 0;
  // The size at which reserve_line writes out the buffer: the whole buffer,
  // or on a terminal a piece.
  std::size_t flush_at = output_buffer_size;
  double window_start = 0;       // seconds, monotonic clock: the pace's window
  std::size_t window_bytes = 0;  // written to the terminal since then
  OutputBuffer buffer;
  // The days' lines in the buffers, in order, since they were last written out:
  // those in the buffers by their marks, those behind them in pieces by runs.
  std::array<LineMark, max_line_marks> marks;
  std::size_t mark_count = 0;
  std::array<LineRun, max_outside_pieces> runs;
  std::size_t run_count = 0;
  std::size_t run_lines = 0;  // lines in the runs
};

// Not open (fd -1), it takes the file lines and drops them: a run that writes
// no results file.
struct ResultsFile {
  int fd = -1;
  bool is_regular = true;  // a FIFO or a device is written, but never cut back
  bool is_pipe = false;    // a FIFO: written in pieces it takes whole
  std::size_t stored = 0;  // bytes written, all of them whole lines
  // Room taken on the disk ahead of the writes (see reserve_ahead), bytes from
  // the file's start, and whether its file system is one where that pays.
  std::size_t reserved = 0;
  bool reserves = false;
  OutputBuffer buffer;
};

// Opens the screen on `fd`; on a terminal, finds its clear sequence.
void open_screen(Screen& screen, int fd);

// Creates `path` for writing, emptying a file that is there, once it holds an
// exclusive lock on it: a second run in the same directory fails with
// EWOULDBLOCK and leaves the first run's file alone. Only a regular file is
// locked: a device, a FIFO or a socket is written without a lock, so any number
// of runs may write to /dev/null at once. A FIFO nobody reads fails
// with ENXIO instead of waiting for a reader. The descriptor is kept above 2,
// so a closed standard stream never turns into the results file. Throws
// IoFailure on failure.
void create_results_file(ResultsFile& file, const char* path);

// Whether `path` names the file open on `fd` (the same device and inode), the
// null device excepted: writing the results there too would tear the lines into
// each other, or empty what the caller's redirection put there before.
bool is_same_file(const char* path, int fd);

// Closes the results file without writing what its buffer holds: for ways out
// that failed. Does nothing when it is not open.
void release_results_file(ResultsFile& file);

// Where one day's two lines go: straight into the ends of the two buffers.
struct LineRoom {
  char* screen;
  char* file;
};

// Makes room for one day's screen line and file line of at most `max_line` bytes
// each, flushing both buffers first when either has less, or when the screen's
// holds its `flush_at`. Throws IoFailure.
inline LineRoom reserve_line(Screen& screen, ResultsFile& file, std::size_t max_line);

// Takes the day's two lines, written at the places reserve_line gave, into the
// buffers. They enter together, so the file holds the lines of exactly the days
// whose screen lines the screen buffer holds.
inline void commit_line(Screen& screen, ResultsFile& file, std::size_t screen_size,
                        std::size_t file_size);

// Appends text to the screen buffer, flushing both buffers first when it is full.
void write_screen(Screen& screen, ResultsFile& file, std::string_view text);

// Clears the screen with what open_screen found for it.
void clear_screen(Screen& screen, ResultsFile& file);

// Writes out both buffers, the screen first. Throws IoFailure on failure, after
// the file has received the lines of the days that reached the screen. A write
// to the file that fails or stores only part of its lines leaves the file cut
// back to the end of its last whole line.
void flush_output(Screen& screen, ResultsFile& file);

// Writes out what the screen holds, ignoring failures: for ways out that already
// failed elsewhere, so the notice that follows stands after the screen's text.
void flush_screen_quietly(Screen& screen);

// Flushes both buffers and closes the results file, if it is open. Throws IoFailure.
void close_results_file(Screen& screen, ResultsFile& file);

// Writes every byte of `text` to `fd`, completing partial writes, retrying on
// EINTR and waiting on a descriptor left non-blocking. Returns 0, or the errno of the write that
// failed with `*written` bytes already out.
int write_fully(int fd, const char* text, std::size_t size, std::size_t* written);

// Whether the buffers, holding `lines_ahead` lines of `screen_ahead` and
// `file_ahead` bytes more than they do, would be written out before a line of
// at most `max_line` bytes: the screen has reached its piece, either has less
// room than the line, or the marks have no room for it.
inline bool flush_due(const Screen& screen, const ResultsFile& file, std::size_t screen_ahead,
                      std::size_t file_ahead, std::size_t max_line, std::size_t lines_ahead = 0) {
  return screen.buffer.pending() + screen_ahead >= screen.flush_at ||
         screen.buffer.room() < screen_ahead + max_line ||
         file.buffer.room() < file_ahead + max_line ||
         screen.mark_count + screen.run_lines + lines_ahead >= max_line_marks;
}

// Once per day: inline, so the day loop pays no call for them.
inline LineRoom reserve_line(Screen& screen, ResultsFile& file, std::size_t max_line) {
  if (flush_due(screen, file, 0, 0, max_line)) flush_output(screen, file);
  return {screen.buffer.end(), file.buffer.end()};
}

// Takes back the last `lines` lines committed or added as pieces, `screen_size`
// and `file_size` bytes of them, before they are written out: for lines taken
// ahead of a stop. They lie at the end of the buffer, or of its last piece.
void take_back_lines(Screen& screen, ResultsFile& file, std::size_t lines, std::size_t screen_size,
                     std::size_t file_size);

inline void commit_line(Screen& screen, ResultsFile& file, std::size_t screen_size,
                        std::size_t file_size) {
  screen.buffer.size += screen_size;
  file.buffer.size += file_size;
  screen.marks[screen.mark_count++] = {static_cast<std::uint32_t>(screen.buffer.size),
                                       static_cast<std::uint32_t>(file.buffer.size)};
}

// Whether lines wait in pieces behind what the buffers hold.
inline bool pieces_waiting(const Screen& screen, const ResultsFile& file) {
  return screen.run_count > 0 || screen.buffer.piece_count > 0 || file.buffer.piece_count > 0;
}

// Whether a run of lines can wait as a piece of each buffer.
inline bool pieces_room(const Screen& screen, const ResultsFile& file) {
  return screen.run_count < max_outside_pieces && screen.buffer.piece_count < max_outside_pieces &&
         file.buffer.piece_count < max_outside_pieces;
}

// Takes the lines where they lie, as pieces the buffers write out after what
// they hold: the bytes must stay in place, unchanged, until then (or until
// take_in_pieces). flush_due, asked with the lines, has left room for them,
// and pieces_room for the pieces. A run that follows the last piece in memory
// lengthens it.
void add_pieces(Screen& screen, ResultsFile& file, const FormattedLines& lines);

// Copies what waits in pieces into the buffers behind their own bytes, so
// that nothing the buffers hold lies elsewhere any more.
void take_in_pieces(Screen& screen, ResultsFile& file);

}  // namespace platform

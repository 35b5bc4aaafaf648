// SPDX-License-Identifier: MIT
#include "app/progress.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>

#include "platform/output.h"

namespace tarvo {
namespace {

// A few thousand lines take a few milliseconds: the clock costs nothing there.
constexpr std::int64_t lines_between_looks = 4096;
// The run must have gone on this long before its length is judged from its pace.
constexpr double judge_after_seconds = 0.25;
constexpr double show_runs_longer_than_seconds = 1.0;
constexpr double redraw_every_seconds = 0.2;

double now_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Text {
  std::array<char, 160> data{};
  std::size_t size = 0;
  void add(std::string_view part) {
    for (char c : part) {
      if (size < data.size()) data[size++] = c;
    }
  }
  void add(std::int64_t number) {
    char digits[24];
    add({digits, static_cast<std::size_t>(
                     std::to_chars(digits, digits + sizeof digits, number).ptr - digits)});
  }
  void add_blanks(std::size_t count) {
    for (; count > 0; --count) add(" ");
  }
};

// The columns the line may take: one fewer than the terminal has, so the
// cursor never waits to wrap at the last one and the erase stays on the row.
std::size_t room_on(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 79;
  return static_cast<std::size_t>(size.ws_col) - 1;
}

void put(const Progress& progress, const Text& text) {
  std::size_t written = 0;
  (void)platform::write_fully(progress.fd, text.data.data(), text.size, &written);
}

}  // namespace

void start_progress(Progress& progress, int fd, bool screen_is_terminal, std::int64_t total) {
  progress = Progress{};
  if (screen_is_terminal || total <= 0 || ::isatty(fd) != 1) {
    progress.next_look = std::numeric_limits<std::int64_t>::max();
    return;
  }
  progress.fd = fd;
  progress.total = total;
  progress.next_look = lines_between_looks;
  progress.start = now_seconds();
}

void redraw_progress(Progress& progress, std::int64_t done) {
  progress.next_look = done + lines_between_looks;
  double now = now_seconds();
  double elapsed = now - progress.start;
  if (progress.width == 0) {
    if (elapsed < judge_after_seconds) return;
    double expected = elapsed * static_cast<double>(progress.total) / static_cast<double>(done);
    if (expected <= show_runs_longer_than_seconds) {
      progress.next_look = std::numeric_limits<std::int64_t>::max();  // it will soon be over
      return;
    }
  } else if (now - progress.last_draw < redraw_every_seconds) {
    return;
  }
  progress.last_draw = now;
  std::int64_t percent = done * 100 / progress.total;
  auto pace = static_cast<std::int64_t>(static_cast<double>(done) / elapsed);
  // The whole line, or as much of it as the row has room for, cut between its
  // parts rather than inside a number.
  Text line;
  line.add("tarvo: ");
  line.add(percent);
  line.add("% gata");
  Text with_pace = line;
  with_pace.add(", ");
  with_pace.add(pace);
  with_pace.add(" zile pe secunda");
  Text only_percent;
  only_percent.add(percent);
  only_percent.add("%");
  std::size_t room = room_on(progress.fd);
  const Text* shown = &with_pace;
  if (shown->size > room) shown = &line;
  if (shown->size > room) shown = &only_percent;
  if (shown->size > room) return;
  Text text;
  text.add("\r");
  text.add({shown->data.data(), shown->size});
  // A shorter line than the last one leaves no tail of it behind.
  std::size_t drawn = std::min(progress.width, room);
  if (shown->size < drawn) text.add_blanks(drawn - shown->size);
  progress.width = std::max(shown->size, drawn);
  put(progress, text);
}

void end_progress(Progress& progress) {
  if (progress.width == 0) return;
  Text text;
  text.add("\r");
  text.add_blanks(std::min(progress.width, room_on(progress.fd)));
  text.add("\r");
  put(progress, text);
  progress.width = 0;
}

}  // namespace tarvo

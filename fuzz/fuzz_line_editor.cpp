// SPDX-License-Identifier: MIT
// Arbitrary keys through the line editor, on a screen of any width behind a
// prompt of any length. The first two bytes choose the width and the prompt,
// and whether the terminal has cursor motions at all (a second byte of 200 or
// more: none); the rest is typed, each byte by itself or, after a 0xff, the
// rest pasted at once. Checked: the line holds only what may be inserted and
// fits its room; nothing after the Enter is read; a terminal without motions
// gets no escape sequence; and, where there are motions, for lines typed in
// ASCII the screen (rendered by libvterm) shows exactly the prompt and the line,
// as if written plainly: the line never takes more rows than the screen has.
#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/line_editor.h"

namespace {

constexpr int screen_rows = 50;

// libvterm renders some 25 MB a second, and keys that each redraw a full line
// draw thousands of times what was typed: the screen is compared where the
// keys drew at most this much, a megabyte of typed letters among them. Every
// other check holds on any input.
constexpr std::size_t most_rendered = 16u << 20;

class Keyboard final : public platform::EditorTerminal {
 public:
  Keyboard(std::string_view typed, int width) : typed_(typed), width_(width) {}

  int wait_byte(int) override {
    if (next_ == typed_.size()) return platform::end_of_input;
    unsigned char c = static_cast<unsigned char>(typed_[next_++]);
    if (c == 0xff && !pasted_) {
      pasted_ = true;
      return wait_byte(0);
    }
    return c;
  }
  int peek_byte(int) override {
    if (next_ == typed_.size()) return platform::end_of_input;
    return static_cast<unsigned char>(typed_[next_]);
  }
  bool byte_ready() override { return pasted_ && next_ < typed_.size(); }
  int resumes() override { return 0; }
  int columns() override { return width_; }
  int rows() override { return screen_rows; }
  void draw(std::string_view bytes) override {
    if (bytes.find('\x1b') != std::string_view::npos) escape_drawn = true;
    drawn_size += bytes.size();
    if (drawn_size <= most_rendered) drawn.append(bytes);
  }

  std::size_t consumed() const { return next_; }
  std::string drawn;  // up to most_rendered bytes
  std::size_t drawn_size = 0;
  bool escape_drawn = false;

 private:
  std::string_view typed_;
  int width_;
  std::size_t next_ = 0;
  bool pasted_ = false;
};

std::string screen_text(std::string_view bytes, int width, int* cursor_row, int* cursor_column) {
  std::unique_ptr<VTerm, decltype(&vterm_free)> terminal(vterm_new(screen_rows, width), vterm_free);
  vterm_set_utf8(terminal.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(terminal.get());
  vterm_screen_reset(screen, 1);
  // In pieces: libvterm keeps a run of text on its stack, and a long line
  // drawn over and over is megabytes of it.
  constexpr std::size_t piece = 4096;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    vterm_input_write(terminal.get(), bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  std::string text;
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < width; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      text += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
    }
    text += '\n';
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal.get()), &cursor);
  *cursor_row = cursor.row;
  *cursor_column = cursor.col;
  return text;
}

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // A screen of one column has no room for a character and the cursor behind
  // it; terminals differ there, so it is left out.
  const int width = 2 + data[0] % 120;
  const std::string prompt(data[1] % 100, 'P');
  std::string_view typed(reinterpret_cast<const char*>(data) + 2, size - 2);

  const bool with_motions = data[1] < 200;
  platform::EditorSequences sequences;
  if (with_motions) sequences = {"\r", "\x1b[A", "\x1b[C", "\x1b[J", "\b"};

  Keyboard keyboard(typed, width);
  platform::EditedLine line;
  platform::LineEnd end = platform::edit_line(keyboard, sequences, prompt, line);
  std::string_view edited(line.text.data(), line.size);

  if (line.size > platform::EditedLine::capacity) fail("line beyond its room");
  for (char c : edited) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) fail("a control byte was inserted");
  }
  if (end == platform::LineEnd::enter) {
    char last = typed[keyboard.consumed() - 1];
    if (last != '\r' && last != '\n') fail("read past the Enter");
  }

  if (!with_motions) {
    if (keyboard.escape_drawn) fail("an escape sequence was sent");
    return 0;
  }
  // Typed in ASCII: the emulator's idea of which other characters take one
  // column need not be the C library's. A prompt that leaves no room is drawn
  // plainly, and an Enter behind a full screen scrolls it.
  std::string_view read = typed.substr(0, keyboard.consumed());
  const bool ascii = std::all_of(read.begin(), read.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80 || static_cast<unsigned char>(c) == 0xff;
  });
  const auto screen_cells = static_cast<std::size_t>(screen_rows * width);
  const std::size_t cells =
      prompt.size() +
      static_cast<std::size_t>(std::count_if(edited.begin(), edited.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;  // a character's first byte
      }));
  if (prompt.size() + 2 > screen_cells) return 0;
  if (cells >= screen_cells) fail("the line is taller than the screen");
  if (!ascii || keyboard.drawn_size > most_rendered) return 0;
  int shown_row = 0, shown_column = 0, plain_row = 0, plain_column = 0;
  std::string shown = screen_text(prompt + keyboard.drawn, width, &shown_row, &shown_column);
  std::string plain_bytes = prompt + std::string(edited);
  if (end == platform::LineEnd::enter) plain_bytes += "\r\n";
  std::string plain = screen_text(plain_bytes, width, &plain_row, &plain_column);
  if (shown != plain) fail("the screen does not show the prompt and the line");
  if (end == platform::LineEnd::enter && (shown_row != plain_row || shown_column != plain_column)) {
    fail("the cursor is not at the start of the next row after Enter");
  }
  return 0;
}

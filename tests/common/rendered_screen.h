// SPDX-License-Identifier: MIT
// What a terminal shows for a run of output bytes: the bytes are played into a
// terminal emulator (libvterm, an xterm-like one) and its screen is read back.
// Tests compare what the user sees, not the sequences that drew it.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::screens {

struct Rendered {
  std::vector<std::string> rows;  // each without its trailing blanks
  int cursor_row = 0;
  int cursor_column = 0;

  // The rows as one text, "\n" after each, without the empty rows at the end.
  std::string text() const {
    std::size_t used = rows.size();
    while (used > 0 && rows[used - 1].empty()) --used;
    std::string all;
    for (std::size_t i = 0; i < used; ++i) all += rows[i] + "\n";
    return all;
  }
};

// UTF-8 of one code point.
inline void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// The screen of a `rows` by `columns` terminal after `bytes`, from a cleared one.
inline Rendered render(std::string_view bytes, int rows = 25, int columns = 80) {
  std::unique_ptr<VTerm, decltype(&vterm_free)> terminal(vterm_new(rows, columns), vterm_free);
  vterm_set_utf8(terminal.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(terminal.get());
  vterm_screen_reset(screen, 1);
  vterm_input_write(terminal.get(), bytes.data(), bytes.size());

  Rendered shown;
  for (int row = 0; row < rows; ++row) {
    std::string text;
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      if (cell.chars[0] == 0) {
        text += ' ';
      } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
          append_utf8(text, cell.chars[i]);
        }
      }
      if (cell.width > 1) column += cell.width - 1;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    shown.rows.push_back(text);
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal.get()), &cursor);
  shown.cursor_row = cursor.row;
  shown.cursor_column = cursor.col;
  return shown;
}

}  // namespace tarvo::screens

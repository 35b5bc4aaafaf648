// SPDX-License-Identifier: MIT
#include "platform/line_editor.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/byte_source.h"
#include "platform/keys.h"

namespace platform {
namespace {

enum class Edit {
  insert,
  left,
  right,
  home,
  end,
  backspace,
  delete_forward,
  erase_to_start,
  erase_word,
  enter,
  end_of_file,  // Ctrl-D
  input_ended,
  interrupted,
  ignored,
};

bool is_continuation_byte(int c) {
  return c >= 0x80 && c <= 0xbf;
}

// Whether `text`, one well-formed UTF-8 character, is one a terminal shows in
// one column: the editor counts a column per character, so a wide character or
// a combining mark would put its cursor motions out of step with the screen.
// They are ignored instead; a number has no use for them. The program's own
// locale stays as it is: the question is asked of a UTF-8 one, on this thread.
bool takes_one_column(std::string_view text) {
  if (text.size() == 1) return true;  // printable ASCII
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 == locale_t{}) return false;
  locale_t previous = ::uselocale(utf8);
  wchar_t character = 0;
  std::mbstate_t state{};
  std::size_t used = std::mbrtowc(&character, text.data(), text.size(), &state);
  bool one_column = used == text.size() && ::wcwidth(character) == 1;
  ::uselocale(previous);
  return one_column;
}

// The edit a CSI key asks for. Only the plain forms count: with a modifier
// (ESC [ 1 ; 5 D is Ctrl-Left) it is another key.
Edit csi_edit(std::string_view parameters, char final_byte) {
  bool plain = parameters.empty() || parameters == "1";
  switch (final_byte) {
    case 'D':
      return plain ? Edit::left : Edit::ignored;
    case 'C':
      return plain ? Edit::right : Edit::ignored;
    case 'H':
      return plain ? Edit::home : Edit::ignored;
    case 'F':
      return plain ? Edit::end : Edit::ignored;
    case '~':
      if (parameters == "1" || parameters == "7") return Edit::home;
      if (parameters == "4" || parameters == "8") return Edit::end;
      if (parameters == "3") return Edit::delete_forward;
      return Edit::ignored;
    default:
      return Edit::ignored;
  }
}

Edit ss3_edit(char final_byte) {
  switch (final_byte) {
    case 'D':
      return Edit::left;
    case 'C':
      return Edit::right;
    case 'H':
      return Edit::home;
    case 'F':
      return Edit::end;
    default:
      return Edit::ignored;
  }
}

Edit control_edit(char c) {
  switch (c) {
    case 0x7f:  // DEL, what most terminals send for Backspace
    case 0x08:  // Ctrl-H, what the others send
      return Edit::backspace;
    case 0x01:
      return Edit::home;
    case 0x05:
      return Edit::end;
    case 0x15:
      return Edit::erase_to_start;
    case 0x17:
      return Edit::erase_word;
    case '\r':
    case '\n':
      return Edit::enter;
    case 0x04:
      return Edit::end_of_file;
    default:
      return Edit::ignored;
  }
}

// The editor's keys come from the terminal; a stop and a continue cut the wait
// for a key's first byte short.
class TypedBytes final : public KeyBytes {
 public:
  TypedBytes(EditorTerminal& terminal, int resumes_seen)
      : terminal_(terminal), resumes_seen_(resumes_seen) {}
  int next_byte() override { return terminal_.wait_byte(resumes_seen_); }
  int peek_byte(int milliseconds) override { return terminal_.peek_byte(milliseconds); }

 private:
  EditorTerminal& terminal_;
  int resumes_seen_;
};

bool moves_cursor(Edit edit) {
  return edit == Edit::left || edit == Edit::right || edit == Edit::home || edit == Edit::end;
}

// The next key and the edit it asks for; `key` holds the character to insert.
Edit read_typed(EditorTerminal& terminal, int resumes_seen, Key& key) {
  TypedBytes bytes(terminal, resumes_seen);
  key = read_key(bytes);
  switch (key.kind) {
    case KeyKind::character:
      return takes_one_column(key.characters()) ? Edit::insert : Edit::ignored;
    case KeyKind::control:
      return control_edit(key.text[0]);
    case KeyKind::csi:
      return csi_edit(key.parameters(), key.final_byte);
    case KeyKind::ss3:
      return ss3_edit(key.final_byte);
    case KeyKind::input_ended:
      return Edit::input_ended;
    case KeyKind::interrupted:
      return Edit::interrupted;
    case KeyKind::escape:
    case KeyKind::other:
      break;
  }
  return Edit::ignored;
}

// Bytes for the terminal, written out in a few large writes rather than many.
struct Drawing {
  EditorTerminal& terminal;
  std::array<char, 4096> data{};
  std::size_t size = 0;

  void add(std::string_view bytes) {
    while (!bytes.empty()) {
      if (size == data.size()) flush();
      std::size_t part = std::min(bytes.size(), data.size() - size);
      std::memcpy(data.data() + size, bytes.data(), part);
      size += part;
      bytes.remove_prefix(part);
    }
  }
  void flush() {
    if (size == 0) return;
    std::size_t taken = size;
    size = 0;
    terminal.draw({data.data(), taken});
  }
};

// Positions on the screen are counted in cells from the start of the prompt's
// row: cell p is at row p / width, column p % width. Each character takes one
// cell. A character written into the last column leaves many terminals with the
// cursor still in that column, waiting to wrap; the editor never leaves it so,
// but writes a blank and a carriage return, which puts the cursor at the start
// of the next row on every terminal with automatic margins.
struct Editor {
  EditorTerminal& terminal;
  const EditorSequences& sequences;
  std::string_view prompt;
  EditedLine& line;
  Drawing drawing;

  std::size_t cursor = 0;      // byte index into the line
  std::size_t line_cells = 0;  // the line's characters, kept as it changes
  std::size_t drawn_cell = 0;  // where the cursor stands on the screen
  std::size_t width = 80;
  std::size_t most_cells = std::numeric_limits<std::size_t>::max();  // of prompt and line
  bool changed = false;  // since the line was last drawn
  bool plain = false;    // drawn as on a teletype, without cursor motions
  int resumes_seen = 0;

  std::size_t cell_of(std::size_t index) const {
    return characters(prompt) + characters({line.text.data(), index});
  }
  static std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      return !is_continuation_byte(static_cast<unsigned char>(c));
    }));
  }

  std::size_t previous_character(std::size_t index) const {
    if (index == 0) return 0;
    do {
      --index;
    } while (index > 0 && is_continuation_byte(static_cast<unsigned char>(line.text[index])));
    return index;
  }
  std::size_t next_character(std::size_t index) const {
    if (index == line.size) return index;
    do {
      ++index;
    } while (index < line.size &&
             is_continuation_byte(static_cast<unsigned char>(line.text[index])));
    return index;
  }

  // The window's size, read when the line starts and after each continue.
  // The prompt, the line and the cursor behind them must fit in its rows; in a
  // window too small even for the prompt and one character, or on a terminal
  // without cursor motions, the line is drawn plainly.
  void measure() {
    width = static_cast<std::size_t>(std::max(1, terminal.columns()));
    std::size_t rows = static_cast<std::size_t>(std::max(0, terminal.rows()));
    most_cells = rows == 0 ? std::numeric_limits<std::size_t>::max() : rows * width - 1;
    plain = !sequences.can_move() || characters(prompt) + 1 > most_cells;
  }

  void move_cursor(std::size_t to) {
    cursor = to;
    changed = true;
  }

  void erase(std::size_t from, std::size_t to) {
    if (from == to) return;
    if (plain) {
      for (std::size_t n = characters({line.text.data() + from, to - from}); n > 0; --n) {
        drawing.add("\b \b");
      }
    }
    line_cells -= characters({line.text.data() + from, to - from});
    std::memmove(line.text.data() + from, line.text.data() + to, line.size - to);
    line.size -= to - from;
    move_cursor(from);
  }

  void insert(std::string_view character) {
    if (line.size + character.size() > EditedLine::capacity) return;
    // Counted, not recounted: a key that finds the line full costs nothing,
    // however many of them come.
    if (!plain && characters(prompt) + line_cells + 1 > most_cells) return;
    std::memmove(line.text.data() + cursor + character.size(), line.text.data() + cursor,
                 line.size - cursor);
    std::memcpy(line.text.data() + cursor, character.data(), character.size());
    line.size += character.size();
    ++line_cells;
    move_cursor(cursor + character.size());
    if (plain) drawing.add(character);  // the cursor is always at the end
  }

  void erase_word() {
    std::size_t start = cursor;
    while (start > 0 && line.text[start - 1] == ' ') --start;
    while (start > 0 && line.text[start - 1] != ' ') --start;
    erase(start, cursor);
  }

  // Leaves a cursor that waits to wrap at the start of the next row instead.
  void settle_after_writing(std::size_t cell) {
    if (cell == 0 || cell % width != 0) return;
    drawing.add(" ");
    drawing.add(sequences.back_to_line_start);
  }

  void repeat(std::string_view sequence, std::size_t times) {
    for (std::size_t n = 0; n < times; ++n) drawing.add(sequence);
  }

  // The prompt and the whole line, from the start of the prompt's row, and the
  // cursor put back on the character it stands on: up to its row, then along
  // it from the end's column or from the row's start, whichever is shorter. `on_fresh_row`: the
  // cursor is at the start of a row of its own, where nothing of the line is shown.
  void draw(bool on_fresh_row) {
    if (!on_fresh_row) repeat(sequences.up_one_row, drawn_cell / width);
    drawing.add(sequences.back_to_line_start);
    drawing.add(sequences.clear_below);
    drawing.add(prompt);
    drawing.add({line.text.data(), line.size});
    std::size_t end_cell = cell_of(line.size);
    settle_after_writing(end_cell);
    std::size_t cursor_cell = cell_of(cursor);
    repeat(sequences.up_one_row, end_cell / width - cursor_cell / width);
    std::size_t end_column = end_cell % width;  // the column up there too
    std::size_t column = cursor_cell % width;
    std::size_t from_start =
        sequences.back_to_line_start.size() + column * sequences.right_one_column.size();
    if (column > end_column) {
      repeat(sequences.right_one_column, column - end_column);
    } else if (!sequences.left_one_column.empty() &&
               (end_column - column) * sequences.left_one_column.size() <= from_start) {
      repeat(sequences.left_one_column, end_column - column);
    } else if (column < end_column) {
      drawing.add(sequences.back_to_line_start);
      repeat(sequences.right_one_column, column);
    }
    drawn_cell = cursor_cell;
    changed = false;
  }

  // After a continue the screen holds what the shell wrote, and the cursor
  // stands at the start of a row of its own.
  void draw_again() {
    measure();
    if (plain) {
      cursor = line.size;
      drawing.add("\r");
      drawing.add(prompt);
      drawing.add({line.text.data(), line.size});
      return;
    }
    draw(true);
  }

  void draw_if_changed() {
    if (changed && !plain) draw(false);
    changed = false;
  }

  LineEnd run() {
    measure();
    resumes_seen = terminal.resumes();
    line.size = 0;
    line_cells = 0;
    // The prompt was written by the caller; its last character may have left
    // the cursor waiting to wrap.
    drawn_cell = cell_of(0);
    if (!plain) settle_after_writing(drawn_cell);
    for (;;) {
      if (terminal.resumes() != resumes_seen) {
        resumes_seen = terminal.resumes();
        draw_again();
      }
      if (!terminal.byte_ready()) {
        draw_if_changed();
        drawing.flush();
      }
      Key key;
      Edit edit = read_typed(terminal, resumes_seen, key);
      // On a teletype the cursor stays at the end of the line.
      if (plain && moves_cursor(edit)) continue;
      switch (edit) {
        case Edit::insert:
          insert(key.characters());
          break;
        case Edit::left:
          move_cursor(previous_character(cursor));
          break;
        case Edit::right:
          move_cursor(next_character(cursor));
          break;
        case Edit::home:
          move_cursor(0);
          break;
        case Edit::end:
          move_cursor(line.size);
          break;
        case Edit::backspace:
          erase(previous_character(cursor), cursor);
          break;
        case Edit::delete_forward:
          erase(cursor, next_character(cursor));
          break;
        case Edit::erase_to_start:
          erase(0, cursor);
          break;
        case Edit::erase_word:
          erase_word();
          break;
        case Edit::enter:
          if (cursor != line.size) move_cursor(line.size);
          draw_if_changed();
          // A line that filled its last row has the cursor on the next row already.
          if (plain || drawn_cell == 0 || drawn_cell % width != 0) drawing.add("\r\n");
          drawing.flush();
          return LineEnd::enter;
        case Edit::end_of_file:
          if (line.size > 0) break;
          [[fallthrough]];
        case Edit::input_ended:
          draw_if_changed();
          drawing.flush();
          return LineEnd::input_ended;
        case Edit::interrupted:
        case Edit::ignored:
          break;
      }
    }
  }
};

}  // namespace

LineEnd edit_line(EditorTerminal& terminal, const EditorSequences& sequences,
                  std::string_view prompt, EditedLine& line) {
  Editor editor{terminal, sequences, prompt, line, Drawing{terminal}};
  return editor.run();
}

}  // namespace platform

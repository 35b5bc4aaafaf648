// SPDX-License-Identifier: MIT
// Reading one typed line on a terminal, with a small editor of our own.
//
// The terminal itself is left in a mode without echo and without its own line
// editing (the Terminal switches it); the editor reads the keys one by one with
// the one key reader (platform/keys.h), keeps the line, and after each change
// draws the prompt and the whole line again, with a handful of cursor motions
// taken from the terminal's description: a prompt and a few digits cost next
// to nothing to draw, and one drawing routine is easy to get right. It owns no
// modes and no signals: a stop and a continue reach it only as a count it
// compares.
//
// Keys: printable characters insert at the cursor; Left, Right, Home, End (and
// Ctrl-A, Ctrl-E), Backspace (DEL or Ctrl-H), Delete, Ctrl-U (erase to the start
// of the line), Ctrl-W (erase the word before the cursor); Enter (CR or LF) ends
// the line; Ctrl-D on an empty line is the end of the input. Every other key,
// escape sequence or control byte is read whole and ignored, and so is a
// character that does not take exactly one column (a wide one, a combining mark).
//
// The prompt and the line never take more rows than the window has: cursor
// motions cannot reach a row that has scrolled away, so a character that would
// need one more row is ignored, as one beyond the line's room is.
//
// A terminal without the motions (a dumb one, or one without a description) is
// sent no escape sequence at all: the editor only appends at the end, echoes
// each character as it comes and a Backspace as BS SP BS, and ignores the keys
// that move the cursor.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// What the editor reads from and draws on: the real terminal, or a double.
class EditorTerminal {
 public:
  // What wait_byte gives when a signal cut the wait short.
  static constexpr int wait_interrupted = -2;

  virtual ~EditorTerminal() = default;

  // The next typed byte, waiting for it if none is there; end_of_input once the
  // input has ended. Instead of waiting, wait_interrupted when resumes() is no
  // longer `resumes_seen` (so that a stop just before cannot be missed) or when
  // a signal cuts the wait short.
  virtual int wait_byte(int resumes_seen) = 0;

  // The next byte if it is there or arrives within `milliseconds`, not consumed;
  // end_of_input otherwise. Escape sequences are read with it.
  virtual int peek_byte(int milliseconds) = 0;

  // Whether a byte can be read without waiting: while typed-ahead or pasted text
  // is being taken, the line is drawn once at the end rather than per byte.
  virtual bool byte_ready() = 0;

  // How many times the program has been continued after a stop.
  virtual int resumes() = 0;

  // The width of the screen in columns.
  virtual int columns() = 0;

  // The height of the screen in rows; 0 when it is not known.
  virtual int rows() = 0;

  // Writes bytes to the terminal. Throws IoFailure.
  virtual void draw(std::string_view bytes) = 0;
};

// The cursor motions the editor draws with, without padding. A terminal whose
// description lacks one of the first four, or automatic margins, gets them all
// empty, and the editor draws as on a teletype; without the last, the editor
// goes back along a row by its start.
struct EditorSequences {
  std::string back_to_line_start;  // to column 0 of the cursor's row
  std::string up_one_row;          // same column, one row up
  std::string right_one_column;    // over a character without changing it
  std::string clear_below;         // from the cursor to the end of the screen
  std::string left_one_column;     // within the row; may be empty

  bool can_move() const { return !back_to_line_start.empty(); }
};

// The text of the line being typed. Its room is that of the terminal's own line
// editing: bytes that would pass it are ignored, so the memory it takes does not
// depend on the input.
struct EditedLine {
  static constexpr std::size_t capacity = 4095;
  std::array<char, capacity + 1> text;  // one more for the line end handed on
  std::size_t size = 0;
};

enum class LineEnd { enter, input_ended };

// Edits one line behind `prompt`, the text the cursor stands behind on its row
// (empty on a row of its own). Draws the line as it changes and, after a stop
// and a continue, draws the prompt and the line again with the cursor where it
// was. On Enter the cursor goes to the start of the next row. Returns enter, or
// input_ended when Ctrl-D came on an empty line or the input ended (`line` then
// holds what was typed before). Throws IoFailure when drawing fails.
LineEnd edit_line(EditorTerminal& terminal, const EditorSequences& sequences,
                  std::string_view prompt, EditedLine& line);

}  // namespace platform

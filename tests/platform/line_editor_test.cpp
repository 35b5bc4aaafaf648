// SPDX-License-Identifier: MIT
// The line editor driven through a terminal double: what each key does to the
// line, what stays unread, and what the screen shows, rendered by a terminal
// emulator, after any mix of edits at any width.
#include "platform/line_editor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "tests/common/case_names.h"
#include "tests/common/rendered_screen.h"

namespace tarvo {
namespace {

using tarvo::testing::PrintTo;

using platform::EditedLine;
using platform::EditorTerminal;
using platform::LineEnd;

// The sequences of an xterm-like terminal, as its description gives them.
const platform::EditorSequences xterm_sequences{"\r", "\x1b[A", "\x1b[C", "\x1b[J", "\b"};

namespace keys {
constexpr std::string_view left = "\x1b[D", right = "\x1b[C", home = "\x1b[H", end = "\x1b[F";
constexpr std::string_view del = "\x1b[3~", backspace = "\x7f", enter = "\r";
}  // namespace keys

// Typed bytes, a screen of a given width, and what the editor draws. The wait
// at byte `stop_at` is where the user presses Ctrl-Z, the shell writes its
// lines, and `fg` continues the program.
class ScriptedTerminal final : public EditorTerminal {
 public:
  ScriptedTerminal(std::string typed, int width) : typed_(std::move(typed)), width_(width) {}

  int wait_byte(int resumes_seen) override {
    if (stop_pending()) {
      stopped_ = true;
      ++resumes_;
      drawn += shell_lines;
    }
    if (resumes_ != resumes_seen && !byte_ready()) return wait_interrupted;
    if (next_ == typed_.size()) return platform::end_of_input;
    return static_cast<unsigned char>(typed_[next_++]);
  }
  int peek_byte(int) override {
    if (next_ == typed_.size()) return platform::end_of_input;
    return static_cast<unsigned char>(typed_[next_]);
  }
  // Every byte is "typed" on its own unless `pasted`: then the editor sees the
  // rest of the input waiting and draws once at the end.
  bool byte_ready() override { return pasted && next_ < typed_.size() && !stop_pending(); }
  int resumes() override { return resumes_; }
  int columns() override { return width_; }
  int rows() override { return window_rows; }
  void draw(std::string_view bytes) override { drawn.append(bytes); }

  std::string unread() const { return typed_.substr(next_); }

  static constexpr std::string_view shell_lines = "\r\n[1]+  Stopped   tarvo\r\n$ fg\r\ntarvo\r\n";
  std::string drawn;
  bool pasted = false;
  std::size_t stop_at = std::string::npos;
  int window_rows = 0;  // not known

 private:
  bool stop_pending() const { return !stopped_ && next_ == stop_at; }

  std::string typed_;
  int width_;
  std::size_t next_ = 0;
  int resumes_ = 0;
  bool stopped_ = false;
};

struct Edited {
  LineEnd end;
  std::string line;
  std::string unread;
};

Edited edit(std::string typed, std::string_view prompt = "ANUL = ") {
  ScriptedTerminal terminal(std::move(typed), 80);
  EditedLine line;
  LineEnd end = platform::edit_line(terminal, xterm_sequences, prompt, line);
  return {end, std::string(line.text.data(), line.size), terminal.unread()};
}

struct KeyCase {
  const char* name;
  std::string typed;
  std::string line;
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, GiveTheLineAndLeaveWhatFollowsTheEnterUnread) {
  Edited edited = edit(GetParam().typed + std::string(keys::enter) + "12\r");
  EXPECT_EQ(edited.end, LineEnd::enter);
  EXPECT_EQ(edited.line, GetParam().line);
  EXPECT_EQ(edited.unread, "12\r");
}

std::string operator+(std::string_view a, std::string_view b) {
  return std::string(a) + std::string(b);
}

INSTANTIATE_TEST_SUITE_P(
    Editing, Keys,
    ::testing::Values(
        KeyCase{"LeftLeftInserts", "193" + keys::left + keys::left + "9", "1993"},
        KeyCase{"HomeRightDeleteEnd",
                "9x3" + keys::home + "1" + keys::right + keys::del + keys::end + "4", "1934"},
        KeyCase{"ApplicationCursorKeys", "13\x1bOD\x1bOD9\x1bOC\x1bOC4\x1bOH2\x1bOF", "29134"},
        KeyCase{"VtHomeAndEnd", "99\x1b[1~1\x1b[4~4\x1b[7~\x1b[8~5", "19945"},
        KeyCase{"CtrlAAndCtrlE",
                "994\x01"
                "1\x05"
                "5",
                "19945"},
        KeyCase{"BackspaceAsDelAndAsCtrlH",
                "19955\x7f"
                "x\x08",
                "1995"},
        KeyCase{"BackspaceAtStartAndDeleteAtEndChangeNothing",
                "1994" + keys::del + keys::home + keys::backspace, "1994"},
        KeyCase{"CtrlUErasesToTheStart",
                "xx9" + keys::left +
                    "\x15"
                    "199",
                "1999"},
        KeyCase{"CtrlWErasesWordsBeforeTheCursor",
                "abc 12\x17\x17"
                "1995",
                "1995"},
        KeyCase{"CtrlWKeepsWhatFollowsTheCursor",
                "ab 1994" + keys::home + keys::right + keys::right + "\x17", " 1994"},
        KeyCase{"CtrlDOnATypedLineIsIgnored",
                "19\x04"
                "94",
                "1994"},
        KeyCase{"UnknownSequencesAndControlBytes",
                "19\x1bOP\x1b[1;5D\x1b[5~\x1b[200~\x1bx\t\x16\x0f\x13\x11\x1b[A\x1b[B"
                "94",
                "1994"},
        KeyCase{"LoneEscAndBrokenUtf8",
                "19\x1b"
                "\x80\xff\xc4"
                "94",
                "1994"},
        KeyCase{"Utf8CharacterIsOneCharacter", "1\xc4\x83" + keys::left + keys::del + "9", "19"},
        KeyCase{"Utf8CharacterIsInserted", "1\xc4\x83", "1\xc4\x83"},
        KeyCase{"WideCharacterAndCombiningMarkAreIgnored",
                "19\xe4\xb8\xad\xcc\x80"
                "94",
                "1994"}),
    testing::ByName{});

TEST(LineEditor, CtrlDOnAnEmptyLineIsTheEndOfTheInput) {
  Edited edited = edit(
      "1\x7f\x04"
      "5\r");
  EXPECT_EQ(edited.end, LineEnd::input_ended);
  EXPECT_EQ(edited.line, "");
  EXPECT_EQ(edited.unread, "5\r");
}

TEST(LineEditor, LineFeedEndsTheLineAsCarriageReturnDoes) {
  Edited edited = edit("7\n8\r");
  EXPECT_EQ(edited.end, LineEnd::enter);
  EXPECT_EQ(edited.line, "7");
  EXPECT_EQ(edited.unread, "8\r");
}

TEST(LineEditor, EndOfInputKeepsWhatWasTyped) {
  Edited edited = edit("19");
  EXPECT_EQ(edited.end, LineEnd::input_ended);
  EXPECT_EQ(edited.line, "19");
}

TEST(LineEditor, IgnoresCharactersBeyondItsRoomButNotTheEnter) {
  Edited edited = edit(std::string(EditedLine::capacity + 10, '7') + "\r");
  EXPECT_EQ(edited.end, LineEnd::enter);
  EXPECT_EQ(edited.line, std::string(EditedLine::capacity, '7'));
}

// What the screen shows when `prompt` and then `line` are written plainly, and
// the cursor is moved to the `cursor`th character of the line.
screens::Rendered plainly_shown(std::string_view prompt, const std::string& line,
                                std::size_t cursor, int width, int rows = 25) {
  screens::Rendered shown = screens::render(std::string(prompt) + line, rows, width);
  std::size_t cell = prompt.size() + cursor;
  shown.cursor_row = static_cast<int>(cell / static_cast<std::size_t>(width));
  shown.cursor_column = static_cast<int>(cell % static_cast<std::size_t>(width));
  return shown;
}

// The editing the user meant, the plain way.
struct Model {
  std::string line;
  std::size_t cursor = 0;
  std::size_t most_characters = std::string::npos;  // what the window leaves the line

  void apply(std::string_view key) {
    if (key == keys::left) {
      cursor -= cursor > 0;
    } else if (key == keys::right) {
      cursor += cursor < line.size();
    } else if (key == keys::home) {
      cursor = 0;
    } else if (key == keys::end) {
      cursor = line.size();
    } else if (key == keys::backspace) {
      if (cursor > 0) line.erase(--cursor, 1);
    } else if (key == keys::del) {
      if (cursor < line.size()) line.erase(cursor, 1);
    } else if (key == "\x15") {
      line.erase(0, cursor);
      cursor = 0;
    } else if (line.size() < most_characters) {
      line.insert(cursor, key);
      cursor += key.size();
    }
  }
};

constexpr std::string_view planet_prompt_width =
    "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP";
static_assert(planet_prompt_width.size() == 66);

struct WidthCase {
  int width;
  std::string_view prompt;
  bool without_left_motion = false;  // a description without cub1
  int rows = 25;                     // of the window
};

void PrintTo(const WidthCase& c, std::ostream* out) {
  *out << c.width << " columns, " << c.rows << " rows, prompt of " << c.prompt.size()
       << (c.without_left_motion ? ", no left motion" : "");
}

class DrawnLine : public ::testing::TestWithParam<WidthCase> {};

// Random edits, a few keys at a time and in pasted runs, on lines up to several
// rows long; after each run of keys the screen must show exactly the prompt and
// the line as if written plainly, with the cursor on the character it edits.
// In a window lower than the line would be, the line holds what fits.
TEST_P(DrawnLine, ShowsThePromptAndTheLineAsWrittenPlainlyWithTheCursorInPlace) {
  const int width = GetParam().width;
  const int rows = GetParam().rows;
  const std::string_view prompt = GetParam().prompt;
  const std::string_view moves[] = {keys::left,      keys::right, keys::home, keys::end,
                                    keys::backspace, keys::del,   "\x15"};
  std::mt19937 random(20261222u + static_cast<unsigned>(width));
  for (int trial = 0; trial < 150; ++trial) {
    Model model;
    model.most_characters = static_cast<std::size_t>(rows * width) - 1 - prompt.size();
    std::string typed;
    int count = std::uniform_int_distribution<int>(1, 4 * width)(random);
    for (int k = 0; k < count; ++k) {
      std::string key;
      if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
        key = moves[std::uniform_int_distribution<std::size_t>(0, std::size(moves) - 1)(random)];
      } else {
        key = std::string(1, static_cast<char>('0' + (k % 10)));
      }
      model.apply(key);
      typed += key;
    }
    ScriptedTerminal terminal(typed, width);
    terminal.pasted = trial % 2 == 1;
    terminal.window_rows = rows;
    EditedLine line;
    platform::EditorSequences sequences = xterm_sequences;
    if (GetParam().without_left_motion) sequences.left_one_column.clear();
    platform::edit_line(terminal, sequences, prompt, line);
    ASSERT_EQ(std::string(line.text.data(), line.size), model.line) << "trial " << trial;

    screens::Rendered shown = screens::render(std::string(prompt) + terminal.drawn, rows, width);
    screens::Rendered meant = plainly_shown(prompt, model.line, model.cursor, width, rows);
    ASSERT_EQ(shown.text(), meant.text()) << "trial " << trial;
    ASSERT_EQ(shown.cursor_row, meant.cursor_row) << "trial " << trial;
    ASSERT_EQ(shown.cursor_column, meant.cursor_column) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, DrawnLine,
    ::testing::Values(WidthCase{80, "ANUL = "}, WidthCase{80, planet_prompt_width},
                      WidthCase{33, planet_prompt_width}, WidthCase{20, "LUNA = "},
                      WidthCase{20, "LUNA = ", true}, WidthCase{9, ""},
                      WidthCase{20, "LUNA = ", false, 3},
                      WidthCase{33, planet_prompt_width, true, 4}, WidthCase{12, "", false, 2}),
    [](const auto& tested) {
      return std::to_string(tested.param.width) + "ColumnsPrompt" +
             std::to_string(tested.param.prompt.size()) +
             (tested.param.without_left_motion ? "NoLeftMotion" : "") +
             (tested.param.rows != 25 ? std::to_string(tested.param.rows) + "Rows" : "");
    });

TEST(LineEditor, EnterOnALineThatFillsItsRowTakesTheCursorToTheNextRowOnce) {
  for (std::size_t typed_size : {13u, 14u, 15u}) {
    ScriptedTerminal terminal(std::string(typed_size, '1') + "\r", 80);
    std::string prompt(66, 'P');
    EditedLine line;
    platform::edit_line(terminal, xterm_sequences, prompt, line);
    screens::Rendered shown = screens::render(prompt + terminal.drawn + "X");
    std::size_t cells = prompt.size() + typed_size;
    EXPECT_EQ(shown.rows[(cells + 79) / 80], "X") << typed_size;
  }
}

TEST(LineEditor, AfterAStopAndAContinueDrawsThePromptAndTheLineAgainWithTheCursorInPlace) {
  std::string typed = "194" + std::string(keys::left);
  ScriptedTerminal terminal(typed + "9\r", 80);
  terminal.stop_at = typed.size();
  EditedLine line;
  platform::edit_line(terminal, xterm_sequences, "ANUL = ", line);
  EXPECT_EQ(std::string(line.text.data(), line.size), "1994");

  screens::Rendered shown = screens::render("ANUL = " + terminal.drawn);
  EXPECT_EQ(shown.text(),
            "ANUL = 194\n"
            "[1]+  Stopped   tarvo\n"
            "$ fg\n"
            "tarvo\n"
            "ANUL = 1994\n");
  EXPECT_EQ(shown.cursor_row, 5);
  EXPECT_EQ(shown.cursor_column, 0);
}

// The whole line is drawn again on each change: that must stay a handful of
// bytes beyond the prompt and the line, wherever the cursor goes.
TEST(LineEditor, DrawsLittleMoreThanThePromptAndTheLinePerKey) {
  const std::string prompt(32, ' ');
  const std::string typed[] = {"1",
                               "9",
                               "9",
                               "4",
                               std::string(keys::home),
                               std::string(keys::end),
                               std::string(keys::left),
                               "\x7f",
                               std::string(keys::right)};
  std::string so_far;
  std::size_t drawn_before = 0;
  for (const std::string& key : typed) {
    so_far += key;
    ScriptedTerminal terminal(so_far, 80);
    EditedLine line;
    platform::edit_line(terminal, xterm_sequences, prompt + "ANUL = ", line);
    std::size_t for_key = terminal.drawn.size() - std::min(drawn_before, terminal.drawn.size());
    EXPECT_LE(for_key, prompt.size() + 7 + line.size + 16) << "after " << so_far;
    drawn_before = terminal.drawn.size();
  }
}

// A terminal without cursor motions (a dumb one, one without a description)
// gets no escape sequence: the characters as they come, BS SP BS for each one
// erased, a line end for Enter; the keys that move the cursor change nothing.
struct PlainCase {
  const char* name;
  std::string typed;
  std::string line;
  std::string drawn;
};

void PrintTo(const PlainCase& c, std::ostream* out) {
  *out << c.name;
}

class PlainTerminal : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainTerminal, EchoesAtTheEndWithoutEscapeSequences) {
  ScriptedTerminal terminal(GetParam().typed + "\r", 80);
  EditedLine line;
  EXPECT_EQ(platform::edit_line(terminal, {}, "ANUL = ", line), LineEnd::enter);
  EXPECT_EQ(std::string(line.text.data(), line.size), GetParam().line);
  EXPECT_EQ(terminal.drawn, GetParam().drawn);
  EXPECT_EQ(terminal.drawn.find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlainTerminal,
                         ::testing::Values(PlainCase{"Characters", "1994", "1994", "1994\r\n"},
                                           PlainCase{"BackspaceAsDelAndAsCtrlH",
                                                     "19955\x7f\x08"
                                                     "4",
                                                     "1994", "19955\b \b\b \b4\r\n"},
                                           PlainCase{"BackspaceOnAnEmptyLineDrawsNothing",
                                                     "\x7f"
                                                     "7",
                                                     "7", "7\r\n"},
                                           PlainCase{"ArrowsAndOtherSequencesAreIgnored",
                                                     "19" + keys::left + keys::home +
                                                         "\x1b[A\x1bOP\x1b]0;t\x07" + keys::del +
                                                         "94",
                                                     "1994", "1994\r\n"},
                                           PlainCase{"CtrlUAndCtrlW",
                                                     "12 34\x17\x15"
                                                     "5",
                                                     "5", "12 34\b \b\b \b\b \b\b \b\b \b5\r\n"},
                                           PlainCase{"Utf8CharacterIsErasedAsOneColumn",
                                                     "1\xc4\x83\x7f", "1", "1\xc4\x83\b \b\r\n"}),
                         testing::ByName{});

TEST(PlainTerminal, AfterAStopAndAContinueWritesThePromptAndTheLineOnTheNewRow) {
  ScriptedTerminal terminal("19\x1b[D94\r", 80);
  terminal.stop_at = 2;
  EditedLine line;
  platform::edit_line(terminal, {}, "ANUL = ", line);
  EXPECT_EQ(std::string(line.text.data(), line.size), "1994");
  EXPECT_EQ(terminal.drawn,
            "19" + std::string(ScriptedTerminal::shell_lines) + "\rANUL = 1994\r\n");
}

// A window too low for the prompt and a character behind it: the line is
// drawn plainly rather than over rows the cursor cannot reach.
TEST(LineEditor, InAWindowLowerThanThePromptDrawsPlainly) {
  ScriptedTerminal terminal("3" + std::string(keys::home) + "\r", 40);
  terminal.window_rows = 1;
  EditedLine line;
  platform::edit_line(terminal, xterm_sequences, planet_prompt_width, line);
  EXPECT_EQ(std::string(line.text.data(), line.size), "3");
  EXPECT_EQ(terminal.drawn, "3\r\n");
}

}  // namespace
}  // namespace tarvo

// SPDX-License-Identifier: MIT
// Entries typed on a real terminal and edited there: what each key does, pasted
// and typed-ahead text, Ctrl-Z and fg, lines wider than the screen. What the
// terminal shows is compared, rendered by a terminal emulator, not the bytes
// that drew it.
#include <signal.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/common/case_names.h"
#include "tests/common/rendered_screen.h"
#include "tests/common/screens.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/session_steps.h"

namespace tarvo::e2e {
namespace {

using tarvo::testing::PrintTo;

const std::string prompt_blanks(32, ' ');

// The part of the output from the dialogue's clearing of the screen to the day
// loop's: the dialogue as drawn.
std::string dialogue_part(const std::string& output) {
  std::size_t dialogue = output.find(clear_screen, clear_screen.size());
  std::size_t run = output.rfind(clear_screen);
  if (dialogue == std::string::npos || run <= dialogue) return "";
  return output.substr(dialogue, run - dialogue);
}

// The dialogue as the screen shows it when the four entries are written plainly
// behind their prompts, each with its Enter.
screens::Rendered plain_dialogue(const StartEntries& shown, int columns = 80) {
  std::string text = screens::dialogue_to_year + shown.year + "\n" + prompt_blanks +
                     "LUNA = " + shown.month + "\n" + prompt_blanks + "ZIUA = " + shown.day +
                     "\n\n" + screens::planet_prompt + shown.planet + "\n";
  return screens::render(std::string(clear_screen) + screens::as_terminal_shows(text), 25, columns);
}

// Runs until the first day's line shows `first_day`, then stops the run with a
// key; the dialogue it drew is then all in the output.
::testing::AssertionResult finish_run(PtySession& session, const std::string& first_day) {
  if (!session.wait_for(first_day)) {
    return ::testing::AssertionFailure() << "no \"" << first_day << "\"; output:\n"
                                         << session.output();
  }
  session.send("q");
  std::string ending = session.wait_for_exit();
  if (ending != "exit status 0") return ::testing::AssertionFailure() << ending;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult at_year_prompt(PtySession& session) {
  if (!session.wait_for(title_end)) {
    return ::testing::AssertionFailure() << "no title; output:\n" << session.output();
  }
  session.send("\r");
  if (!session.wait_for("ANUL = ")) {
    return ::testing::AssertionFailure() << "no year prompt; output:\n" << session.output();
  }
  return ::testing::AssertionSuccess();
}

struct TypedYearCase {
  const char* name;
  std::string typed;  // at the year prompt, before Enter
  std::string year;   // the entry it must give, and the line the screen must show
};

class TypedYear : public ::testing::TestWithParam<TypedYearCase> {};

TEST_P(TypedYear, GivesItsYearAndTheScreenShowsTheEditedLine) {
  PtySession session;
  ASSERT_TRUE(at_year_prompt(session));
  session.send(GetParam().typed + "\r");
  ASSERT_TRUE(session.wait_for("LUNA = ")) << session.output();
  session.send("12\r31\r3\r");
  ASSERT_TRUE(finish_run(session, "  Marte 31.12." + GetParam().year + ": "));

  screens::Rendered shown = screens::render(dialogue_part(session.output()));
  screens::Rendered meant = plain_dialogue({GetParam().year, "12", "31", "3"});
  EXPECT_EQ(shown.text(), meant.text());
  EXPECT_EQ(shown.cursor_row, meant.cursor_row);
  EXPECT_EQ(shown.cursor_column, meant.cursor_column);
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

const std::string left = "\x1b[D", right = "\x1b[C", home = "\x1b[H", end = "\x1b[F";
const std::string del = "\x1b[3~";

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedYear,
    ::testing::Values(TypedYearCase{"LeftLeftInserts", "193" + left + left + "9", "1993"},
                      TypedYearCase{"HomeRightDeleteEnd",
                                    "9x3" + home + "1" + right + del + end + "4", "1934"},
                      TypedYearCase{"LeftThenBackspace", "19933" + left + "\x7f", "1993"},
                      TypedYearCase{"BackspaceAsCtrlH", "19955\x08", "1995"},
                      TypedYearCase{"OtherHomeAndEndSequences",
                                    "94\x1bOH"
                                    "1\x1b[1~"
                                    "1\x1bOF\x1b[4~"
                                    "5",
                                    "11945"},
                      TypedYearCase{"CtrlAAndCtrlE",
                                    "4\x01"
                                    "199\x05",
                                    "1994"},
                      TypedYearCase{"CtrlUErasesToTheStart",
                                    "55\x15"
                                    "1994",
                                    "1994"},
                      TypedYearCase{"CtrlWErasesTheWordsBefore",
                                    "12 abc\x17\x17"
                                    "1995",
                                    "1995"},
                      TypedYearCase{"CtrlDOnATypedLineChangesNothing",
                                    "19\x04"
                                    "94",
                                    "1994"},
                      TypedYearCase{"UnknownSequencesChangeNothing",
                                    "19\x1bOP\x1b[5~\x1b[1;5D\x1b[A\x1bx\t\x16\x13\x0f"
                                    "94",
                                    "1994"}),
    ByName{});

struct PasteCase {
  const char* name;
  bool at_title;      // pasted at the title screen, else at the year prompt
  std::string bytes;  // what is pasted
};

class PastedDialogue : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PastedDialogue, ShowsEachEntryBehindItsPrompt) {
  PtySession session;
  if (GetParam().at_title) {
    ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  } else {
    ASSERT_TRUE(at_year_prompt(session));
  }
  session.send(GetParam().bytes);
  ASSERT_TRUE(finish_run(session, "  Venus 20.12.1992: "));

  screens::Rendered shown = screens::render(dialogue_part(session.output()));
  EXPECT_EQ(shown.text(), plain_dialogue({"1992", "12", "20", "2"}).text());
  EXPECT_EQ(session.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(Pastes, PastedDialogue,
                         ::testing::Values(PasteCase{"AtTheTitle", true, "\r1992\r12\r20\r2\r"},
                                           PasteCase{"AtTheYearPrompt", false, "1992\r12\r20\r2\r"},
                                           PasteCase{"WithLineFeeds", false, "1992\n12\n20\n2\n"},
                                           PasteCase{"WithEditingKeys", true,
                                                     "\r1922\x1b[D\x7f"
                                                     "9\x1b[F\r12\r"
                                                     "x\x7f"
                                                     "20\r\x15"
                                                     "2\r"}),
                         ByName{});

TEST(EmptyLine, TakesTheCursorToTheNextRowWithoutThePromptAndTheEntryFollowsThere) {
  PtySession session;
  ASSERT_TRUE(at_year_prompt(session));
  session.send("\r  \r1994\r12\r31\r3\r");
  ASSERT_TRUE(finish_run(session, "  Marte 31.12.1994: "));

  std::string text = screens::dialogue_to_year + "\n  \n1994\n" + prompt_blanks + "LUNA = 12\n" +
                     prompt_blanks + "ZIUA = 31\n\n" + screens::planet_prompt + "3\n";
  screens::Rendered meant =
      screens::render(std::string(clear_screen) + screens::as_terminal_shows(text));
  EXPECT_EQ(screens::render(dialogue_part(session.output())).text(), meant.text());
}

struct EndCase {
  const char* name;
  std::string typed;
  const char* status;
};

class KeyThatEndsTheDialogue : public ::testing::TestWithParam<EndCase> {};

TEST_P(KeyThatEndsTheDialogue, EndsWithItsStatusTheModesRestoredAndAnEmptyFile) {
  PtySession session;
  ASSERT_TRUE(at_year_prompt(session));
  session.send(GetParam().typed);

  EXPECT_EQ(session.wait_for_exit(), GetParam().status);
  EXPECT_EQ(session.results_file(), std::optional<std::string>(""));
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyThatEndsTheDialogue,
    ::testing::Values(EndCase{"CtrlDOnAnEmptyLine", "19\x15\x04", "exit status 106"},
                      EndCase{"CtrlDAfterAnEmptyLine", "\r\x04", "exit status 106"},
                      EndCase{"CtrlC", "19\x03", "killed by signal 2"},
                      EndCase{"CtrlBackslash", "19\x1c", "killed by signal 3"}),
    ByName{});

TEST(Suspend, FgDrawsThePromptAndTheTypedPartAgainWithTheCursorWhereItWas) {
  PtySession session;
  ASSERT_TRUE(at_year_prompt(session));
  session.send("194");
  ASSERT_TRUE(session.wait_for("194")) << session.output();
  session.send(left);
  // Ctrl-Z throws away typed bytes that are not read yet, as it should; so the
  // stop waits until Left has moved the cursor back (xterm's cub1, a backspace).
  ASSERT_TRUE(session.wait_for("\b")) << session.output();
  session.send("\x1a");
  ASSERT_TRUE(session.wait_for_stop()) << "not stopped; output:\n" << session.output();
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_now()), "");
  session.write_as_shell("\r\n[1]+  Stopped                 tarvo\r\n$ fg\r\ntarvo\r\n");
  session.signal(SIGCONT);
  ASSERT_TRUE(session.wait_for("ANUL = ")) << "no prompt again; output:\n" << session.output();
  session.send("9\r");
  ASSERT_TRUE(session.wait_for("LUNA = ")) << session.output();

  std::string rows = screens::render(session.output()).text();
  std::string redrawn =
      "$ fg\ntarvo\n" + prompt_blanks + "ANUL = 1994\n" + prompt_blanks + "LUNA =\n";
  EXPECT_TRUE(rows.ends_with(redrawn)) << rows;
  session.send("12\r31\r3\r");
  EXPECT_TRUE(finish_run(session, "  Marte 31.12.1994: "));
}

struct WideLineCase {
  const char* name;
  int columns;
  std::string typed;   // at the planet prompt
  std::string planet;  // the line as it must show
};

class WideLine : public ::testing::TestWithParam<WideLineCase> {};

TEST_P(WideLine, WrapsAsTheTerminalWrapsAndEditsAcrossTheRows) {
  PtySession session;
  session.resize(25, GetParam().columns);
  ASSERT_TRUE(enter_dialogue(session, {"1994\r", "12\r", "31\r", GetParam().typed + "\r"}));
  ASSERT_TRUE(finish_run(session, "Marte 31.12.1994: "));

  screens::Rendered shown =
      screens::render(dialogue_part(session.output()), 25, GetParam().columns);
  screens::Rendered meant =
      plain_dialogue({"1994", "12", "31", GetParam().planet}, GetParam().columns);
  EXPECT_EQ(shown.text(), meant.text());
  EXPECT_EQ(shown.cursor_row, meant.cursor_row);
}

const std::string forty_x(40, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, WideLine,
    ::testing::Values(
        // The planet prompt takes 66 of the 80 columns; 14 more fill the row exactly.
        WideLineCase{"FillsTheRowExactly", 80, "3 " + std::string(12, 'x'),
                     "3 " + std::string(12, 'x')},
        WideLineCase{"EditedOnTheRowAboveAfterWrapping", 80,
                     forty_x + home + "3 " + end + "\x7f\x7f", "3 " + std::string(38, 'x')},
        WideLineCase{"BackOverTheRowBoundary", 80,
                     "3 " + std::string(19, 'x') + std::string(8, '\x7f') + "y",
                     "3 " + std::string(11, 'x') + "y"},
        // On 40 columns even the prompts wrap.
        WideLineCase{"NarrowScreen", 40, forty_x + home + "3 " + right + del + end + "z",
                     "3 " + std::string(39, 'x') + "z"}),
    ByName{});

TEST(DumbTerminal, ItsEraseKeyErasesAndNoEscapeSequenceIsSent) {
  SessionSetup dumb;
  dumb.term = "dumb";
  PtySession session(dumb);
  std::string erase(1, static_cast<char>(session.modes_before().c_cc[VERASE]));
  ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  session.send("\r");
  ASSERT_TRUE(session.wait_for("ANUL = ")) << session.output();
  session.send("1995" + erase + "4\n");
  ASSERT_TRUE(session.wait_for("LUNA = ")) << session.output();
  std::string shown = session.output().substr(session.output().rfind("ANUL = "));
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  session.send("12\n31\n3\n");
  EXPECT_TRUE(finish_run(session, "  Marte 31.12.1994: "));
}

// A terminal the program knows no cursor motions for still edits: characters,
// Backspace echoed as BS SP BS, Enter; arrows and other sequences change
// nothing, and not one escape sequence reaches the terminal.
struct PlainTerminalCase {
  const char* name;
  std::optional<std::string> term;
};

void PrintTo(const PlainTerminalCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalWithoutMotions : public ::testing::TestWithParam<PlainTerminalCase> {};

TEST_P(TerminalWithoutMotions, EditsTheEntryPlainlyAndIgnoresArrowKeys) {
  SessionSetup setup;
  setup.term = GetParam().term;
  PtySession session(setup);
  ASSERT_TRUE(at_year_prompt(session));
  session.send("19" + left + "\x1b[A\x1bOP" + home + "95\x7f" + "4\r");
  ASSERT_TRUE(session.wait_for("LUNA = ")) << session.output();
  EXPECT_NE(session.output().find("ANUL = 1995\b \b4\r"), std::string::npos) << session.output();
  session.send("12" + right + "\r31\x1b[D\r3\x1b]0;title\x07\r");
  ASSERT_TRUE(finish_run(session, "  Marte 31.12.1994: "));
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalWithoutMotions,
                         ::testing::Values(PlainTerminalCase{"Dumb", "dumb"},
                                           PlainTerminalCase{"Unset", std::nullopt},
                                           PlainTerminalCase{"Unknown", "tarvo-terminal-of-2031"}),
                         ByName{});

// An entry pasted taller than the window, then edited: the line holds what the
// window's rows can show with the prompt, and is drawn on exactly those rows.
TEST(TallEntry, HoldsWhatTheWindowShowsAndIsDrawnOnItsOwnRows) {
  constexpr int rows = 5, columns = 20;
  PtySession session;
  session.resize(rows, columns);
  ASSERT_TRUE(at_year_prompt(session));
  session.send("1994 " + std::string(200, 'x'));
  ASSERT_TRUE(session.wait_for(std::string(20, 'x'))) << session.output();
  session.send(home + del + "1" + end + "\r");
  ASSERT_TRUE(session.wait_for("LUNA = ")) << session.output();

  // The year prompt takes 39 cells; with the cursor behind the line, 60 are left.
  std::string year = "1994 " + std::string(55, 'x');
  std::string text = screens::dialogue_to_year + year + "\n" + prompt_blanks + "LUNA = ";
  screens::Rendered meant =
      screens::render(std::string(clear_screen) + screens::as_terminal_shows(text), rows, columns);
  std::string dialogue = session.output().substr(session.output().find(clear_screen, 1));
  screens::Rendered shown = screens::render(dialogue, rows, columns);
  EXPECT_EQ(shown.text(), meant.text());
  EXPECT_EQ(shown.cursor_row, meant.cursor_row);
  EXPECT_EQ(shown.cursor_column, meant.cursor_column);
  session.send("12\r31\r3\r");
  EXPECT_TRUE(finish_run(session, "Marte 31.12.1994"));
}

}  // namespace
}  // namespace tarvo::e2e

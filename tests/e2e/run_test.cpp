// SPDX-License-Identifier: MIT
// Whole runs on a real terminal: the dialogue with the terminal's own line
// editing, the day loop, the keys and signals that end it, and the results file.
#include <signal.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/session_steps.h"

namespace tarvo::e2e {
namespace {

// A few days into a run that starts on 31.12.1994.
constexpr std::string_view fifth_day_on_screen = "  Marte  4. 1.1995: ";

std::string modes_left(const PtySession& session) {
  return mode_differences(session.modes_before(), session.modes_after());
}

// The day lines of the run's screen, when it holds nothing else but the empty
// line and the closing line at its end.
std::vector<std::string> day_lines_before_closing(const std::string& output) {
  std::vector<std::string> lines = split_lines(after_last_clear(output));
  if (lines.size() >= 2) lines.resize(lines.size() - 2);
  return lines;
}

TEST(Run, TakesTheEditedYearAndTheNumberAfterAnEmptyLineAndWritesAsManyFileLinesAsShown) {
  PtySession session;
  std::string erase(1, static_cast<char>(session.modes_before().c_cc[VERASE]));
  ASSERT_TRUE(enter_dialogue(session, {"1995" + erase + "4\n", "\n12\n", "31\n", "3\n"}));
  ASSERT_TRUE(session.wait_for(fifth_day_on_screen)) << session.output();
  session.send("q");

  ASSERT_EQ(session.wait_for_exit(), "exit status 0");
  const std::string& output = session.output();
  EXPECT_TRUE(output.ends_with("\r\n\r\n" + std::string(closing_line))) << output;
  EXPECT_EQ(output.find("LUNA = "), output.rfind("LUNA = ")) << "the month prompt was repeated";

  std::vector<std::string> screen_lines = day_lines_before_closing(output);
  EXPECT_EQ(lines_without_shape(screen_lines, screen_line_shape("Marte")), "");
  std::optional<std::string> file = session.results_file();
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->ends_with("\r\n"));
  std::vector<std::string> file_lines = split_lines(*file);
  EXPECT_EQ(lines_without_shape(file_lines, file_line_shape("Marte")), "");
  EXPECT_EQ(file_lines.size(), screen_lines.size());
  ASSERT_GE(file_lines.size(), 5u);
  EXPECT_TRUE(file_lines[0].starts_with("  Marte 31.12.1994 :   asc : ")) << file_lines[0];
  EXPECT_TRUE(file_lines[1].starts_with("  Marte  1. 1.1995 :   asc : ")) << file_lines[1];

  EXPECT_EQ(modes_left(session), "");
  EXPECT_EQ(session.unread_input(), "");
}

struct EntryCase {
  const char* name;
  const char* entry;
};

class EntryNotANumber : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryNotANumber, EndsWithStatus106AndItsNoticeAndLeavesTheFileEmpty) {
  PtySession session;
  ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  session.send("\r");
  ASSERT_TRUE(session.wait_for("ANUL = ")) << session.output();
  session.send(GetParam().entry);

  EXPECT_EQ(session.wait_for_exit(), "exit status 106");
  EXPECT_TRUE(session.wait_for("tarvo: EROARE 106: ")) << session.output();
  EXPECT_EQ(session.output().find("REZULTATELE"), std::string::npos);
  EXPECT_EQ(session.results_file(), std::optional<std::string>(""));
  EXPECT_EQ(modes_left(session), "");
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryNotANumber,
                         ::testing::Values(EntryCase{"Letters", "abc\n"},
                                           EntryCase{"LetterGluedToDigits", "12a\n"},
                                           EntryCase{"DecimalPoint", "3.5\n"}),
                         ByName{});

struct StopKeyCase {
  const char* name;
  const char* bytes;
};

class StopKey : public ::testing::TestWithParam<StopKeyCase> {};

// In the day loop every key is just a key: no signal, no flow control, no
// literal-next, and an escape sequence is read whole.
TEST_P(StopKey, EndsTheRunWithTheClosingLineAndLeavesNoByteOfItUnread) {
  PtySession session;
  ASSERT_TRUE(enter_dialogue(session, {"1994\n", "12\n", "31\n", "3\n"}));
  ASSERT_TRUE(session.wait_for(fifth_day_on_screen)) << session.output();
  session.send(GetParam().bytes);

  ASSERT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_TRUE(session.output().ends_with("\r\n\r\n" + std::string(closing_line)))
      << session.output_after_last_match();
  std::optional<std::string> file = session.results_file();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(split_lines(*file).size(), day_lines_before_closing(session.output()).size());
  EXPECT_EQ(modes_left(session), "");
  EXPECT_EQ(session.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StopKey,
    ::testing::Values(StopKeyCase{"CtrlC", "\x03"}, StopKeyCase{"CtrlZ", "\x1a"},
                      StopKeyCase{"CtrlBackslash", "\x1c"}, StopKeyCase{"CtrlS", "\x13"},
                      StopKeyCase{"CtrlV", "\x16"}, StopKeyCase{"UpArrow", "\x1b[A"},
                      StopKeyCase{"ApplicationF1", "\x1bOP"}),
    ByName{});

// A terminal that takes the lines more slowly than they are computed: the key
// stops the run between two of the pieces the screen is written in, and the
// file holds exactly the days the screen showed.
class StopKeyOnASlowTerminal : public ::testing::TestWithParam<StopKeyCase> {};

TEST_P(StopKeyOnASlowTerminal, LeavesInTheFileTheDaysTheScreenShowed) {
  PtySession session;
  ASSERT_TRUE(enter_dialogue(session, {"1994\n", "12\n", "31\n", "3\n"}));
  ASSERT_TRUE(session.wait_for(fifth_day_on_screen)) << session.output();
  session.read_slowly(20000, std::chrono::milliseconds{1000});
  session.send(GetParam().bytes);
  session.read_slowly(20000, std::chrono::milliseconds{300});

  ASSERT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_TRUE(session.output().ends_with("\r\n\r\n" + std::string(closing_line)));
  std::vector<std::string> screen_lines = day_lines_before_closing(session.output());
  std::optional<std::string> file = session.results_file();
  ASSERT_TRUE(file.has_value());
  std::vector<std::string> file_lines = split_lines(*file);
  ASSERT_EQ(file_lines.size(), screen_lines.size());
  EXPECT_GE(file_lines.size(), 100u);  // a second at 20 kB/s, some 250 lines
  for (std::size_t i = 0; i < file_lines.size(); ++i) {
    // The name and the date: "  Marte 31.12.1994"
    ASSERT_EQ(file_lines[i].substr(0, 18), screen_lines[i].substr(0, 18)) << "line " << i;
  }
  EXPECT_EQ(lines_without_shape(screen_lines, screen_line_shape("Marte")), "");
  EXPECT_EQ(modes_left(session), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, StopKeyOnASlowTerminal,
                         ::testing::Values(StopKeyCase{"Letter", "q"},
                                           StopKeyCase{"CtrlC", "\x03"}),
                         ByName{});

struct StopSignalCase {
  const char* name;
  int signal_number;
  const char* status;
};

class StopSignal : public ::testing::TestWithParam<StopSignalCase> {};

TEST_P(StopSignal, EndsTheRunWithItsStatusAndAFileOfWholeLinesOnly) {
  PtySession session;
  ASSERT_TRUE(enter_dialogue(session, {"1994\n", "12\n", "31\n", "3\n"}));
  ASSERT_TRUE(session.wait_for(fifth_day_on_screen)) << session.output();
  session.signal(GetParam().signal_number);

  EXPECT_EQ(session.wait_for_exit(), GetParam().status);
  EXPECT_EQ(session.output().find("REZULTATELE"), std::string::npos);
  std::optional<std::string> file = session.results_file();
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->ends_with("\r\n"));
  std::vector<std::string> file_lines = split_lines(*file);
  EXPECT_GE(file_lines.size(), 5u);
  EXPECT_EQ(lines_without_shape(file_lines, file_line_shape("Marte")), "");
  EXPECT_EQ(file_lines.size(), split_lines(after_last_clear(session.output())).size());
  EXPECT_EQ(modes_left(session), "");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopSignal,
    ::testing::Values(StopSignalCase{"Terminate", SIGTERM, "killed by signal 15"},
                      StopSignalCase{"HangUp", SIGHUP, "killed by signal 1"},
                      StopSignalCase{"Interrupt", SIGINT, "killed by signal 2"},
                      StopSignalCase{"Quit", SIGQUIT, "killed by signal 3"}),
    ByName{});

TEST(Run, EndsByItselfAfterTheLastDayOfYear32767) {
  PtySession session;
  ASSERT_TRUE(enter_dialogue(session, {"32767\n", "12\n", "25\n", "3\n"}));

  ASSERT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_TRUE(session.output().ends_with("\r\n\r\n" + std::string(closing_line)));
  std::vector<std::string> screen_lines = day_lines_before_closing(session.output());
  EXPECT_EQ(screen_lines.size(), 7u);
  EXPECT_EQ(lines_without_shape(screen_lines, screen_line_shape("Marte")), "");
  std::optional<std::string> file = session.results_file();
  ASSERT_TRUE(file.has_value());
  std::vector<std::string> file_lines = split_lines(*file);
  ASSERT_EQ(file_lines.size(), 7u);
  EXPECT_EQ(lines_without_shape(file_lines, file_line_shape("Marte")), "");
  EXPECT_TRUE(file_lines[0].starts_with("  Marte 25.12.32767 :")) << file_lines[0];
  EXPECT_TRUE(file_lines[6].starts_with("  Marte 31.12.32767 :")) << file_lines[6];
  EXPECT_EQ(modes_left(session), "");
}

}  // namespace
}  // namespace tarvo::e2e

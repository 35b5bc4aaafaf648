// SPDX-License-Identifier: MIT
// The title screen on a real terminal: what it shows, and what each key does there.
#include <signal.h>
#include <termios.h>

#include <optional>
#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/session_steps.h"

namespace tarvo::e2e {
namespace {

TEST(TitleScreen, ShowsTheTitleByteForByteAndEscEndsWithNothingMoreAndAnEmptyFile) {
  PtySession session;
  ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  session.send("\x1b");

  EXPECT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_EQ(session.output(), title_screen());
  EXPECT_EQ(session.results_file(), std::optional<std::string>(""));
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
  EXPECT_EQ(session.unread_input(), "");
}

struct KeyCase {
  const char* name;
  const char* bytes;
};

class KeyOtherThanEsc : public ::testing::TestWithParam<KeyCase> {};

// The whole key is taken: a byte of it left over would stand in front of the
// year typed next, and the year would not be a number.
TEST_P(KeyOtherThanEsc, LeadsToTheDialogueAndLeavesNoByteInFrontOfTheYear) {
  PtySession session;
  ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  session.send(GetParam().bytes);
  ASSERT_TRUE(session.wait_for("ANUL = ")) << session.output();
  session.send("1994\n");
  EXPECT_TRUE(session.wait_for("LUNA = ")) << session.output();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyOtherThanEsc,
    ::testing::Values(KeyCase{"Enter", "\r"}, KeyCase{"Letter", "x"}, KeyCase{"UpArrow", "\x1b[A"},
                      KeyCase{"ApplicationF1", "\x1bOP"}, KeyCase{"Delete", "\x1b[3~"},
                      KeyCase{"TwoByteCharacter", "\xc4\x83"},
                      // Alt and a key: ESC and the key at once.
                      KeyCase{"AltX", "\x1bx"}, KeyCase{"AltTwoByteCharacter", "\x1b\xc4\x83"},
                      KeyCase{"AltUpArrow", "\x1b\x1b[A"}),
    ByName{});

// Each ESC ] starts a control string that the next one ends and goes on: a
// megabyte of them is one key, and the run goes on as after any other.
TEST(TitleScreen, AMegabyteOfNestedControlStringsIsOneKeyAndTheRunGoesOn) {
  std::string strings;
  while (strings.size() < (1u << 20)) strings += "\x1b]";
  strings += "\x07";
  PtySession session;
  ASSERT_TRUE(enter_dialogue(session, {"1994\n", "1\n", "1\n", "3\n"}, strings))
      << "the program: " << session.wait_for_exit();
  ASSERT_TRUE(session.wait_for("  Marte  2. 1.1994: ")) << session.output_after_last_match();
  session.send("q");

  EXPECT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_TRUE(session.output().ends_with(closing_line)) << session.output_after_last_match();
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
  EXPECT_EQ(session.unread_input(), "");
}

struct SignalKeyCase {
  const char* name;
  const char* key;
  const char* status;
};

class SignalKeyAtTitle : public ::testing::TestWithParam<SignalKeyCase> {};

TEST_P(SignalKeyAtTitle, EndsAtOnceByTheSignalWithTheModesRestored) {
  PtySession session;
  ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  session.send(GetParam().key);

  EXPECT_EQ(session.wait_for_exit(), GetParam().status);
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, SignalKeyAtTitle,
                         ::testing::Values(SignalKeyCase{"CtrlC", "\x03", "killed by signal 2"},
                                           SignalKeyCase{"CtrlBackslash", "\x1c",
                                                         "killed by signal 3"}),
                         ByName{});

TEST(TitleScreen, CtrlZStopsWithTheModesRestoredAndContinuingTakesKeyModeAgain) {
  PtySession session;
  ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  session.send("\x1a");

  ASSERT_TRUE(session.wait_for_stop()) << "not stopped; output:\n" << session.output();
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_now()), "");

  session.signal(SIGCONT);
  ASSERT_TRUE(session.wait_for_modes([](const termios& modes) {
    return (modes.c_lflag & ECHO) == 0;
  })) << "echo still on after continuing";
  EXPECT_EQ(session.modes_now().c_lflag & ICANON, 0u);

  session.send("\x1b");
  EXPECT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_EQ(session.results_file(), std::optional<std::string>(""));
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

}  // namespace
}  // namespace tarvo::e2e

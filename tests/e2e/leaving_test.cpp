// SPDX-License-Identifier: MIT
// What a run leaves on the terminal it shares with its shell: nothing. However
// it ends (a key, a stop signal, a signal nobody expected, SIGKILL), the
// terminal's modes are back (except under SIGKILL, which nothing survives) and
// the open description the shell holds keeps its flags and its SIGIO owner;
// a signal ends the program by that same signal. And on the terminal itself:
// the clear sequence comes from its description, Alt and a key is not Esc, and
// keys typed ahead of the end do not spill into the shell.
#include <fcntl.h>
#include <signal.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/case_names.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/session_steps.h"

namespace tarvo::e2e {
namespace {

using tarvo::testing::PrintTo;

// A few days into a run that starts on 31.12.1994.
constexpr std::string_view fifth_day_on_screen = "  Marte  4. 1.1995: ";

enum class Phase { title, day_loop };

struct Ending {
  Phase phase;
  int signal_number;
};

std::string name_of(const ::testing::TestParamInfo<Ending>& tested) {
  std::string name = tested.param.phase == Phase::title ? "AtTheTitle_" : "InTheDayLoop_";
  int s = tested.param.signal_number;
  if (s >= SIGRTMIN && s <= SIGRTMAX) return name + "RTMIN" + std::to_string(s - SIGRTMIN);
  return name + sigabbrev_np(s);
}

// Every signal whose default ends a process, as far as a program can be sent it.
std::vector<int> ending_signals() {
  return {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,  SIGUSR2,  SIGALRM,
          SIGXCPU, SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV,  SIGBUS,   SIGFPE,
          SIGILL,  SIGTRAP,   SIGSYS,  SIGPWR,  SIGRTMIN, SIGRTMAX, SIGKILL};
}

std::vector<Ending> endings() {
  std::vector<Ending> all;
  for (Phase phase : {Phase::title, Phase::day_loop}) {
    for (int s : ending_signals()) all.push_back({phase, s});
  }
  return all;
}

class SignalEndsTheRun : public ::testing::TestWithParam<Ending> {};

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndsTheRun, ::testing::ValuesIn(endings()), name_of);

TEST_P(SignalEndsTheRun, ByThatSignalLeavingTheSharedTerminalAsItWas) {
  const Ending& ending = GetParam();
  PtySession session;
  if (ending.phase == Phase::title) {
    ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  } else {
    ASSERT_TRUE(enter_dialogue(session, {"1994\n", "12\n", "31\n", "3\n"}));
    ASSERT_TRUE(session.wait_for(fifth_day_on_screen)) << session.output();
  }
  session.signal(ending.signal_number);

  EXPECT_EQ(session.wait_for_exit(), "killed by signal " + std::to_string(ending.signal_number));
  EXPECT_EQ(session.description_after(), session.description_before())
      << "flags 0x" << std::hex << session.description_before().flags << " -> 0x"
      << session.description_after().flags << std::dec << ", owner "
      << session.description_before().owner << " -> " << session.description_after().owner;
  if (ending.signal_number != SIGKILL) {
    EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
  }
  std::optional<std::string> file = session.results_file();
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->find('\0'), std::string::npos);
  if (ending.phase == Phase::title) {
    EXPECT_EQ(*file, "");
  }
}

// The shell sees that its child died of Ctrl-C, not that it chose to exit, and
// stops the loop there.
TEST(Leaving, OneCtrlCAtTheTitleEndsAShellLoopOfRuns) {
  SessionSetup setup;
  setup.shell_command = "for i in 1 2 3; do \"$TARVO\"; done";
  PtySession session(setup);
  ASSERT_TRUE(session.wait_for(title_end)) << session.output();
  session.send("\x03");

  EXPECT_EQ(session.wait_for_exit(), "killed by signal 2");
  EXPECT_EQ(session.output().find(title_end), session.output().rfind(title_end))
      << "a second run started";
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

// A scripted run on the terminal piped into a reader that stops early (`| head`):
// it ends quietly by SIGPIPE with the terminal's modes back, even while the
// terminal is its keyboard; where SIGPIPE was ignored at start it stays so, and
// the closed pipe is a failure with its notice.
struct PipelineCase {
  const char* name;
  const char* run;     // the options; the shell adds "| head"
  const char* prefix;  // shell words before the run
  const char* ending;  // what the shell says of the run's end
  const char* notice;  // what the terminal must show, if anything
};

class IntoAClosedPipe : public ::testing::TestWithParam<PipelineCase> {};

INSTANTIATE_TEST_SUITE_P(
    Pipelines, IntoAClosedPipe,
    ::testing::Values(
        PipelineCase{"UntilAKey", "-p 3 -d 2000-01-01", "", "tarvo ended: 141", ""},
        PipelineCase{"SomeDays", "-p 3 -d 2000-01-01 -n 100000000", "", "tarvo ended: 141", ""},
        PipelineCase{"Csv", "-p 3 -d 2000-01-01 -u 32767-12-31 --csv", "", "tarvo ended: 141", ""},
        PipelineCase{"SigpipeIgnoredAtStart", "-p 3 -d 2000-01-01", "trap '' PIPE;",
                     "tarvo ended: 32", "tarvo: EROARE 32: "}),
    ByName{});

TEST_P(IntoAClosedPipe, EndsAsThePipelineExpectsWithTheTerminalBack) {
  const PipelineCase& c = GetParam();
  SessionSetup setup;
  setup.shell_command = std::string(c.prefix) + " \"$TARVO\" " + c.run +
                        " | head -c 300000 > /dev/null; echo \"tarvo ended: ${PIPESTATUS[0]}\"";
  PtySession session(setup);
  ASSERT_TRUE(session.wait_for(c.ending)) << session.output();
  EXPECT_EQ(session.wait_for_exit(), "exit status 0");
  if (*c.notice == '\0') {
    EXPECT_EQ(session.output().find("tarvo:"), std::string::npos) << session.output();
  } else {
    EXPECT_NE(session.output().find(c.notice), std::string::npos) << session.output();
  }
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
  EXPECT_EQ(session.description_after(), session.description_before());
}

TEST(Leaving, AKeyAtTheEndLeavesTheSharedDescriptionAsItWas) {
  PtySession session;
  ASSERT_TRUE(enter_dialogue(session, {"1994\n", "12\n", "31\n", "3\n"}));
  ASSERT_TRUE(session.wait_for(fifth_day_on_screen)) << session.output();
  session.send("q");

  ASSERT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_EQ(session.description_after(), session.description_before());
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

// An earlier program left the terminal non-blocking: the dialogue waits for
// its entries and the day loop for room on the screen, and the flag stays.
TEST(Leaving, ATerminalLeftNonblockingRunsAsUsualAndKeepsTheFlag) {
  SessionSetup setup;
  setup.nonblocking = true;
  PtySession session(setup);
  ASSERT_TRUE(enter_dialogue(session, {"1994\n", "12\n", "31\n", "3\n"}));
  ASSERT_TRUE(session.wait_for(fifth_day_on_screen)) << session.output();
  session.send("q");

  ASSERT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_TRUE(session.output().ends_with(std::string(closing_line)));
  EXPECT_EQ(session.description_after(), session.description_before());
  EXPECT_NE(session.description_after().flags & O_NONBLOCK, 0);
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

// 31 December 32767 is computed and the calendar ends: no key is tested, so the
// bytes typed behind the planet entry stay in the terminal, unread.
TEST(Leaving, KeysTypedAheadOfTheEndAreDiscardedNotLeftToTheShell) {
  PtySession session;
  ASSERT_TRUE(enter_dialogue(session, {"32767\n", "12\n", "31\n", "3\nxyz"}));

  ASSERT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_TRUE(session.output().ends_with(std::string(closing_line))) << session.output();
  EXPECT_EQ(session.unread_input(), "");
  EXPECT_EQ(mode_differences(session.modes_before(), session.modes_after()), "");
}

struct TermCase {
  const char* name;
  std::optional<std::string> term;
  std::string clear;  // as the terminal shows it
};

class ClearScreen : public ::testing::TestWithParam<TermCase> {};

// A terminal without a clear capability gets an empty line in its place, and
// no escape sequence at all.
INSTANTIATE_TEST_SUITE_P(Terminals, ClearScreen,
                         ::testing::Values(TermCase{"Xterm", "xterm", "\x1b[H\x1b[2J"},
                                           TermCase{"Linux", "linux", "\x1b[H\x1b[J"},
                                           TermCase{"Dumb", "dumb", "\r\n"},
                                           TermCase{"NoTerm", std::nullopt, "\r\n"},
                                           TermCase{"UnknownTerm", "no-such-terminal", "\r\n"}),
                         ByName{});

TEST_P(ClearScreen, ComesFromTheTerminalsDescription) {
  const TermCase& c = GetParam();
  SessionSetup setup;
  setup.term = c.term;
  PtySession session(setup);
  ASSERT_TRUE(enter_dialogue(session, {"32767\n", "12\n", "31\n", "3\n"}));
  ASSERT_EQ(session.wait_for_exit(), "exit status 0");

  const std::string& output = session.output();
  EXPECT_TRUE(output.starts_with(c.clear + screens::as_terminal_shows(screens::title_screen)))
      << output;
  // The title, the dialogue and the day lines each begin with one.
  std::size_t clears = 0;
  for (std::size_t at = output.find(c.clear); at != std::string::npos;
       at = output.find(c.clear, at + c.clear.size())) {
    ++clears;
  }
  if (c.clear.starts_with("\x1b")) {
    EXPECT_EQ(clears, 3u) << output;
  } else {
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace tarvo::e2e

// SPDX-License-Identifier: MIT
// Stop signals: in the middle of a long run the current day is finished and
// the file closed whole; before the day loop the run ends at once. Either way
// the program then dies by the signal itself, so that its caller (a shell
// loop, a script) sees it.
#include <csignal>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

using tarvo::testing::PrintTo;

constexpr int signal_status_base = 128;

// A stop signal ends the run without the failure notice; if one is written it
// must still be a single line naming the status.
::testing::AssertionResult at_most_a_notice(const std::string& notice, int status) {
  if (notice.empty()) return ::testing::AssertionSuccess();
  return is_notice_naming(notice, status);
}

struct SignalName {
  std::string operator()(const ::testing::TestParamInfo<int>& tested) const {
    return sigabbrev_np(tested.param);
  }
};

class StopSignalDuringRun : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalDuringRun,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT), SignalName{});

TEST_P(StopSignalDuringRun, FileHoldsWholeLinesOfExactlyTheShownDays) {
  const int signal_number = GetParam();
  TempDir dir;
  Child child(dir, {});
  // Input stays open with nothing typed: only the signal ends the run.
  child.type(typed_dialogue(1994, 1, 1, 3));
  ASSERT_TRUE(child.read_screen(200'000));
  // The signal comes while the program waits to write a buffer of lines to the
  // screen, with the file's part of that buffer not yet written.
  ASSERT_TRUE(child.stall_until_blocked_on_screen());
  child.send(signal_number);
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_signal(ending, signal_number));
  EXPECT_TRUE(at_most_a_notice(child.notice(), signal_status_base + signal_number));

  ScreenDays shown = screen_days(child.screen());
  EXPECT_EQ(shown.cut_short, "");
  EXPECT_FALSE(shown.closing_shown);
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  FileDays stored = file_days(*file);
  EXPECT_EQ(stored.cut_short, "") << "the file holds whole lines only";
  EXPECT_EQ(stored.whole.size(), shown.whole.size()) << "every shown day is in the file";
  EXPECT_TRUE(file_lines_were_shown(stored.whole, shown.whole));
}

struct EarlySignalCase {
  const char* name;
  std::string typed;   // what comes before the program waits
  std::string screen;  // what it has shown by then
  int signal_number;
};

class StopSignalBeforeRun : public ::testing::TestWithParam<EarlySignalCase> {};

INSTANTIATE_TEST_SUITE_P(Waits, StopSignalBeforeRun,
                         ::testing::Values(EarlySignalCase{"AtTheTitle", "", title_screen, SIGTERM},
                                           EarlySignalCase{"AtTheYearPrompt", "\n",
                                                           title_screen + dialogue_to_year,
                                                           SIGHUP}),
                         ByName{});

TEST_P(StopSignalBeforeRun, EndsAtOnceWithAnEmptyFile) {
  const EarlySignalCase& c = GetParam();
  TempDir dir;
  Child child(dir, {});
  child.type(c.typed);
  ASSERT_TRUE(child.read_screen(c.screen.size()));
  child.send(c.signal_number);
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_signal(ending, c.signal_number));
  EXPECT_EQ(child.screen(), c.screen);
  EXPECT_EQ(read_whole_file(dir / "tarvo.dat"), "");
}

}  // namespace
}  // namespace tarvo::faults

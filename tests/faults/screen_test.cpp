// SPDX-License-Identifier: MIT
// The screen fails: a pipe nobody reads, a full device, no descriptor at all,
// or a pipe closed in the middle of a run.
#include <cerrno>

#include <ostream>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

using tarvo::testing::PrintTo;

struct UnwritableCase {
  const char* name;
  Screen screen;
  int error_number;
};

class ScreenCannotBeWritten : public ::testing::TestWithParam<UnwritableCase> {};

INSTANTIATE_TEST_SUITE_P(Screens, ScreenCannotBeWritten,
                         ::testing::Values(
                             // A closed pipe is an error to report, not a reason to die of SIGPIPE.
                             UnwritableCase{"ClosedPipe", Screen::closed_pipe, EPIPE},
                             UnwritableCase{"FullDevice", Screen::dev_full, ENOSPC},
                             // With descriptor 1 free, the results file must not take its place.
                             UnwritableCase{"NoDescriptor", Screen::closed, EBADF}),
                         ByName{});

TEST_P(ScreenCannotBeWritten, EndsWithTheErrorNumberAndAnEmptyFile) {
  TempDir dir;
  ChildSetup setup;
  setup.screen = GetParam().screen;
  Child child(dir, setup);
  child.type(typed_dialogue(1994, 1, 1, 3));
  child.end_input();
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, GetParam().error_number);
  EXPECT_TRUE(is_notice_naming(child.notice(), GetParam().error_number));
  EXPECT_EQ(read_whole_file(dir / "tarvo.dat"), "") << "no day reached the screen";
}

TEST(ScreenClosedDuringRun, FileKeepsExactlyTheDaysThatReachedTheScreen) {
  TempDir dir;
  Child child(dir, {});
  child.type(typed_dialogue(1994, 1, 1, 3));
  // Several buffers of lines have gone through when the pipe closes, one of
  // them usually in the middle of being written.
  ASSERT_TRUE(child.read_screen(300'000));
  ASSERT_TRUE(child.close_screen_after_draining());
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, EPIPE);
  EXPECT_TRUE(is_notice_naming(child.notice(), EPIPE));

  ScreenDays shown = screen_days(child.screen());
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  FileDays stored = file_days(*file);
  EXPECT_EQ(stored.cut_short, "") << "the file holds whole lines only";
  EXPECT_EQ(stored.whole.size(), shown.whole.size())
      << "a line cut short on the screen was not shown: " << shown.cut_short.size() << " bytes";
  EXPECT_TRUE(file_lines_were_shown(stored.whole, shown.whole));
}

TEST(NoticeCannotBeWritten, StatusStillNamesTheFailureAndTheFileStaysClean) {
  TempDir dir;
  ChildSetup setup;
  setup.screen = Screen::dev_full;
  setup.notice = Notice::closed;
  Child child(dir, setup);
  child.type(typed_dialogue(1994, 1, 1, 3));
  child.end_input();
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, ENOSPC);
  // With descriptor 2 free, the results file must not take its place either.
  EXPECT_EQ(read_whole_file(dir / "tarvo.dat"), "");
}

}  // namespace
}  // namespace tarvo::faults

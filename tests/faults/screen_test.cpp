// SPDX-License-Identifier: MIT
// The screen fails: a pipe nobody reads, a full device, no descriptor at all,
// or a pipe closed in the middle of a run.
#include <cerrno>
#include <cstdio>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "astro/calendar.h"
#include "tests/common/case_names.h"
#include "tests/common/lines.h"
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

// The Julian Day of the date a results-file line is for ("  Venus  5.10.1582 : ...").
double julian_day_of_file_line(const std::string& line) {
  int day = 0;
  int month = 0;
  int year = 0;
  if (std::sscanf(line.c_str(), "%*s %d. %d.%d", &day, &month, &year) != 3) return -1;
  return astro::julian_day(0, 0, 0, 0, static_cast<std::int16_t>(day),
                           static_cast<std::int16_t>(month), static_cast<std::int16_t>(year), 0);
}

// A CSV run leaves out the row of a day whose instant an earlier row showed
// (6 to 14 October 1582 here, whose Julian Days come before the 5th's), while
// the file gets every day's line. The file must keep the lines of the days up
// to the last row that reached the screen whole, the days left out among them,
// and none after: here nine such days lie after the cut, in the same buffer.
TEST(ScreenClosedDuringCsvRun, FileKeepsTheDaysUpToTheLastShownRowThoseLeftOutIncluded) {
  TempDir dir;
  ChildSetup setup;
  setup.arguments = {"-p",    "2",  "-d",        "1574-07-01", "-n", "20000",
                     "--csv", "-o", "tarvo.dat", "-j",         "1"};
  Child child(dir, setup);
  ASSERT_TRUE(child.read_screen(100'000));
  ASSERT_TRUE(child.close_screen_after_draining());
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ending);

  testing::CutLines rows = testing::cut_lines(child.screen(), "\n");
  ASSERT_GE(rows.whole.size(), 2U) << "the header and at least one row";
  const double last_shown = std::stod(rows.whole.back().substr(rows.whole.back().find(',') + 1));
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  FileDays stored = file_days(*file);
  EXPECT_EQ(stored.cut_short, "");
  ASSERT_FALSE(stored.whole.empty());
  EXPECT_LE(julian_day_of_file_line(stored.whole.back()), last_shown)
      << "the file's last day was never shown: " << stored.whole.back();

  // The same run to its end: which days follow the last shown row without a
  // row of their own.
  TempDir whole_dir;
  Child whole(whole_dir, setup);
  std::optional<Ending> whole_ending = whole.finish();
  ASSERT_TRUE(ended_by_exit(whole_ending));
  std::optional<std::string> whole_file = read_whole_file(whole_dir / "tarvo.dat");
  ASSERT_TRUE(whole_file);
  std::vector<std::string> every_day = file_days(*whole_file).whole;
  std::size_t expected = 0;
  while (expected < every_day.size() &&
         julian_day_of_file_line(every_day[expected]) <= last_shown) {
    ++expected;
  }
  ASSERT_LT(expected, every_day.size());
  EXPECT_EQ(stored.whole.size(), expected);
  EXPECT_TRUE(std::equal(stored.whole.begin(), stored.whole.end(), every_day.begin()));
}

}  // namespace
}  // namespace tarvo::faults

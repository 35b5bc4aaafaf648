// SPDX-License-Identifier: MIT
// The calendar's last year: the run ends by itself after 31 December 32767.
#include <ostream>

#include <gtest/gtest.h>

#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

TEST(CalendarEnd, RunFromLateDecember32767EndsCleanlyAfterItsLastDay) {
  TempDir dir;
  Child child(dir, {});
  // Input stays open and no key comes: only the calendar can end this run.
  child.type(typed_dialogue(32767, 12, 25, 3));
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << child.notice();
  EXPECT_EQ(child.notice(), "");

  ScreenDays shown = screen_days(child.screen());
  EXPECT_TRUE(shown.closing_shown);
  ASSERT_EQ(shown.whole.size(), 7u);
  for (std::size_t i = 0; i < shown.whole.size(); ++i) {
    EXPECT_EQ(date_of(shown.whole[i]), std::to_string(25 + i) + ".12.32767");
  }
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  FileDays stored = file_days(*file);
  EXPECT_EQ(stored.cut_short, "");
  EXPECT_EQ(stored.whole.size(), shown.whole.size());
  EXPECT_TRUE(file_lines_were_shown(stored.whole, shown.whole));
}

}  // namespace
}  // namespace tarvo::faults

// SPDX-License-Identifier: MIT
// The day numbers of the day loop's calendar, which scripted runs step through.
#include "app/loop_calendar.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

bool same(const LoopDate& a, const LoopDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

TEST(LoopCalendar, EveryDayFollowsTheDayBeforeAndReadsBackToItsNumber) {
  const std::int64_t first = loop_day_number(first_loop_date);
  const std::int64_t last = loop_day_number(last_loop_date);
  LoopDate previous = loop_date_of(first);
  ASSERT_TRUE(same(previous, first_loop_date));
  for (std::int64_t n = first + 1; n <= last; ++n) {
    LoopDate date = loop_date_of(n);
    bool next_in_month =
        date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
    bool first_of_next_month =
        date.day == 1 &&
        previous.day == month_length(previous.month, leap_year_of(previous.year)) &&
        ((date.year == previous.year && date.month == previous.month + 1) ||
         (date.year == previous.year + 1 && date.month == 1 && previous.month == 12));
    ASSERT_TRUE(next_in_month || first_of_next_month)
        << date.day << "." << date.month << "." << date.year << " after " << previous.day << "."
        << previous.month << "." << previous.year;
    ASSERT_EQ(loop_day_number(date), n);
    previous = date;
  }
  EXPECT_TRUE(same(previous, last_loop_date));
}

struct DayCountCase {
  LoopDate from, to;
  std::int64_t days;
};

class LoopDayCount : public ::testing::TestWithParam<DayCountCase> {};

INSTANTIATE_TEST_SUITE_P(
    Spans, LoopDayCount,
    ::testing::Values(DayCountCase{{1900, 2, 28}, {1900, 3, 1}, 2},     // 29 February 1900 is a day
                      DayCountCase{{1582, 10, 4}, {1582, 10, 15}, 11},  // no days left out
                      DayCountCase{{-1, 12, 31}, {0, 1, 1}, 1},
                      DayCountCase{{-4, 1, 1}, {-3, 1, 1}, 366},  // year -4 is a leap year
                      DayCountCase{{2000, 1, 1}, {2100, 1, 1}, 36525}));

TEST_P(LoopDayCount, CountsEveryFourthYearAsLeap) {
  const DayCountCase& c = GetParam();
  EXPECT_EQ(loop_day_number(c.to) - loop_day_number(c.from), c.days);
}

}  // namespace
}  // namespace tarvo

// SPDX-License-Identifier: MIT
// The day sequence, on every path this build and this CPU have: the dates
// follow the calendar, the span's step and count, and every day prints as the
// doubles print it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/day.h"
#include "tests/common/reference_day.h"
#include "app/planets.h"
#include "app/result_line.h"
#include "astro/calendar.h"
#include "astro/lanes.h"

namespace tarvo::testing {
namespace {

std::vector<DayPath> paths_here() {
  std::vector<DayPath> paths = {DayPath::doubles};
  if (astro::lanes_available()) paths.push_back(DayPath::lanes);
  return paths;
}

std::string lines_of_day(const astro::ApparentPlace& place, astro::PlanetIndex planet,
                         const LoopDate& date) {
  std::array<char, max_result_line> screen{};
  std::array<char, max_result_line> file{};
  ResultLineSizes sizes = format_result_lines(place, planet_name_of(planet), date.day, date.month,
                                              date.year, screen.data(), file.data());
  return std::string(screen.data(), sizes.screen) + std::string(file.data(), sizes.file);
}

DayState state_on(LoopDate date, astro::PlanetIndex planet) {
  DayState state;
  state.year = date.year;
  state.month = date.month;
  state.day = date.day;
  state.planet = planet;
  return state;
}

// Every day the sequence of `span` hands out on `path`.
std::vector<Day> days_of(const DaySpan& span, DayPath path) {
  std::vector<Day> days;
  DaySequence sequence(span, {.path = path});
  while (const Day* day = sequence.next()) days.push_back(*day);
  return days;
}

struct DatesCase {
  LoopDate first;
  // The first date and those after it, up to the calendar's end.
  std::vector<LoopDate> dates;
};

class DaySequenceOnPath : public ::testing::TestWithParam<DayPath> {};

TEST_P(DaySequenceOnPath, FollowsTheCalendarAndStopsAtItsEnd) {
  const DatesCase cases[] = {
      {{1996, 2, 27},
       {{1996, 2, 27},
        {1996, 2, 28},
        {1996, 2, 29},
        {1996, 3, 1},
        {1996, 3, 2},
        {1996, 3, 3},
        {1996, 3, 4},
        {1996, 3, 5},
        {1996, 3, 6},
        {1996, 3, 7},
        {1996, 3, 8},
        {1996, 3, 9},
        {1996, 3, 10},
        {1996, 3, 11},
        {1996, 3, 12},
        {1996, 3, 13}}},
      {{1900, 2, 28},
       {{1900, 2, 28},
        {1900, 2, 29},
        {1900, 3, 1},
        {1900, 3, 2},
        {1900, 3, 3},
        {1900, 3, 4},
        {1900, 3, 5},
        {1900, 3, 6},
        {1900, 3, 7},
        {1900, 3, 8},
        {1900, 3, 9},
        {1900, 3, 10},
        {1900, 3, 11},
        {1900, 3, 12},
        {1900, 3, 13},
        {1900, 3, 14}}},
      {{1994, 4, 31},
       {{1994, 4, 31},
        {1994, 5, 1},
        {1994, 5, 2},
        {1994, 5, 3},
        {1994, 5, 4},
        {1994, 5, 5},
        {1994, 5, 6},
        {1994, 5, 7},
        {1994, 5, 8},
        {1994, 5, 9},
        {1994, 5, 10},
        {1994, 5, 11},
        {1994, 5, 12},
        {1994, 5, 13},
        {1994, 5, 14},
        {1994, 5, 15}}},
      {{-1, 12, 28},
       {{-1, 12, 28},
        {-1, 12, 29},
        {-1, 12, 30},
        {-1, 12, 31},
        {0, 1, 1},
        {0, 1, 2},
        {0, 1, 3},
        {0, 1, 4},
        {0, 1, 5},
        {0, 1, 6},
        {0, 1, 7},
        {0, 1, 8},
        {0, 1, 9},
        {0, 1, 10},
        {0, 1, 11},
        {0, 1, 12}}},
      {{32767, 12, 26},
       {{32767, 12, 26},
        {32767, 12, 27},
        {32767, 12, 28},
        {32767, 12, 29},
        {32767, 12, 30},
        {32767, 12, 31}}},
      {{32767, 12, 30}, {{32767, 12, 30}, {32767, 12, 31}}},
      {{32767, 12, 31}, {{32767, 12, 31}}},
  };
  for (const DatesCase& c : cases) {
    // As many days as the case lists, and one more where the calendar has it.
    const auto asked = static_cast<std::int64_t>(c.dates.size()) + 1;
    DaySequence sequence({.planet = 3, .start = c.first, .days = asked}, {.path = GetParam()});
    for (const LoopDate& expected : c.dates) {
      const Day* day = sequence.next();
      ASSERT_NE(day, nullptr) << c.first.year;
      EXPECT_EQ(day->date.year, expected.year);
      EXPECT_EQ(day->date.month, expected.month);
      EXPECT_EQ(day->date.day, expected.day);
    }
    const bool calendar_end =
        c.dates.back().year == 32767 && c.dates.back().month == 12 && c.dates.back().day == 31;
    const Day* after = sequence.next();
    EXPECT_EQ(after == nullptr, calendar_end) << c.first.year;
    if (calendar_end) {
      EXPECT_EQ(sequence.end(), SequenceEnd::calendar_ended);
      EXPECT_EQ(sequence.next(), nullptr) << "an ended sequence stays ended";
    }
  }
}

// A span hands out its count of days and no more, whether the count ends
// within a batch or on its edge; a step counts days of the loop's calendar.
TEST_P(DaySequenceOnPath, HandsOutTheSpansCountAtItsStep) {
  struct CountCase {
    LoopDate start;
    std::int64_t step;
    std::int64_t days;
    LoopDate last;
  };
  const CountCase cases[] = {
      {{2000, 1, 1}, 1, 1, {2000, 1, 1}},         {{2000, 1, 1}, 1, 12, {2000, 1, 12}},
      {{2000, 1, 1}, 1, 13, {2000, 1, 13}},       {{2000, 1, 1}, 1, 25, {2000, 1, 25}},
      {{1900, 2, 1}, 7, 5, {1900, 2, 29}},        {{1999, 12, 31}, 366, 3, {2002, 1, 1}},
      {{32767, 12, 1}, 10, 100, {32767, 12, 31}},
  };
  for (const CountCase& c : cases) {
    const std::vector<Day> days =
        days_of({.planet = 4, .start = c.start, .step = c.step, .days = c.days}, GetParam());
    const std::int64_t expected_count =
        std::min(c.days, (loop_day_number(last_loop_date) - loop_day_number(c.start)) / c.step + 1);
    ASSERT_EQ(static_cast<std::int64_t>(days.size()), expected_count) << c.start.year;
    for (std::size_t i = 0; i < days.size(); ++i) {
      EXPECT_EQ(loop_day_number(days[i].date),
                loop_day_number(c.start) + static_cast<std::int64_t>(i) * c.step);
      EXPECT_EQ(days[i].julian_day, astro::julian_day(0, 0, 0, 0, days[i].date.day,
                                                      days[i].date.month, days[i].date.year, 0));
    }
    EXPECT_EQ(days.back().date.year, c.last.year);
    EXPECT_EQ(days.back().date.month, c.last.month);
    EXPECT_EQ(days.back().date.day, c.last.day);
  }
}

// The sequence takes each Julian Day from the day before where it can; every
// one must still be the Julian Day of its own date, wherever the loop's calendar
// and the Julian Day's part or the formula jumps: a typed day 0 or 31 April,
// 29 February of a century year, the reform of October 1582, month and year
// ends, negative years, and a time-zone offset.
TEST_P(DaySequenceOnPath, CarriesTheJulianDayOfEachDate) {
  struct Start {
    LoopDate date;
    std::int16_t offset_hours_1;
    std::int16_t offset_hours_2;
  };
  const Start starts[] = {
      {{2000, 1, 0}, 0, 0},    {{1994, 4, 31}, 0, 0},  {{1900, 2, 25}, 0, 0},
      {{1700, 2, 27}, 0, 0},   {{1582, 9, 28}, 0, 0},  {{1582, 10, 2}, 0, 0},
      {{1582, 10, 10}, 0, 0},  {{1582, 10, 27}, 0, 0}, {{-1, 12, 28}, 0, 0},
      {{-4713, 1, 1}, 0, 0},   {{-32768, 1, 1}, 0, 0}, {{32767, 12, 25}, 0, 0},
      {{1999, 12, 29}, 3, -1}, {{2000, 3, 1}, -2, 0},
  };
  for (const Start& start : starts) {
    // Three batches' worth, so that Julian Days carry over from batch to batch.
    const std::vector<Day> days = days_of({.planet = 3,
                                           .start = start.date,
                                           .days = 3 * astro::lane_count,
                                           .offset_hours_1 = start.offset_hours_1,
                                           .offset_hours_2 = start.offset_hours_2},
                                          GetParam());
    for (const Day& day : days) {
      const LoopDate& d = day.date;
      EXPECT_EQ(day.julian_day, astro::julian_day(0, 0, start.offset_hours_1, start.offset_hours_2,
                                                  d.day, d.month, d.year, 0))
          << d.day << "." << d.month << "." << d.year;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, DaySequenceOnPath, ::testing::ValuesIn(paths_here()),
                         [](const ::testing::TestParamInfo<DayPath>& param) {
                           return param.param == DayPath::lanes ? "lanes" : "doubles";
                         });

// Runs of days over every planet and the whole calendar, as the day loop takes
// them: the lines of each path against those of compute_day.
TEST(DaySequence, EveryPathPrintsTheLinesOfComputeDay) {
  const LoopDate starts[] = {{-32768, 1, 1}, {-4713, 1, 1}, {-2000, 3, 1},  {0, 2, 27},
                             {1582, 10, 1},  {2000, 1, 1},  {9999, 12, 25}, {32767, 12, 1}};
  for (DayPath path : paths_here()) {
    for (astro::PlanetIndex planet = 1; planet <= 7; ++planet) {
      for (const LoopDate& start : starts) {
        for (const Day& day :
             days_of({.planet = planet, .start = start, .days = 25 * astro::lane_count}, path)) {
          DayState one = state_on(day.date, planet);
          compute_day(one);
          ASSERT_EQ(lines_of_day(day.place, planet, day.date),
                    lines_of_day(one.place, planet, day.date))
              << "planet " << planet << " path " << static_cast<int>(path);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvo::testing

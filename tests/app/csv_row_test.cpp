// SPDX-License-Identifier: MIT
// The dates of CSV rows: the civil date of each row's Julian Day, and the days
// of the loop's calendar that get no row of their own.
#include "app/csv_row.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/loop_calendar.h"
#include "astro/calendar.h"
#include "tests/common/case_names.h"

namespace tarvo {
namespace {

using testing::ByName;

std::string text_of(const CivilDate& date) {
  return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
         std::to_string(date.day);
}

double julian_day_of(std::int32_t year, int month, int day) {
  return astro::julian_day(0, 0, 0, 0, static_cast<std::int16_t>(day),
                           static_cast<std::int16_t>(month), static_cast<std::int16_t>(year), 0);
}

struct CivilDateCase {
  const char* name;
  double julian_day;
  CivilDate date;
};

void PrintTo(const CivilDateCase& c, std::ostream* out) {
  *out << c.name;
}

class CivilDateOf : public ::testing::TestWithParam<CivilDateCase> {};

// The Julian Days are those of J. Meeus, Astronomical Algorithms (2nd ed.,
// 1998), chapter 7 and table 7.a, and the two sides of the Gregorian reform.
INSTANTIATE_TEST_SUITE_P(
    Dates, CivilDateOf,
    ::testing::Values(CivilDateCase{"Sputnik", 2436116.31, {1957, 10, 4}},
                      CivilDateCase{"J2000Noon", 2451545.0, {2000, 1, 1}},
                      CivilDateCase{"LateInTheDay", 2451545.49, {2000, 1, 1}},
                      CivilDateCase{"NextMidnight", 2451545.5, {2000, 1, 2}},
                      CivilDateCase{"Year1988", 2447332.0, {1988, 6, 19}},
                      CivilDateCase{"NoLeapDayIn1900", 2415079.5, {1900, 3, 1}},
                      CivilDateCase{"LastDayOfFebruary1900", 2415078.5, {1900, 2, 28}},
                      CivilDateCase{"LeapDayIn2000", 2451603.5, {2000, 2, 29}},
                      CivilDateCase{"Gregorian1600", 2305812.5, {1600, 12, 31}},
                      CivilDateCase{"FirstGregorianDay", 2299160.5, {1582, 10, 15}},
                      CivilDateCase{"LastJulianDay", 2299159.5, {1582, 10, 4}},
                      CivilDateCase{"Julian837", 2026871.8, {837, 4, 10}},
                      CivilDateCase{"Julian333", 1842713.0, {333, 1, 27}},
                      CivilDateCase{"YearZeroJanuaryFirst", 1721057.5, {0, 1, 1}},
                      CivilDateCase{"YearMinus584", 1507900.13, {-584, 5, 28}},
                      CivilDateCase{"LeapDayOfYearMinus1000", 1355866.5, {-1000, 2, 29}},
                      CivilDateCase{"YearMinus1001", 1355671.4, {-1001, 8, 17}},
                      CivilDateCase{"JulianDayZero", 0.0, {-4712, 1, 1}},
                      CivilDateCase{"MidnightBeforeJulianDayZero", -0.5, {-4712, 1, 1}},
                      CivilDateCase{"DayBeforeJulianDayZero", -1.0, {-4713, 12, 31}}),
    ByName{});

TEST_P(CivilDateOf, IsTheDateOfTheJulianDayInTheMixedCalendar) {
  EXPECT_EQ(text_of(civil_date_of(GetParam().julian_day)), text_of(GetParam().date));
}

bool is_leap_year(std::int32_t year) {
  if (year < 1582) return year % 4 == 0;
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int days_in_month(std::int32_t year, int month) {
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return lengths[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

// Over the whole range of the program's dates: the date of each Julian Day is
// the day after the date of the one before (4 to 15 October 1582 the only
// jump), and the Julian Day of that date is the one it came from.
TEST(CivilDate, EveryJulianDayIsTheNextDateAndReadsBackThroughTheJulianDay) {
  const double first = julian_day_of(-32768, 1, 1);
  const double last = julian_day_of(32767, 12, 31);
  CivilDate previous = civil_date_of(first);
  ASSERT_EQ(text_of(previous), "-32768-1-1");
  for (double julian_day = first + 1; julian_day <= last; ++julian_day) {
    CivilDate date = civil_date_of(julian_day);
    CivilDate expected = previous;
    if (previous.year == 1582 && previous.month == 10 && previous.day == 4) {
      expected.day = 15;
    } else if (previous.day < days_in_month(previous.year, previous.month)) {
      ++expected.day;
    } else if (previous.month < 12) {
      expected = {previous.year, previous.month + 1, 1};
    } else {
      expected = {previous.year + 1, 1, 1};
    }
    // Fields compared, not texts: 24 million dates.
    if (date.year != expected.year || date.month != expected.month || date.day != expected.day) {
      FAIL() << "Julian Day " << julian_day << ": " << text_of(date) << ", not "
             << text_of(expected);
    }
    if (julian_day_of(date.year, date.month, date.day) != julian_day) {
      FAIL() << text_of(date) << " reads back to another Julian Day than " << julian_day;
    }
    previous = date;
  }
  EXPECT_EQ(text_of(previous), "32767-12-31");
}

struct RowDateCase {
  const char* name;
  LoopDate date;  // of the loop's calendar
  const char* written;
};

void PrintTo(const RowDateCase& c, std::ostream* out) {
  *out << c.name;
}

class CsvRowDate : public ::testing::TestWithParam<RowDateCase> {};

INSTANTIATE_TEST_SUITE_P(
    Dates, CsvRowDate,
    ::testing::Values(RowDateCase{"LeapDayThatIsNotCivil", {1900, 2, 29}, "1900-03-01"},
                      RowDateCase{"CivilLeapDay", {2000, 2, 29}, "2000-02-29"},
                      RowDateCase{"JulianLeapDay", {1500, 2, 29}, "1500-02-29"},
                      RowDateCase{"FifthOfOctober1582", {1582, 10, 5}, "1582-10-15"},
                      RowDateCase{"TenthOfOctober1582", {1582, 10, 10}, "1582-09-30"},
                      RowDateCase{"FifteenthOfOctober1582", {1582, 10, 15}, "1582-10-15"},
                      RowDateCase{"Ides", {-44, 3, 15}, "-0044-03-15"},
                      RowDateCase{"FirstOfAll", {-32768, 1, 1}, "-32768-01-01"},
                      RowDateCase{"LastOfAll", {32767, 12, 31}, "32767-12-31"}),
    ByName{});

TEST_P(CsvRowDate, IsTheCivilDateOfTheDaysJulianDay) {
  const LoopDate& date = GetParam().date;
  const Day day{date, 0, julian_day_of(date.year, date.month, date.day), {}};
  char row[max_csv_row];
  std::string written(row, format_csv_row(day, row));
  EXPECT_EQ(written.substr(0, written.find(',')), GetParam().written) << written;
}

std::string text_of(const LoopDate& date) {
  return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
         std::to_string(date.day);
}

// A walk through the loop's days from 1500 to 2400: the days kept give every
// civil date once, in order, and the days left out are exactly those whose
// instants rows before them have shown.
TEST(CsvRowFilter, KeepsOneRowPerCivilDateAndLeavesOutTheLoopsOwnDays) {
  CsvRowFilter rows;
  std::vector<std::string> left_out;
  double last_kept = 0;
  LoopDate date{1500, 1, 1};
  ASSERT_TRUE(rows.keeps(julian_day_of(date.year, date.month, date.day)));
  last_kept = julian_day_of(date.year, date.month, date.day);
  while (step_date(date) && date.year <= 2400) {
    const double julian_day = julian_day_of(date.year, date.month, date.day);
    if (!rows.keeps(julian_day)) {
      left_out.push_back(text_of(date));
      continue;
    }
    const double expected = last_kept == 2299159.5 ? 2299160.5 : last_kept + 1;
    ASSERT_EQ(julian_day, expected) << text_of(date) << " skips or repeats a civil date";
    last_kept = julian_day;
  }
  const std::vector<std::string> expected = {"1582-10-6",  "1582-10-7",  "1582-10-8",  "1582-10-9",
                                             "1582-10-10", "1582-10-11", "1582-10-12", "1582-10-13",
                                             "1582-10-14", "1582-10-15", "1700-3-1",   "1800-3-1",
                                             "1900-3-1",   "2100-3-1",   "2200-3-1",   "2300-3-1"};
  EXPECT_EQ(left_out, expected);
}

TEST(CsvRowFilter, LeavesOutADayThatRepeatsOrGoesBackAndKeepsTheFirst) {
  CsvRowFilter rows;
  EXPECT_TRUE(rows.keeps(-1e7));
  EXPECT_FALSE(rows.keeps(-1e7));
  EXPECT_FALSE(rows.keeps(-1e7 - 7));
  EXPECT_TRUE(rows.keeps(-1e7 + 7));
  EXPECT_FALSE(rows.keeps(-1e7 + 1)) << "compared with the day before last, not the last kept";
}

}  // namespace
}  // namespace tarvo

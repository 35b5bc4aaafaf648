// SPDX-License-Identifier: MIT
// Runs at instants of the day: a time after the date, steps in hours, minutes
// and seconds, a last instant; the lines show the time, the CSV rows date it.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/common/lines.h"
#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

using tarvo::testing::PrintTo;

struct InstantsCase {
  const char* name;
  std::vector<std::string> arguments;
  // What each line holds (the CSV rows: at their start), in order; and how
  // many lines there are.
  std::vector<std::string> starts;
  std::string notice = "";
};

class Instants : public ::testing::TestWithParam<InstantsCase> {};

INSTANTIATE_TEST_SUITE_P(
    Runs, Instants,
    ::testing::Values(
        InstantsCase{
            "TenMinutesApart",
            {"-p", "3", "-d", "2025-03-01T21:30", "-s", "10m", "-n", "3"},
            {" 1. 3.2025 21:30: asc:", " 1. 3.2025 21:40: asc:", " 1. 3.2025 21:50: asc:"}},
        // Seconds off the minute show the seconds; the Julian Day is the instant's.
        InstantsCase{
            "CsvAcrossMidnightWithSeconds",
            {"-p", "3", "-d", "2025-03-01T23:50:30Z", "-s", "5m", "-n", "3", "--csv"},
            {"date,julian_day", "2025-03-01T23:50:30,2460736.4934027777",
             "2025-03-01T23:55:30,2460736.496875", "2025-03-02T00:00:30,2460736.500347222"}},
        // -u without a time takes its whole day; with one, that instant, inclusive.
        InstantsCase{
            "HalfDaysToAWholeDay",
            {"-p", "3", "-d", "2025-03-01", "-s", "12h", "-u", "2025-03-02"},
            {" 1. 3.2025 00:00:", " 1. 3.2025 12:00:", " 2. 3.2025 00:00:", " 2. 3.2025 12:00:"}},
        InstantsCase{"HalfDaysToAnInstant",
                     {"-p", "3", "-d", "2025-03-01", "-s", "12h", "-u", "2025-03-02T00:00"},
                     {" 1. 3.2025 00:00:", " 1. 3.2025 12:00:", " 2. 3.2025 00:00:"}},
        InstantsCase{"StepOfADayAndAHalf",
                     {"-p", "3", "-d", "2025-02-27", "-s", "36h", "-n", "3"},
                     {"27. 2.2025 00:00:", "28. 2.2025 12:00:", " 2. 3.2025 00:00:"}},
        InstantsCase{"StepInDaysWithTheUnit",
                     {"-p", "3", "-d", "2025-02-27", "-s", "2d", "-n", "2"},
                     {"27. 2.2025: asc:", " 1. 3.2025: asc:"}},
        // The precise theory's last day holds to its end, then the notice.
        InstantsCase{
            "PreciseTheorysLastDay",
            {"-t", "precise", "-p", "1", "-d", "2999-12-31T12:00", "-s", "6h", "-n", "10"},
            {"31.12.2999 12:00:", "31.12.2999 18:00:"},
            "tarvo: teoria precisa se opreste la 31.12.2999, ultima zi pe care o acopera\n"}),
    ByName{});

TEST_P(Instants, LinesShowTheirTimeAndFollowTheStep) {
  const InstantsCase& c = GetParam();
  TempDir dir;
  ChildSetup setup;
  setup.arguments = c.arguments;
  Child child(dir, setup);
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << child.notice();
  EXPECT_EQ(child.notice(), c.notice);
  std::vector<std::string> lines = testing::split_lines(child.screen(), "\n");
  ASSERT_EQ(lines.size(), c.starts.size()) << child.screen();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(c.starts[i]), std::string::npos) << lines[i];
  }
}

}  // namespace
}  // namespace tarvo::faults

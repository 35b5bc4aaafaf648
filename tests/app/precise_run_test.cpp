// SPDX-License-Identifier: MIT
// The interactive program on the precise theory: the dialogue asks again for a
// start outside the theory's years, and the days are the same on any number of
// threads.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/day_lines.h"
#include "tests/app/run_harness.h"
#include "tests/common/case_names.h"

namespace tarvo::testing {
namespace {

using tarvo::testing::PrintTo;

Computation precise(int jobs = 0) {
  Computation computation;
  computation.theory = &precise_theory();
  computation.jobs = jobs;
  return computation;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

const std::string range_notice =
    "data trebuie sa fie intre 1.1.1000 si 31.12.2999 (teoria precisa)";

struct DialogueCase {
  std::string name;
  std::string typed;  // from the title screen on
  std::size_t notices;
  std::string first_date;  // of the first day line in the file
};

class PreciseDialogue : public ::testing::TestWithParam<DialogueCase> {};

INSTANTIATE_TEST_SUITE_P(
    Starts, PreciseDialogue,
    ::testing::Values(
        DialogueCase{"WithinItsYears", "\n2024\n3\n1\n4\n", 0, " 1. 3.2024"},
        DialogueCase{"YearAfterAskedAgain", "\n3000\n2024\n3\n1\n4\n", 1, " 1. 3.2024"},
        DialogueCase{"YearBeforeAskedAgain", "\n-4000\n999\n1000\n1\n1\n4\n", 2, " 1. 1.1000"},
        // The day typed takes the date out of the years: the year is asked again.
        DialogueCase{"DayBeforeItsFirst", "\n1000\n1\n0\n1000\n1\n2\n4\n", 1, " 2. 1.1000"},
        DialogueCase{"DayAfterItsLast", "\n2999\n12\n32\n2999\n12\n31\n4\n", 1, "31.12.2999"}),
    ByName{});

TEST_P(PreciseDialogue, AsksForTheYearAgainOutsideTheTheorysYears) {
  ScriptedConsole console(GetParam().typed, 3);
  RunOutcome outcome = run_program(console, precise());
  ASSERT_EQ(outcome.status, 0) << outcome.notice;
  EXPECT_EQ(count_of(outcome.screen, range_notice), GetParam().notices) << outcome.screen;
  ASSERT_FALSE(outcome.file.empty());
  EXPECT_EQ(outcome.file.substr(8, 10), GetParam().first_date) << outcome.file;
}

// The last day it covers ends the run there, with the closing message and a
// notice naming that day.
TEST(PreciseRun, EndsOnItsLastDayWithTheClosingMessageAndANotice) {
  ScriptedConsole console("\n2999\n12\n25\n3\n", 0);
  RunOutcome outcome = run_program(console, precise());
  ASSERT_EQ(outcome.status, 0) << outcome.notice;
  EXPECT_EQ(split_lines(outcome.file).size(), 7u);
  EXPECT_NE(outcome.screen.find("REZULTATELE IN FISIERUL \"tarvo.dat\""), std::string::npos);
  EXPECT_EQ(outcome.notice,
            "tarvo: teoria precisa se opreste la 31.12.2999, ultima zi pe care o acopera\n");
}

// Blocks of days on worker threads, each worker with an ephemeris of its own,
// print what one thread prints, and the classical theory's lines differ.
TEST(PreciseRun, IsTheSameOnOneThreadAndOnSeveral) {
  std::vector<RunOutcome> outcomes;
  for (int jobs : {1, 2, 8}) {
    ScriptedConsole console("\n1999\n11\n20\n3\n", 5000);
    outcomes.push_back(run_program(console, precise(jobs)));
  }
  ASSERT_EQ(split_lines(outcomes[0].file).size(), 5000u);
  for (const RunOutcome& outcome : outcomes) {
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.file == outcomes[0].file);
    EXPECT_TRUE(outcome.screen == outcomes[0].screen);
  }
  ScriptedConsole console("\n1999\n11\n20\n3\n", 5000);
  EXPECT_NE(run_program(console).file, outcomes[0].file);
}

}  // namespace
}  // namespace tarvo::testing

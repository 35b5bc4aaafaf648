// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/run_harness.h"
#include "tests/common/screens.h"

namespace tarvo::testing {
namespace {

using platform::InputMode;

using screens::closing;
using screens::dialogue;
using screens::title_screen;
using screens::typed_dialogue;

// The day lines of a run's screen: what stands between the dialogue and the closing.
std::vector<std::string> screen_day_lines(const RunOutcome& outcome) {
  std::string text = outcome.screen;
  std::size_t start = text.find(dialogue);
  if (start == std::string::npos) return {};
  text.erase(0, start + dialogue.size());
  if (std::size_t end = text.rfind(closing); end != std::string::npos) text.erase(end);
  return split_lines(text, "\n");
}

TEST(Run, EscAtTitleEndsAtOnceLeavingAnEmptyFile) {
  ScriptedConsole console("\x1b");
  RunOutcome outcome = run_program(console);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.screen, title_screen);
  EXPECT_TRUE(outcome.file_exists);
  EXPECT_EQ(outcome.file, "");
  EXPECT_EQ(outcome.notice, "");
}

TEST(Run, WholeRunShowsTitleDialogueOneDayAndClosing) {
  // A letter at the title goes on just as Enter does.
  ScriptedConsole console("a1992\n12\n20\n2\n", 1);
  RunOutcome outcome = run_program(console);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.screen,
            title_screen + dialogue +
                "  Venus 20.12.1992: asc: 21  5 dec: -18 53 u.faza: 73.0 m.ap: -3.8 "
                "r.pl-P: 0.91\n" +
                closing);
  EXPECT_EQ(outcome.file,
            "  Venus 20.12.1992 :   asc : 21  5   dec : -18 53   u.faza : 73.0   m.ap : -3.8   "
            "r.pl-P : 0.91\r\n");
  EXPECT_EQ(console.modes,
            (std::vector<InputMode>{InputMode::key, InputMode::line, InputMode::run}));
  EXPECT_EQ(console.unread(), 0u) << "the stop key is read and discarded";
}

struct CalendarCase {
  int year, month, day;
  std::vector<std::string> dates;  // of the lines, in order, until the key stops the run
};

class CalendarWalk : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarWalk, LinesFollowTheMonthLengthRule) {
  const CalendarCase& c = GetParam();
  ScriptedConsole console(typed_dialogue(c.year, c.month, c.day, 3),
                          static_cast<long>(c.dates.size()));
  RunOutcome outcome = run_program(console);
  ASSERT_EQ(outcome.status, 0) << outcome.notice;
  std::vector<std::string> screen = screen_day_lines(outcome);
  std::vector<std::string> file = split_lines(outcome.file, "\r\n");
  ASSERT_EQ(screen.size(), c.dates.size());
  ASSERT_EQ(file.size(), c.dates.size());
  for (std::size_t i = 0; i < c.dates.size(); ++i) {
    EXPECT_EQ(date_of(screen[i]), c.dates[i]) << "line " << i;
    EXPECT_EQ(date_of(file[i]), c.dates[i]) << "file line " << i;
  }
  EXPECT_EQ(console.key_tests, static_cast<long>(c.dates.size()))
      << "one key test per computed day";
}

INSTANTIATE_TEST_SUITE_P(
    Dates, CalendarWalk,
    ::testing::Values(CalendarCase{1996, 2, 28, {"28. 2.1996", "29. 2.1996", " 1. 3.1996"}},
                      CalendarCase{1995, 2, 28, {"28. 2.1995", " 1. 3.1995"}},
                      // Every fourth year is a leap year, 1900 included.
                      CalendarCase{1900, 2, 28, {"28. 2.1900", "29. 2.1900", " 1. 3.1900"}},
                      CalendarCase{1994, 12, 31, {"31.12.1994", " 1. 1.1995"}},
                      CalendarCase{1994, 4, 31, {"31. 4.1994", " 1. 5.1994"}},
                      CalendarCase{1994, 3, 0, {" 0. 3.1994", " 1. 3.1994"}},
                      CalendarCase{
                          1994, 12, 30, {"30.12.1994", "31.12.1994", " 1. 1.1995", " 2. 1.1995"}},
                      CalendarCase{1994, 6, -1, {"-1. 6.1994", " 0. 6.1994", " 1. 6.1994"}},
                      // The typed day is computed as typed, however large; the next line is
                      // the 1st of the following month, with no 16-bit wrap in between.
                      CalendarCase{1994, 11, 32767, {"32767.11.1994", " 1.12.1994"}},
                      CalendarCase{-1, 12, 31, {"31.12.  -1", " 1. 1.   0"}}));

// Dates that the calendar turns into another date's Julian Day show that
// date's values.
struct SameDayCase {
  int year, month, day;
  int same_year, same_month, same_day;
};

class SameJulianDay : public ::testing::TestWithParam<SameDayCase> {};

TEST_P(SameJulianDay, LineCarriesTheValuesOfTheOtherDate) {
  const SameDayCase& c = GetParam();
  ScriptedConsole first(typed_dialogue(c.year, c.month, c.day, 1), 1);
  ScriptedConsole second(typed_dialogue(c.same_year, c.same_month, c.same_day, 1), 1);
  RunOutcome a = run_program(first);
  RunOutcome b = run_program(second);
  ASSERT_EQ(split_lines(a.file, "\r\n").size(), 1u);
  ASSERT_EQ(split_lines(b.file, "\r\n").size(), 1u);
  EXPECT_EQ(values_of(a.file), values_of(b.file));
  EXPECT_NE(date_of(a.file), date_of(b.file));
}

INSTANTIATE_TEST_SUITE_P(Dates, SameJulianDay,
                         ::testing::Values(SameDayCase{1900, 2, 29, 1900, 3, 1},
                                           SameDayCase{1994, 4, 31, 1994, 5, 1},
                                           SameDayCase{1994, 3, 0, 1994, 2, 28},
                                           SameDayCase{1582, 10, 5, 1582, 10, 15}));

TEST(Run, CalendarEndAfterLastDayOfYear32767ClosesLikeAKey) {
  ScriptedConsole console(typed_dialogue(32767, 12, 25, 4), 0);
  RunOutcome outcome = run_program(console);
  EXPECT_EQ(outcome.status, 0) << outcome.notice;
  std::vector<std::string> file = split_lines(outcome.file, "\r\n");
  ASSERT_EQ(file.size(), 7u);
  EXPECT_EQ(date_of(file.front()), "25.12.32767");
  EXPECT_EQ(date_of(file.back()), "31.12.32767");
  EXPECT_TRUE(outcome.screen.ends_with(closing));
}

TEST(Run, RestOfTheYearLineIsDiscardedAndEmptyLinesAreSkipped) {
  ScriptedConsole console("\n1994 7 15\n\n\n  2\n\t28\n\n5\n", 2);
  RunOutcome outcome = run_program(console);
  ASSERT_EQ(outcome.status, 0) << outcome.notice;
  std::vector<std::string> file = split_lines(outcome.file, "\r\n");
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(date_of(file[0]), "28. 2.1994");
  EXPECT_TRUE(file[0].starts_with(" Saturn"));
  EXPECT_NE(outcome.screen.find(dialogue), std::string::npos) << "no prompt is repeated";
}

struct EntryCase {
  const char* typed_year;
  const char* shown_year;
};

class YearEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(YearEntry, FieldKeepsTheLow16BitsOfTheNumber) {
  ScriptedConsole console(std::string("\n") + GetParam().typed_year + "\n1\n1\n3\n", 1);
  RunOutcome outcome = run_program(console);
  ASSERT_EQ(outcome.status, 0) << outcome.notice;
  EXPECT_EQ(date_of(outcome.file), std::string(" 1. 1.") + GetParam().shown_year);
}

INSTANTIATE_TEST_SUITE_P(Entries, YearEntry,
                         ::testing::Values(EntryCase{"+1994", "1994"}, EntryCase{"$7CA", "1994"},
                                           EntryCase{"-$7CA", "-1994"}, EntryCase{"67530", "1994"},
                                           EntryCase{"$FFFFFFFF", "  -1"},
                                           EntryCase{"-3", "  -3"}));

struct BadEntryCase {
  std::string typed;
};

class BadEntry : public ::testing::TestWithParam<BadEntryCase> {};

TEST_P(BadEntry, EndsWith106AndAnEmptyFile) {
  ScriptedConsole console(GetParam().typed, 1);
  RunOutcome outcome = run_program(console);
  EXPECT_EQ(outcome.status, 106);
  EXPECT_EQ(outcome.notice, "tarvo: EROARE 106: nu s-a introdus un numar intreg\n");
  EXPECT_TRUE(outcome.file_exists);
  EXPECT_EQ(outcome.file, "");
  EXPECT_EQ(outcome.screen.find("REZULTATELE"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Entries, BadEntry,
                         ::testing::Values(BadEntryCase{"\n12a\n"}, BadEntryCase{"\n1994\n3.5\n"},
                                           BadEntryCase{"\n1994\n3\nabc\n"},
                                           BadEntryCase{"\n1994\n3\n1\n0x3\n"},
                                           BadEntryCase{"\n2147483648\n"},
                                           // The input ends where an entry is expected.
                                           BadEntryCase{"\n1994\n"}, BadEntryCase{"\n"},
                                           BadEntryCase{""}));

TEST(Run, MonthOrPlanetOutOfRangeIsAskedAgainAfterANotice) {
  ScriptedConsole console("\n1994\n13\n0\n12\n31\n8\n0\n4\n", 1);
  RunOutcome outcome = run_program(console);
  ASSERT_EQ(outcome.status, 0) << outcome.notice;
  const std::string month_prompt = "                                LUNA = ";
  const std::string month_notice =
      "                                LUNA trebuie sa fie intre 1 si 12\n";
  const std::string planet_prompt =
      "          INDICE PLANETA (1=Mercur,2=Venus,3=Marte,..,7=Neptun) = ";
  const std::string planet_notice = "          INDICE PLANETA trebuie sa fie intre 1 si 7\n";
  EXPECT_NE(outcome.screen.find(month_prompt + month_notice + month_prompt + month_notice +
                                month_prompt + "                                ZIUA = "),
            std::string::npos);
  EXPECT_NE(outcome.screen.find(planet_prompt + planet_notice + planet_prompt + planet_notice +
                                planet_prompt),
            std::string::npos);
  EXPECT_EQ(date_of(outcome.file), "31.12.1994");
  EXPECT_TRUE(outcome.file.starts_with("Jupiter"));
}

TEST(Run, ResultsFileThatCannotBeCreatedEndsBeforeAnythingIsShown) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "tarvo.dat").c_str(), 0755), 0);
  ScriptedConsole console(typed_dialogue(1994, 1, 1, 1), 1);
  RunOutcome outcome = run_program(console, dir);
  EXPECT_EQ(outcome.status, EISDIR);
  EXPECT_EQ(outcome.screen, "");
  EXPECT_EQ(outcome.notice, "tarvo: EROARE 21: fisierul tarvo.dat nu poate fi creat\n");
}

TEST(Run, FullDiskForTheResultsFileEndsWithItsErrorNumber) {
  TempDir dir;
  ASSERT_EQ(::symlink("/dev/full", (dir / "tarvo.dat").c_str()), 0);
  ScriptedConsole console(typed_dialogue(1994, 1, 1, 1), 2);
  RunOutcome outcome = run_program(console, dir);
  EXPECT_EQ(outcome.status, ENOSPC);
  EXPECT_EQ(outcome.notice, "tarvo: EROARE 28: scrierea in fisierul tarvo.dat a esuat\n");
  EXPECT_EQ(screen_day_lines(outcome).size(), 2u) << "the screen still shows the computed days";
}

TEST(Run, ScreenThatFailsAtOnceLeavesTheFileEmpty) {
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  TempDir dir;
  ScriptedConsole console(typed_dialogue(1994, 1, 1, 1), 3);
  RunOutcome outcome = run_program(console, dir, full);
  ::close(full);
  EXPECT_EQ(outcome.status, ENOSPC);
  EXPECT_EQ(outcome.notice, "tarvo: EROARE 28: scrierea pe ecran a esuat\n");
  EXPECT_EQ(outcome.file, "");
}

// A screen that takes only part of a flush: a memory file that may not grow
// past two pages, so the write that crosses that end stores the pages before it
// and then fails. (A pipe left non-blocking is no failure: the program waits.)
// The file must get exactly the days whose lines got through.
TEST(Run, ScreenThatFailsPartWayGetsTheFileExactlyTheDaysShown) {
  constexpr off_t screen_room = 8192;
  int screen_fd = ::memfd_create("screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(screen_fd, 0);
  ASSERT_EQ(::ftruncate(screen_fd, screen_room), 0);
  ASSERT_EQ(::fcntl(screen_fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK), 0);
  TempDir dir;
  ScriptedConsole console(typed_dialogue(1994, 1, 1, 5), 5000);
  RunOutcome outcome = run_program(console, dir, screen_fd);
  std::string shown(static_cast<std::size_t>(screen_room), '\0');
  ASSERT_EQ(::pread(screen_fd, shown.data(), shown.size(), 0), screen_room);
  ::close(screen_fd);

  EXPECT_EQ(outcome.status, EPERM);
  outcome.screen = shown;
  std::vector<std::string> screen = screen_day_lines(outcome);
  ASSERT_FALSE(screen.empty());
  if (!shown.ends_with("\n")) screen.pop_back();  // a line cut short was not shown
  std::vector<std::string> file = split_lines(outcome.file, "\r\n");
  ASSERT_EQ(file.size(), screen.size());
  for (std::size_t i = 0; i < file.size(); ++i) EXPECT_EQ(date_of(file[i]), date_of(screen[i]));
}

}  // namespace
}  // namespace tarvo::testing

// SPDX-License-Identifier: MIT
// Scripted runs on the real binary: the day lines and file lines of the asked
// days, byte for byte those the interactive program writes for the same days;
// standard input left alone; stop signals and failures as in the day loop.
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/csv_row.h"
#include "app/day.h"
#include "tests/common/reference_day.h"
#include "app/planets.h"
#include "tests/app/run_harness.h"
#include "tests/common/case_names.h"
#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

using tarvo::testing::PrintTo;

// The program run with `arguments`, its streams as `setup` has them.
ChildSetup running(std::vector<std::string> arguments, ChildSetup setup = {}) {
  setup.arguments = std::move(arguments);
  return setup;
}

// How a run stopped by a stop signal ends, in one place: once the file is
// closed, the process dies by the signal itself.
::testing::AssertionResult stopped_by(const std::optional<Ending>& ending, int signal_number) {
  if (!ending) return ::testing::AssertionFailure() << "no end before the deadline";
  if (!ending->exited && ending->signal == signal_number) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << (ending->exited ? "exited with status " + std::to_string(ending->status)
                            : "killed by signal " + std::to_string(ending->signal))
         << ", not stopped by signal " << signal_number;
}

std::string joined(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}

// The names of the files in `dir`, sorted.
std::vector<std::string> files_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> every(const std::vector<std::string>& lines, std::size_t step) {
  std::vector<std::string> taken;
  for (std::size_t i = 0; i < lines.size(); i += step) taken.push_back(lines[i]);
  return taken;
}

struct ScriptedCase {
  const char* name;
  std::vector<std::string> arguments;
  // The same start typed into the interactive program, and how many of its
  // days hold the scripted run's (0: it runs to the calendar's end).
  int year, month, day, planet;
  long interactive_days;
  std::size_t step;
  std::size_t lines;                   // what the scripted run must write
  const char* results_file = nullptr;  // the -o file the arguments name, if any
};

class ScriptedRunLines : public ::testing::TestWithParam<ScriptedCase> {};

INSTANTIATE_TEST_SUITE_P(
    Runs, ScriptedRunLines,
    ::testing::Values(ScriptedCase{"DaysCountsTheLines",
                                   {"-p", "2", "-d", "1992-12-20", "-n", "3"},
                                   1992,
                                   12,
                                   20,
                                   2,
                                   3,
                                   1,
                                   3},
                      ScriptedCase{"LongOptionsAndTheLinesOwnDateForm",
                                   {"--planet=Mercury", "--date=28.2.1900", "--days=4"},
                                   1900,
                                   2,
                                   28,
                                   1,
                                   4,
                                   1,
                                   4},
                      ScriptedCase{"UntilIsInclusiveAcrossTheCalendarReform",
                                   {"-p", "jupiter", "-d", "1582-10-01", "-u", "1582-10-20"},
                                   1582,
                                   10,
                                   1,
                                   4,
                                   20,
                                   1,
                                   20},
                      ScriptedCase{"StepTakesEveryNthDayAndDaysCountsLines",
                                   {"-pNEPTUN", "-d", "1996-02-27", "-n5", "-s", "2"},
                                   1996,
                                   2,
                                   27,
                                   7,
                                   9,
                                   2,
                                   5},
                      ScriptedCase{"StepWithUntilEndsAtTheLastStepNotPastIt",
                                   {"-p", "4", "-d", "1999-12-31", "-u", "2000-03-01", "-s", "7"},
                                   1999,
                                   12,
                                   31,
                                   4,
                                   62,
                                   7,
                                   9},
                      ScriptedCase{"CalendarEndEndsTheRunEarly",
                                   {"-p", "7", "-d", "32767-12-25", "-n", "100"},
                                   32767,
                                   12,
                                   25,
                                   7,
                                   0,
                                   1,
                                   7},
                      ScriptedCase{"NegativeYearIntoTheNamedFile",
                                   {"-p", "3", "-d", "-0044-03-15", "-n", "40", "-o", "mars.dat"},
                                   -44,
                                   3,
                                   15,
                                   3,
                                   40,
                                   1,
                                   40,
                                   "mars.dat"},
                      ScriptedCase{"FirstDaysOfTheCalendar",
                                   {"-p", "Saturn", "-d", "-32768-01-01", "-n", "3"},
                                   -32768,
                                   1,
                                   1,
                                   5,
                                   3,
                                   1,
                                   3},
                      ScriptedCase{"ManyBatchesOfDaysComputedAheadThroughMonthAndYearEnds",
                                   {"-p", "1", "-d", "1999-11-17", "-n", "1000"},
                                   1999,
                                   11,
                                   17,
                                   1,
                                   1000,
                                   1,
                                   1000},
                      ScriptedCase{"UntilAKeyWithNoneComingRunsToTheCalendarEnd",
                                   {"-p", "uranus", "-d", "32760-01-01", "-s", "1000"},
                                   32760,
                                   1,
                                   1,
                                   6,
                                   0,
                                   1000,
                                   3}),
    ByName{});

TEST_P(ScriptedRunLines, WritesTheInteractiveRunsLinesOfTheSameDaysAndNothingElse) {
  const ScriptedCase& c = GetParam();
  tarvo::testing::ScriptedConsole console(typed_dialogue(c.year, c.month, c.day, c.planet),
                                          c.interactive_days);
  tarvo::testing::RunOutcome interactive = tarvo::testing::run_program(console);
  ASSERT_EQ(interactive.status, 0);
  std::vector<std::string> screen_lines = every(screen_days(interactive.screen).whole, c.step);
  std::vector<std::string> file_lines = every(file_days(interactive.file).whole, c.step);
  ASSERT_EQ(screen_lines.size(), c.lines);

  // As written, and again with a results file where the arguments name none.
  for (bool file_added : {false, true}) {
    if (file_added && c.results_file != nullptr) continue;
    SCOPED_TRACE(file_added ? "with -o days.dat" : "as written");
    std::vector<std::string> arguments = c.arguments;
    std::string results_file = c.results_file != nullptr ? c.results_file : "";
    if (file_added) {
      arguments.insert(arguments.end(), {"-o", "days.dat"});
      results_file = "days.dat";
    }
    TempDir dir;
    // Standard input stays open and empty: a run until a key sees none.
    Child child(dir, running(arguments));
    std::optional<Ending> ending = child.finish();
    ASSERT_TRUE(ended_by_exit(ending));
    EXPECT_EQ(ending->status, 0) << child.notice();
    EXPECT_EQ(child.notice(), "");
    EXPECT_EQ(child.screen(), joined(screen_lines, "\n"));
    std::vector<std::string> expected_files;
    if (!results_file.empty()) {
      EXPECT_EQ(read_whole_file(dir / results_file), joined(file_lines, "\r\n"));
      expected_files.push_back(results_file);
    }
    EXPECT_EQ(files_in(dir), expected_files) << "a file other than the -o file was created";
  }
}

// A run asked for on the command line writes a file only where -o names one: a
// tarvo.dat an interactive run left in the directory stays as it was.
struct NoFileCase {
  const char* name;
  std::vector<std::string> arguments;
};

class WithoutOutputOption : public ::testing::TestWithParam<NoFileCase> {};

INSTANTIATE_TEST_SUITE_P(
    Runs, WithoutOutputOption,
    ::testing::Values(NoFileCase{"Lines", {"-p", "3", "-d", "2024-01-01", "-n", "3"}},
                      NoFileCase{"Csv",
                                 {"-p", "4", "-d", "2000-01-01", "-u", "2000-12-31", "--csv"}},
                      NoFileCase{"Steps", {"-p", "5", "-d", "1.1.1900", "-n", "30", "-s", "9"}},
                      NoFileCase{"UntilTheCalendarEnd", {"-p", "6", "-d", "32767-12-01"}}),
    ByName{});

TEST_P(WithoutOutputOption, CreatesAndChangesNoFile) {
  TempDir dir;
  const std::string earlier = "  Marte  1. 1.2000: earlier run\r\n";
  { std::ofstream(dir / "tarvo.dat", std::ios::binary) << earlier; }
  Child child(dir, running(GetParam().arguments));
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << child.notice();
  EXPECT_FALSE(child.screen().empty());
  EXPECT_EQ(read_whole_file(dir / "tarvo.dat"), earlier);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"tarvo.dat"});
}

// With a number of days or a last date, standard input is not the keyboard: no
// key stops the run, and nothing there is read or fails to be read.
struct QuietInputCase {
  const char* name;
  Input input;
  std::string typed;
};

class InputNeverRead : public ::testing::TestWithParam<QuietInputCase> {};

INSTANTIATE_TEST_SUITE_P(Inputs, InputNeverRead,
                         ::testing::Values(QuietInputCase{"DevNull", Input::dev_null, ""},
                                           QuietInputCase{"UnreadableDirectory", Input::directory,
                                                          ""},
                                           QuietInputCase{"Closed", Input::closed, ""},
                                           QuietInputCase{"PipeHoldingAKey", Input::pipe, "x"}),
                         ByName{});

TEST_P(InputNeverRead, AllTheAskedDaysAreWritten) {
  const QuietInputCase& c = GetParam();
  TempDir dir;
  ChildSetup setup;
  setup.input = c.input;
  Child child(dir, running({"-p", "1", "-d", "2000-01-01", "-n", "50", "-o", "tarvo.dat"}, setup));
  child.type(c.typed);
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << child.notice();
  EXPECT_EQ(tarvo::testing::split_lines(child.screen(), "\n").size(), 50u);
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(file_days(*file).whole.size(), 50u);
}

struct StopCase {
  const char* name;
  std::vector<std::string> arguments;
};

class StopSignalDuringScriptedRun : public ::testing::TestWithParam<StopCase> {};

INSTANTIATE_TEST_SUITE_P(
    Runs, StopSignalDuringScriptedRun,
    ::testing::Values(StopCase{"ManyDays", {"-p", "1", "-d", "2000-01-01", "-n", "100000000"}},
                      StopCase{"UntilAKey", {"-p", "1", "-d", "2000-01-01"}},
                      StopCase{"Csv",
                               {"-p", "1", "-d", "2000-01-01", "-u", "32767-12-31", "--csv"}}),
    ByName{});

TEST_P(StopSignalDuringScriptedRun, SigintEndsItWithWholeLinesOfTheShownDays) {
  TempDir dir;
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.insert(arguments.end(), {"-o", "tarvo.dat"});
  Child child(dir, running(arguments));
  ASSERT_TRUE(child.read_screen(200'000));
  ASSERT_TRUE(child.stall_until_blocked_on_screen());
  child.send(SIGINT);
  std::optional<Ending> ending = child.finish();
  EXPECT_TRUE(stopped_by(ending, SIGINT));
  EXPECT_EQ(child.notice(), "");
  ASSERT_TRUE(child.screen().ends_with("\n")) << "the screen ends in the middle of a line";
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  FileDays stored = file_days(*file);
  EXPECT_EQ(stored.cut_short, "") << "the file holds whole lines only";
  std::vector<std::string> shown = tarvo::testing::split_lines(child.screen(), "\n");
  bool csv = shown.front().starts_with("date,");
  EXPECT_EQ(stored.whole.size(), shown.size() - (csv ? 1 : 0)) << "every shown day is in the file";
  if (!csv) {
    EXPECT_TRUE(file_lines_were_shown(stored.whole, shown));
  }
}

TEST(ScriptedRunUntilAKey, TheKeyEndsItWithoutAClosingMessage) {
  TempDir dir;
  Child child(dir, running({"-p", "Mars", "-d", "2024-10-01", "-o", "tarvo.dat"}));
  ASSERT_TRUE(child.read_screen(100'000));
  child.type("x");
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0);
  ASSERT_TRUE(child.screen().ends_with("\n"));
  std::vector<std::string> shown = tarvo::testing::split_lines(child.screen(), "\n");
  EXPECT_EQ(date_of(shown.front()), " 1.10.2024");
  EXPECT_TRUE(tarvo::testing::values_of(shown.back()).starts_with(": asc: "))
      << "not a day line: " << shown.back();
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(file_days(*file).whole.size(), shown.size());
  EXPECT_TRUE(file_lines_were_shown(file_days(*file).whole, shown));
}

// A double written as text and read back.
std::optional<double> read_double(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool same_double(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ScriptedRunCsv, RowsReadBackToTheDaysOwnDoublesAndTheFileKeepsItsLines) {
  TempDir dir;
  const std::vector<std::string> days = {"-p", "3", "-d", "2024-10-01", "-n", "212"};
  std::vector<std::string> csv_arguments = days;
  csv_arguments.insert(csv_arguments.end(), {"--csv", "-o", "tarvo.dat"});
  Child csv(dir, running(csv_arguments));
  std::optional<Ending> ending = csv.finish();
  ASSERT_TRUE(ending && ending->exited && ending->status == 0);
  std::optional<std::string> csv_file = read_whole_file(dir / "tarvo.dat");
  std::vector<std::string> plain_arguments = days;
  plain_arguments.insert(plain_arguments.end(), {"-o", "plain.dat"});
  Child plain(dir, running(plain_arguments));
  ASSERT_TRUE(plain.finish());
  EXPECT_EQ(csv_file, read_whole_file(dir / "plain.dat")) << "the CSV run's file lines differ";

  std::vector<std::string> rows = tarvo::testing::split_lines(csv.screen(), "\n");
  ASSERT_EQ(rows.size(), 213u);
  EXPECT_EQ(rows[0] + "\n", csv_header);
  EXPECT_EQ(rows[1].substr(0, 11), "2024-10-01,");
  EXPECT_EQ(rows.back().substr(0, 11), "2025-04-30,");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::vector<std::string> fields;
    for (std::size_t start = 0, comma;; start = comma + 1) {
      comma = rows[r].find(',', start);
      fields.push_back(rows[r].substr(start, comma - start));
      if (comma == std::string::npos) break;
    }
    ASSERT_EQ(fields.size(), 7u) << rows[r];
    testing::DayState expected;
    expected.planet = 3;
    expected.planet_name = planet_name_of(3);
    int year = 0, month = 0, day = 0;
    ASSERT_EQ(std::sscanf(fields[0].c_str(), "%d-%d-%d", &year, &month, &day), 3) << rows[r];
    expected.year = static_cast<std::int16_t>(year);
    expected.month = static_cast<std::int16_t>(month);
    expected.day = static_cast<std::int16_t>(day);
    testing::compute_day(expected);
    const double values[] = {expected.julian_day,        expected.place.right_ascension,
                             expected.place.declination, expected.place.phase_angle,
                             expected.place.magnitude,   expected.place.geocentric_distance};
    for (std::size_t f = 0; f < 6; ++f) {
      std::optional<double> read = read_double(fields[f + 1]);
      ASSERT_TRUE(read) << "not a number: " << fields[f + 1];
      EXPECT_TRUE(same_double(*read, values[f])) << rows[r] << " field " << f + 1;
    }
  }
}

struct CsvDateCase {
  const char* name;
  const char* start;
  const char* written;
};

class CsvDate : public ::testing::TestWithParam<CsvDateCase> {};

INSTANTIATE_TEST_SUITE_P(
    Dates, CsvDate,
    ::testing::Values(CsvDateCase{"NegativeYear", "-0044-03-15", "-0044-03-15"},
                      CsvDateCase{"ShortYear", "800-1-5", "0800-01-05"},
                      CsvDateCase{"FirstOfAll", "-32768-01-01", "-32768-01-01"},
                      CsvDateCase{"FiveDigitYear", "12345-06-07", "12345-06-07"},
                      CsvDateCase{"YearZero", "1.1.0", "0000-01-01"}),
    ByName{});

TEST_P(CsvDate, HasFourYearDigitsAtLeastAndASignForNegativeYears) {
  TempDir dir;
  Child child(dir, running({"-p", "1", "-d", GetParam().start, "-n", "1", "--csv"}));
  ASSERT_TRUE(child.finish());
  std::vector<std::string> rows = tarvo::testing::split_lines(child.screen(), "\n");
  ASSERT_EQ(rows.size(), 2u) << child.notice();
  EXPECT_EQ(rows[1].substr(0, rows[1].find(',')), GetParam().written);
}

// Days of the loop's calendar the civil calendar lacks: the rows carry the
// civil dates of their Julian Days, each once, while the results file keeps a
// line for every day asked for.
struct CivilRowsCase {
  const char* name;
  std::vector<std::string> arguments;
  int days;  // asked for with -n
  std::vector<std::string> dates;
};

void PrintTo(const CivilRowsCase& c, std::ostream* out) {
  *out << c.name;
}

class CsvCivilRows : public ::testing::TestWithParam<CivilRowsCase> {};

INSTANTIATE_TEST_SUITE_P(
    Runs, CsvCivilRows,
    ::testing::Values(CivilRowsCase{"LeapDayThatIsNotCivil",
                                    {"-d", "1700-02-28", "-n", "4"},
                                    4,
                                    {"1700-02-28", "1700-03-01", "1700-03-02"}},
                      CivilRowsCase{"Reform",
                                    {"-d", "1582-10-03", "-n", "14"},
                                    14,
                                    {"1582-10-03", "1582-10-04", "1582-10-15", "1582-10-16"}},
                      CivilRowsCase{
                          "StartInsideTheReform",
                          {"-d", "1582-10-12", "-n", "5"},
                          5,
                          {"1582-10-02", "1582-10-03", "1582-10-04", "1582-10-15", "1582-10-16"}},
                      CivilRowsCase{"StepsOverTheReform",
                                    {"-d", "1582-09-30", "-s", "7", "-n", "3"},
                                    3,
                                    {"1582-09-30", "1582-10-04"}}),
    ByName{});

TEST_P(CsvCivilRows, OneRowPerCivilDateAndAFileLinePerDay) {
  TempDir dir;
  std::vector<std::string> arguments = {"-p", "2", "--csv", "-o", "venus.dat"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  Child child(dir, running(arguments));
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ending && ending->exited && ending->status == 0) << child.notice();
  std::vector<std::string> rows = tarvo::testing::split_lines(child.screen(), "\n");
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> dates;
  for (std::size_t r = 1; r < rows.size(); ++r) dates.push_back(rows[r].substr(0, 10));
  EXPECT_EQ(dates, GetParam().dates);
  std::optional<std::string> file = read_whole_file(dir / "venus.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(file_days(*file).whole.size(), static_cast<std::size_t>(GetParam().days));
}

struct FailureCase {
  const char* name;
  std::vector<std::string> arguments;
  Screen screen;
  std::optional<rlim_t> file_size_limit;
  int status;
  const char* named;  // what the notice must name
  std::vector<int> ignored_signals = {};
};

class ScriptedRunFailure : public ::testing::TestWithParam<FailureCase> {};

INSTANTIATE_TEST_SUITE_P(
    Failures, ScriptedRunFailure,
    ::testing::Values(
        FailureCase{"MissingDirectory",
                    {"-o", "nowhere/mars.dat"},
                    Screen::pipe,
                    {},
                    ENOENT,
                    "nowhere/mars.dat"},
        FailureCase{"ResultsFileIsADirectory", {"-o", "."}, Screen::pipe, {}, EISDIR, "fisierul ."},
        FailureCase{"FileSizeLimit", {"-o", "small.dat"}, Screen::pipe, 4096, 101, "small.dat"},
        // Where SIGPIPE means nothing (trap '' PIPE), a closed pipe is a
        // failure like the others.
        FailureCase{"ClosedScreenWithSigpipeIgnored",
                    {},
                    Screen::closed_pipe,
                    {},
                    EPIPE,
                    "ecran",
                    {SIGPIPE}}),
    ByName{});

TEST_P(ScriptedRunFailure, KeepsItsStatusAndNoticeNamingTheFile) {
  const FailureCase& c = GetParam();
  TempDir dir;
  ChildSetup setup;
  setup.screen = c.screen;
  setup.file_size_limit = c.file_size_limit;
  setup.ignored_signals = c.ignored_signals;
  setup.arguments = {"-p", "2", "-d", "2000-01-01", "-n", "100000"};
  setup.arguments.insert(setup.arguments.end(), c.arguments.begin(), c.arguments.end());
  Child child(dir, setup);
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, c.status);
  EXPECT_TRUE(is_notice_naming(child.notice(), c.status));
  EXPECT_NE(child.notice().find(c.named), std::string::npos) << child.notice();
}

// A pipe whose reader has gone (`| head -1`) ends the run as it ends the other
// tools of the pipeline: by SIGPIPE, with no notice, the file holding whole
// lines of exactly the days that reached the pipe.
struct PipeCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* results_file;  // nullptr: the run names none
};

class ClosedPipe : public ::testing::TestWithParam<PipeCase> {};

INSTANTIATE_TEST_SUITE_P(
    Runs, ClosedPipe,
    ::testing::Values(
        PipeCase{
            "Lines", {"-p", "3", "-d", "2000-01-01", "-n", "100000000", "-o", "m.dat"}, "m.dat"},
        PipeCase{"Csv",
                 {"-p", "3", "-d", "2000-01-01", "-u", "32767-12-31", "--csv", "-o", "m.dat"},
                 "m.dat"},
        PipeCase{"Steps", {"-p", "3", "-d", "2000-01-01", "-s", "3", "-o", "m.dat"}, "m.dat"},
        PipeCase{"UntilAKey", {"-p", "3", "-d", "2000-01-01", "-o", "m.dat"}, "m.dat"},
        PipeCase{"NoResultsFile", {"-p", "3", "-d", "2000-01-01", "-n", "100000000"}, nullptr}),
    ByName{});

TEST_P(ClosedPipe, EndsTheRunQuietlyBySigpipeWithWholeLinesOfTheShownDays) {
  const PipeCase& c = GetParam();
  TempDir dir;
  Child child(dir, running(c.arguments));
  ASSERT_TRUE(child.read_screen(200'000));
  ASSERT_TRUE(child.stall_until_blocked_on_screen());
  ASSERT_TRUE(child.close_screen_after_draining());
  std::optional<Ending> ending = child.finish();
  EXPECT_TRUE(ended_by_signal(ending, SIGPIPE));
  EXPECT_EQ(child.notice(), "");
  if (c.results_file == nullptr) {
    EXPECT_EQ(files_in(dir), std::vector<std::string>{});
    return;
  }
  std::optional<std::string> file = read_whole_file(dir / c.results_file);
  ASSERT_TRUE(file);
  FileDays stored = file_days(*file);
  EXPECT_EQ(stored.cut_short, "") << "the file holds whole lines only";
  std::vector<std::string> shown = tarvo::testing::split_lines(child.screen(), "\n");
  if (!child.screen().ends_with("\n")) shown.pop_back();  // the pipe took part of a line
  bool csv = shown.front().starts_with("date,");
  EXPECT_EQ(stored.whole.size(), shown.size() - (csv ? 1 : 0)) << "every shown day is in the file";
  if (!csv) {
    EXPECT_TRUE(file_lines_were_shown(stored.whole, shown));
  }
}

// -o naming the very file standard output goes to, as a shell sets them up: the
// run is refused before it writes anything, so what the file held stays; a null
// device loses nothing either way and is written.
struct SameFileCase {
  const char* name;
  const char* output;    // -o
  const char* redirect;  // the shell's redirection of standard output
  int status;
};

class OutputIsTheScreen : public ::testing::TestWithParam<SameFileCase> {};

INSTANTIATE_TEST_SUITE_P(
    Files, OutputIsTheScreen,
    ::testing::Values(SameFileCase{"AppendedLog", "log", ">> log", 64},
                      SameFileCase{"DevStdoutIntoALog", "/dev/stdout", ">> log", 64},
                      SameFileCase{"ThroughADirectoryName", "./sub/../log", ">> log", 64},
                      SameFileCase{"ALinkToTheLog", "link", ">> log", 64},
                      SameFileCase{"DevStdoutIntoAPipe", "/dev/stdout", "| cat > piped", 64},
                      SameFileCase{"NullDeviceForBoth", "/dev/null", "> /dev/null", 0},
                      SameFileCase{"AnotherFile", "other.dat", ">> log", 0}),
    ByName{});

TEST_P(OutputIsTheScreen, IsRefusedWithOneLineAndTheFileKeepsWhatItHeld) {
  const SameFileCase& c = GetParam();
  TempDir dir;
  const std::string old_log = "LOG1\n";
  { std::ofstream(dir / "log", std::ios::binary) << old_log; }
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink("log", dir / "link");
  // The status is taken inside the braces: after a pipe, $? would be cat's.
  std::string command = "cd '" + dir.path() + "' && { '" + TARVO_BINARY +
                        "' -p 3 -d 2024-01-01 -n 3 -o '" + c.output +
                        "' 2> notice; echo $? > status; } " + c.redirect;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string status = read_whole_file(dir / "status").value_or("");
  EXPECT_EQ(status, std::to_string(c.status) + "\n");
  std::string notice = read_whole_file(dir / "notice").value_or("?");
  if (c.status == 0) {
    EXPECT_EQ(notice, "");
    return;
  }
  EXPECT_EQ(read_whole_file(dir / "log"), old_log) << "the file lost what it held";
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
  EXPECT_TRUE(notice.starts_with("tarvo: -o '" + std::string(c.output) + "' ")) << notice;
}

// A precise run that reaches the theory's last day ends after its whole line,
// with a notice naming that day and status 0, as the calendar's end ends a run;
// a run that ends before it says nothing.
struct TheoryEndCase {
  std::string name;
  std::vector<std::string> arguments;
  std::size_t lines;
  std::string last_date;
  bool notice;
};

class PreciseRange : public ::testing::TestWithParam<TheoryEndCase> {};

INSTANTIATE_TEST_SUITE_P(
    Ends, PreciseRange,
    ::testing::Values(
        TheoryEndCase{"UntilPastItsLastDay",
                      {"-t", "precise", "-p", "4", "-d", "2999-12-29", "-u", "3005-01-01"},
                      3,
                      "31.12.2999",
                      true},
        TheoryEndCase{"CountPastItsLastDay",
                      {"-t", "precise", "-p", "1", "-d", "2999-12-20", "-n", "100"},
                      12,
                      "31.12.2999",
                      true},
        TheoryEndCase{"StepsPastItsLastDay",
                      {"-t", "precise", "-p", "6", "-d", "2999-12-01", "-s", "7", "-n", "9"},
                      5,
                      "29.12.2999",
                      true},
        TheoryEndCase{"EndsOnItsLastDay",
                      {"-t", "precise", "-p", "2", "-d", "2999-12-30", "-u", "2999-12-31"},
                      2,
                      "31.12.2999",
                      false},
        TheoryEndCase{
            "ClassicGoesOn", {"-p", "2", "-d", "2999-12-30", "-n", "3"}, 3, " 1. 1.3000", false}),
    ByName{});

TEST_P(PreciseRange, EndsAfterTheLastDayItCoversWithANotice) {
  const TheoryEndCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.end(), {"-o", "tarvo.dat"});
  Child child(dir, running(arguments));
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0);
  std::vector<std::string> shown = tarvo::testing::split_lines(child.screen(), "\n");
  ASSERT_EQ(shown.size(), c.lines) << child.screen();
  EXPECT_EQ(date_of(shown.back()), c.last_date);
  if (c.notice) {
    EXPECT_EQ(child.notice(),
              "tarvo: teoria precisa se opreste la 31.12.2999, ultima zi pe care o acopera\n");
  } else {
    EXPECT_EQ(child.notice(), "");
  }
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(file_days(*file).whole.size(), shown.size());
  EXPECT_EQ(file_days(*file).cut_short, "");
}

}  // namespace
}  // namespace tarvo::faults

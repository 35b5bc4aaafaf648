// SPDX-License-Identifier: MIT
// The command line's own answers on the real binary: help and version, and
// arguments refused with one line and the usage status, leaving every file as
// it was.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <fstream>

#include "app/options.h"
#include "tarvo/version.h"
#include "tests/common/case_names.h"
#include "tests/common/lines.h"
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

constexpr int usage_status = 64;
const std::string old_results = "earlier results\r\n";

struct AnswerCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* first_line;
};

class HelpAndVersion : public ::testing::TestWithParam<AnswerCase> {};

INSTANTIATE_TEST_SUITE_P(
    Answers, HelpAndVersion,
    ::testing::Values(
        AnswerCase{"ShortHelp", {"-h"}, "Utilizare:"},
        AnswerCase{"LongHelp", {"--help"}, "Utilizare:"},
        AnswerCase{"HelpWinsOverWhatFollows", {"--help", "--bogus"}, "Utilizare:"},
        AnswerCase{"ShortVersion", {"-V"}, "tarvo " TARVO_VERSION},
        AnswerCase{"LongVersion", {"--version"}, "tarvo " TARVO_VERSION},
        AnswerCase{
            "VersionAfterARun", {"-p", "1", "-d", "2000-01-01", "-V"}, "tarvo " TARVO_VERSION},
        // Where they stand does not matter: they win over every
        // other argument, help over version.
        AnswerCase{"VersionAfterAnUnknownOption", {"--bogus", "-V"}, "tarvo " TARVO_VERSION},
        AnswerCase{"VersionBeforeAnUnknownOption", {"-V", "--bogus"}, "tarvo " TARVO_VERSION},
        AnswerCase{"HelpAfterABadValue", {"-p", "9", "-d", "x", "--help"}, "Utilizare:"},
        AnswerCase{"HelpAfterAMissingValue", {"-h", "-t"}, "Utilizare:"},
        AnswerCase{"HelpOverVersion", {"-V", "-h"}, "Utilizare:"},
        AnswerCase{"VersionWithTheoryAndJobs",
                   {"-t", "precise", "-j", "4", "-V"},
                   "tarvo " TARVO_VERSION}),
    ByName{});

TEST_P(HelpAndVersion, GoesToStandardOutputWithStatusZeroAndTouchesNoFile) {
  TempDir dir;
  { std::ofstream(dir / "tarvo.dat", std::ios::binary) << old_results; }
  Child child(dir, running(GetParam().arguments));
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0);
  EXPECT_TRUE(child.screen().starts_with(std::string(GetParam().first_line) + "\n"))
      << child.screen();
  EXPECT_EQ(child.notice(), "");
  EXPECT_EQ(read_whole_file(dir / "tarvo.dat"), old_results);
}

TEST(Version, IsTheNameAndNumberThenALineForEachTheory) {
  TempDir dir;
  Child child(dir, running({"--version"}));
  ASSERT_TRUE(child.finish());
  ASSERT_TRUE(child.screen().ends_with(licence_text)) << child.screen();
  std::string shown = child.screen().substr(0, child.screen().size() - licence_text.size());
  std::vector<std::string> lines = tarvo::testing::split_lines(shown, "\n");
  ASSERT_TRUE(shown.ends_with("\n"));
  ASSERT_EQ(lines.size(), 3u) << child.screen();
  EXPECT_EQ(lines[0], "tarvo " TARVO_VERSION);
  EXPECT_TRUE(lines[1].starts_with("teorie clasica")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("teorie precisa")) << lines[2];
  for (const char* named : {"VSOP87", "libnova", "ERFA", "IAU 2006/2000"}) {
    EXPECT_NE(lines[2].find(named), std::string::npos) << named << " not in: " << lines[2];
  }
}

// What --help must tell: the options of both runs, where the results go, and
// the calendars of the dates and of the CSV table.
class HelpTells : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Help, HelpTells,
                         ::testing::Values("-t, --theory=", "classic", "clasica", "precise",
                                           "precisa", "-j, --jobs=", "1 la 256", "tarvo.dat",
                                           "fara -o nu se creeaza", "fiecare al patrulea bisect",
                                           "calendarul civil (iulian pina la 4.10.1582",
                                           "fata de DE431"));

TEST_P(HelpTells, ItsText) {
  TempDir dir;
  Child child(dir, running({"--help"}));
  ASSERT_TRUE(child.finish());
  EXPECT_NE(child.screen().find(GetParam()), std::string::npos) << child.screen();
}

// The interactive program, whatever -t and -j ask: its title screen, which
// names the theory, and Esc leaves it with status 0 and an empty tarvo.dat as
// without arguments.
struct InteractiveCase {
  const char* name;
  std::vector<std::string> arguments;
  bool precise = false;
};

class InteractiveArguments : public ::testing::TestWithParam<InteractiveCase> {};

INSTANTIATE_TEST_SUITE_P(
    Arguments, InteractiveArguments,
    ::testing::Values(InteractiveCase{"DoubleDashAlone", {"--"}},
                      InteractiveCase{"PreciseTheory", {"-t", "precise"}, true},
                      InteractiveCase{"TheoryInAnyCase", {"--theory=PreCisa"}, true},
                      InteractiveCase{"ClassicTheoryInRomanian", {"-tclasica"}},
                      InteractiveCase{"Jobs", {"-j", "2"}},
                      InteractiveCase{"MostJobs", {"--jobs=256"}},
                      InteractiveCase{"BothThenDoubleDash", {"-t", "Classic", "-j1", "--"}}),
    ByName{});

TEST_P(InteractiveArguments, ShowTheTitleScreen) {
  TempDir dir;
  { std::ofstream(dir / "tarvo.dat", std::ios::binary) << old_results; }
  Child child(dir, running(GetParam().arguments));
  ASSERT_TRUE(child.read_screen(title_screen.size()));
  child.type("\x1b");
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << child.notice();
  EXPECT_EQ(child.notice(), "");
  EXPECT_EQ(child.screen(), GetParam().precise ? precise_title_screen : title_screen);
  EXPECT_EQ(read_whole_file(dir / "tarvo.dat"), "");
}

// As GNU programs end their version: the copyright, the licence with where to
// read it, that the program is free, and that it comes without warranty.
TEST(Version, EndsWithTheCopyrightAndTheLicence) {
  TempDir dir;
  Child child(dir, running({"--version"}));
  ASSERT_TRUE(child.finish());
  EXPECT_TRUE(child.screen().ends_with(
      "\nCopyright (C) 2026 the tarvo developers\n"
      "Licenta MIT <https://opensource.org/licenses/MIT>.\n"
      "Acesta este software liber: sunteti liber sa il modificati si sa il redistribuiti.\n"
      "Nu exista NICIO GARANTIE, in limitele permise de lege.\n"))
      << child.screen();
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* option;     // the option the complaint must name
  const char* value;      // and the value, where there is one
  const char* also = "";  // and this, where it must say more
};

class RefusedArguments : public ::testing::TestWithParam<RefusedCase> {};

const std::vector<std::string> run = {"-p", "3", "-d", "2000-01-01"};

std::vector<std::string> run_with(std::vector<std::string> more) {
  std::vector<std::string> arguments = run;
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedArguments,
    ::testing::Values(
        RefusedCase{"UnknownShortOption", {"-x"}, "-x", ""},
        RefusedCase{"UnknownLongOption", {"--planets=3"}, "--planets=3", ""},
        RefusedCase{"AmbiguousAbbreviation", run_with({"--d", "5"}), "--d", ""},
        RefusedCase{"ValueForAnOptionWithout", run_with({"--csv=yes"}), "--csv", "--csv=yes"},
        RefusedCase{"MissingValue", {"-d", "2000-01-01", "-p"}, "-p", ""},
        RefusedCase{"MissingLongValue", {"-p", "3", "--date"}, "--date", ""},
        RefusedCase{"PlanetOutOfRange", {"-p", "8", "-d", "2000-01-01"}, "-p", "8"},
        RefusedCase{"PlanetUnknown", {"--planet=Pluto", "-d", "2000-01-01"}, "--planet", "Pluto"},
        RefusedCase{"PlanetZero", {"-p", "0", "-d", "2000-01-01"}, "-p", "0"},
        // The Sun and the Moon go by name only: 8 and 9 stay refused.
        RefusedCase{"PlanetNine", {"-p", "9", "-d", "2000-01-01"}, "-p", "9", "Soare, Luna"},
        // The classical theory has no Moon: the line says which has.
        RefusedCase{"MoonOfTheClassicalTheory", {"-p", "luna", "-d", "2000-01-01"}, "-p", "",
                    "Luna, pe care teoria clasica nu o calculeaza"},
        RefusedCase{"MoonOfTheClassicalTheoryAsked",
                    {"-p", "Moon", "-t", "classic", "-d", "2000-01-01"},
                    "-p",
                    "",
                    "-t precise"},
        RefusedCase{"DateMalformed", {"-p", "3", "-d", "2000/01/01"}, "-d", "2000/01/01"},
        RefusedCase{"DateMonthOutOfRange", {"-p", "3", "-d", "2000-13-01"}, "-d", "2000-13-01"},
        RefusedCase{"DateDayPastMonthEnd", {"-p", "3", "-d", "1995-02-29"}, "-d", "1995-02-29"},
        RefusedCase{"DateDayZero", {"-p", "3", "-d", "0.3.1994"}, "-d", "0.3.1994"},
        RefusedCase{"DateYearOutOfRange", {"-p", "3", "-d", "32768-01-01"}, "-d", "32768-01-01"},
        RefusedCase{"DateYearBelowRange", {"-p", "3", "-d", "-32769-12-31"}, "-d", "-32769-12-31"},
        RefusedCase{"DaysZero", run_with({"-n", "0"}), "-n", "0"},
        RefusedCase{"DaysNotANumber", run_with({"--days=ten"}), "--days", "ten"},
        RefusedCase{"DaysNegative", run_with({"-n", "-5"}), "-n", "-5"},
        RefusedCase{"DaysHuge", run_with({"-n", "99999999999999999999"}), "-n",
                    "99999999999999999999", "9223372036854775807"},
        RefusedCase{"DaysJustPastTheLargest", run_with({"--days=9223372036854775808"}), "--days",
                    "9223372036854775808", "9223372036854775807"},
        RefusedCase{"StepHuge", run_with({"-s", "1" + std::string(30, '0')}), "-s",
                    "1000000000000000000000000000000", "9223372036854775807"},
        RefusedCase{"StepZero", run_with({"-s", "0"}), "-s", "0"},
        RefusedCase{"StepWithSign", run_with({"--step=+2"}), "--step", "+2"},
        RefusedCase{"UntilBeforeStart", run_with({"-u", "1999-12-31"}), "-u", "1999-12-31"},
        RefusedCase{"UntilMalformed", run_with({"-u", "soon"}), "-u", "soon"},
        RefusedCase{"EmptyOutputName", run_with({"-o", ""}), "-o", ""},
        RefusedCase{"DaysWithUntil", run_with({"-n", "5", "-u", "2001-01-01"}), "-u", ""},
        RefusedCase{"PlanetWithoutDate", {"-p", "3", "-n", "5"}, "-p", ""},
        RefusedCase{"DateWithoutPlanet", {"--date", "2000-01-01"}, "--date", ""},
        RefusedCase{"CsvAlone", {"--csv"}, "--csv", ""},
        RefusedCase{"NotAnOption", {"tarvo.dat"}, "tarvo.dat", ""},
        RefusedCase{"NotAnOptionAfterARun", run_with({"extra"}), "extra", ""},
        RefusedCase{"NotAnOptionAfterDoubleDash", run_with({"--", "-n"}), "-n", ""},
        RefusedCase{"TheoryUnknown", {"-t", "newton"}, "-t", "newton"},
        RefusedCase{"TheoryUnknownLong", run_with({"--theory=VSOP87"}), "--theory", "VSOP87"},
        RefusedCase{"TheoryEmpty", {"--theory="}, "--theory", ""},
        RefusedCase{"TheoryAbbreviated", {"-t", "prec"}, "-t", "prec"},
        RefusedCase{"TheoryMissingValue", run_with({"-t"}), "-t", ""},
        RefusedCase{"JobsZero", {"-j", "0"}, "-j", "0", "256"},
        RefusedCase{"JobsPastTheCap", run_with({"-j", "257"}), "-j", "257", "256"},
        RefusedCase{"JobsNegative", {"--jobs=-2"}, "--jobs", "-2", "256"},
        RefusedCase{"JobsNotANumber", {"-j", "all"}, "-j", "all", "256"},
        RefusedCase{
            "JobsHuge", {"-j", "99999999999999999999"}, "-j", "99999999999999999999", "256"},
        RefusedCase{"JobsWithASign", {"-j", "+4"}, "-j", "+4", "256"},
        RefusedCase{"TheoryWithAFileButNoRun", {"-t", "precise", "-o", "x.dat"}, "-o", ""},
        RefusedCase{"NotAnOptionAfterTheory", {"-t", "precise", "extra"}, "extra", ""},
        // The precise theory holds only the years of its stated accuracy.
        RefusedCase{"PreciseFarFuture",
                    {"-d", "30000-01-01", "-t", "precise", "-p", "3"},
                    "-d",
                    "30000-01-01",
                    "1000 - 2999"},
        RefusedCase{"PreciseDayBeforeItsFirst",
                    {"-t", "precise", "-p", "1", "-d", "0999-12-31"},
                    "-d",
                    "0999-12-31",
                    "1000 - 2999"},
        RefusedCase{"PreciseDayAfterItsLast",
                    {"-t", "precisa", "-p", "7", "-d", "3000-01-01"},
                    "-d",
                    "3000-01-01",
                    "1000 - 2999"},
        // Instants, steps in units and a site.
        RefusedCase{"HourPastTheDay", run_with({"-u", "2000-01-02T24:00"}), "-u",
                    "2000-01-02T24:00", "23"},
        RefusedCase{"MinutePastTheHour",
                    {"-p", "3", "-d", "2000-01-01T10:60"},
                    "-d",
                    "2000-01-01T10:60",
                    "59"},
        RefusedCase{"SecondPastTheMinute",
                    {"-p", "3", "-d", "2000-01-01T10:00:61Z"},
                    "-d",
                    "2000-01-01T10:00:61Z",
                    "59"},
        RefusedCase{
            "TimeWithOneDigit", {"-p", "3", "-d", "2000-01-01T9:30"}, "-d", "2000-01-01T9:30"},
        RefusedCase{
            "TimeWithoutMinutes", {"-p", "3", "-d", "2000-01-01T09"}, "-d", "2000-01-01T09"},
        RefusedCase{
            "TimeAfterTheDottedDate", {"-p", "3", "-d", "1.1.2000T09:00"}, "-d", "1.1.2000T09:00"},
        RefusedCase{
            "TimeWithAZone", {"-p", "3", "-d", "2000-01-01T09:00+02"}, "-d", "2000-01-01T09:00+02"},
        RefusedCase{"UntilInstantBeforeStart",
                    {"-p", "3", "-d", "2000-01-01T12:00", "-u", "2000-01-01T11:59"},
                    "-u",
                    "2000-01-01T11:59"},
        RefusedCase{"StepZeroMinutes", run_with({"-s", "0m"}), "-s", "0m"},
        RefusedCase{"StepUnknownUnit", run_with({"-s", "10w"}), "-s", "10w"},
        RefusedCase{"StepUnitAlone", run_with({"-s", "h"}), "-s", "h"},
        RefusedCase{"StepFraction", run_with({"-s", "1.5h"}), "-s", "1.5h"},
        RefusedCase{"SiteLatitudePastThePole", run_with({"--site=90.5,10"}), "--site", "90.5,10",
                    "90"},
        RefusedCase{"SiteLongitudePastTheDateLine", run_with({"--site=45,-180.01"}), "--site",
                    "45,-180.01", "180"},
        RefusedCase{"SiteHeightNoNumber", run_with({"--site=45,25,high"}), "--site", "45,25,high"},
        RefusedCase{"SiteHeightInfinite", run_with({"--site=45,25,inf"}), "--site", "45,25,inf"},
        RefusedCase{"SiteLatitudeNan", run_with({"--site=nan,25"}), "--site", "nan,25"},
        RefusedCase{"SiteEmptyField", run_with({"--site=45,,100"}), "--site", "45,,100"},
        RefusedCase{"SiteOneField", run_with({"--site=45"}), "--site", "45"},
        RefusedCase{"SiteExtraField", run_with({"--site=45,25,100,7"}), "--site", "45,25,100,7"},
        RefusedCase{"SiteEmpty", run_with({"--site="}), "--site", ""},
        RefusedCase{"SiteTrailingComma", run_with({"--site=45,25,"}), "--site", "45,25,"},
        RefusedCase{"RiseSetWithoutSite", run_with({"--rise-set"}), "--rise-set", "", "--site"},
        RefusedCase{"RiseSetWithATime",
                    {"-p", "3", "-d", "2000-01-01T10:00", "--site=45,25", "--rise-set"},
                    "--rise-set",
                    ""},
        RefusedCase{"RiseSetWithHours", run_with({"--site=45,25", "--rise-set", "-s", "6h"}),
                    "--rise-set", ""},
        RefusedCase{"LocalWithoutRiseSet", run_with({"--site=45,25", "--local"}), "--local", "",
                    "--rise-set"},
        RefusedCase{"RiseSetInteractive", {"--site=45,25", "--rise-set"}, "--rise-set", "", "-p"},
        RefusedCase{"PreciseCalendarsStart",
                    {"--theory=PRECISE", "-p", "2", "-d", "-32768-01-01"},
                    "-d",
                    "-32768-01-01",
                    "1000 - 2999"}),
    ByName{});

TEST_P(RefusedArguments, OneLineNamingTheOptionAndValueThenTheHintWithStatus64) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  { std::ofstream(dir / "tarvo.dat", std::ios::binary) << old_results; }
  Child child(dir, running(c.arguments));
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, usage_status);
  EXPECT_EQ(child.screen(), "");
  const std::string hint = "Incercati 'tarvo --help'.\n";
  const std::string& notice = child.notice();
  ASSERT_TRUE(notice.ends_with(hint)) << notice;
  std::string line = notice.substr(0, notice.size() - hint.size());
  EXPECT_TRUE(line.starts_with("tarvo: ")) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "not one line: " << line;
  EXPECT_NE(line.find(c.option), std::string::npos) << line;
  if (*c.value != '\0') {
    // Built with append: GCC 12 takes "'" + std::string(...) for an overlapping copy.
    std::string quoted = std::string(1, '\'').append(c.value).append(1, '\'');
    EXPECT_NE(line.find(quoted), std::string::npos) << line;
  }
  EXPECT_NE(line.find(c.also), std::string::npos) << line;
  EXPECT_EQ(read_whole_file(dir / "tarvo.dat"), old_results) << "the results file was touched";
  EXPECT_FALSE(read_whole_file(dir / "x.dat")) << "a file was created";
}

}  // namespace
}  // namespace tarvo::faults

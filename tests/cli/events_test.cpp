// SPDX-License-Identifier: MIT
// Scripted runs of --events on the real binary: a planet's events of the span
// in time order, a Romanian line each on the screen and in the results file,
// or CSV rows time,event,value; the theory's end, stop signals and refused
// arguments as for the days.
#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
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

struct Ran {
  int status = -1;
  std::string screen;
  std::string notice;
  std::optional<std::string> file;  // tarvo.dat, when the run wrote one
};

Ran run(std::vector<std::string> arguments) {
  TempDir dir;
  ChildSetup setup;
  setup.arguments = std::move(arguments);
  Child child(dir, setup);
  std::optional<Ending> ending = child.finish();
  Ran ran;
  if (ended_by_exit(ending)) ran.status = ending->status;
  ran.screen = child.screen();
  ran.notice = child.notice();
  ran.file = read_whole_file(dir / "tarvo.dat");
  return ran;
}

struct LinesCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> lines;  // the screen, line by line
};

class EventLines : public ::testing::TestWithParam<LinesCase> {};

// The instants are those tools/accuracy/events.py holds against DE405 (the
// precise theory's within seconds of it); each line's time is its instant's
// hour and minute, the value the angle from the Sun, the distance from the
// Earth, or the magnitude.
INSTANTIATE_TEST_SUITE_P(
    Planets, EventLines,
    ::testing::Values(
        LinesCase{
            "MarsOppositionOf2025",
            {"-t", "precise", "-p", "Marte", "-d", "2024-06-01", "-u", "2026-06-01", "--events"},
            {"  Marte  6.12.2024 23:33 TU: stationar, apoi retrograd, magnitudine -0.6",
             "  Marte 12. 1.2025 13:32 TU: cel mai aproape de Pamint, distanta 0.6423 UA",
             "  Marte 16. 1.2025 02:38 TU: opozitie, elongatie 175.7",
             "  Marte 24. 2.2025 01:59 TU: stationar, apoi direct, magnitudine -0.4",
             "  Marte  9. 1.2026 11:41 TU: conjunctie, elongatie 0.9"}},
        // Mercury's synodic period in spring 2025, evening then morning.
        LinesCase{"MercuryEveningAndMorning",
                  {"-t", "precise", "-p", "mercury", "-d", "2025-02-01", "-n", "90", "--events"},
                  {" Mercur  9. 2.2025 12:08 TU: conjunctie superioara, elongatie 2.0",
                   " Mercur  8. 3.2025 06:09 TU: elongatie maxima estica 18.2",
                   " Mercur 15. 3.2025 06:46 TU: stationar, apoi retrograd, magnitudine 1.2",
                   " Mercur 24. 3.2025 19:48 TU: conjunctie inferioara, elongatie 3.2",
                   " Mercur 28. 3.2025 05:22 TU: cel mai aproape de Pamint, distanta 0.5968 UA",
                   " Mercur  7. 4.2025 11:07 TU: stationar, apoi direct, magnitudine 1.3",
                   " Mercur 21. 4.2025 18:49 TU: elongatie maxima vestica 27.4"}},
        // The classical theory, minutes to hours from the precise one (its
        // accuracy, docs/accuracy.md), finds the same events.
        LinesCase{"MarsByTheClassicalTheory",
                  {"-p", "3", "-d", "2024-06-01", "-u", "2026-06-01", "--events"},
                  {"  Marte  6.12.2024 23:24 TU: stationar, apoi retrograd, magnitudine -0.4",
                   "  Marte 12. 1.2025 13:35 TU: cel mai aproape de Pamint, distanta 0.6422 UA",
                   "  Marte 16. 1.2025 02:28 TU: opozitie, elongatie 175.7",
                   "  Marte 24. 2.2025 01:50 TU: stationar, apoi direct, magnitudine -0.2",
                   "  Marte  9. 1.2026 10:59 TU: conjunctie, elongatie 0.9"}},
        // -d with a time starts the span there: the opposition of 02:38 is in,
        // the closest approach of 12 January is not.
        LinesCase{"SpanFromAnInstant",
                  {"-t", "precise", "-p", "3", "-d", "2025-01-16T02:00", "-u", "2025-01-16T03:00",
                   "--events"},
                  {"  Marte 16. 1.2025 02:38 TU: opozitie, elongatie 175.7"}},
        // The Sun's seasons and the Moon's phases of 2025, within the minute of
        // the U.S. Naval Observatory's tables (March equinox 09:01, June
        // solstice 02:42, September equinox 18:19, December solstice 15:03 UT;
        // full Moon 14 March 06:55, new Moon 29 March 10:58, rounded there,
        // cut to the minute here).
        LinesCase{"SeasonsOf2025",
                  {"-t", "precise", "-p", "soare", "-d", "2025-01-01", "-n", "365", "--events"},
                  {"  Soare 20. 3.2025 09:01 TU: echinoctiul de martie",
                   "  Soare 21. 6.2025 02:42 TU: solstitiul de iunie",
                   "  Soare 22. 9.2025 18:19 TU: echinoctiul de septembrie",
                   "  Soare 21.12.2025 15:03 TU: solstitiul de decembrie"}},
        LinesCase{"MoonOfMarch2025",
                  {"-t", "precise", "-p", "luna", "-d", "2025-03-10", "-n", "20", "--events"},
                  {"   Luna 14. 3.2025 06:54 TU: luna plina, elongatie 179.7",
                   "   Luna 17. 3.2025 16:27 TU: apogeu, distanta 0.0027 UA",
                   "   Luna 22. 3.2025 11:29 TU: ultimul patrar, elongatie 90.0",
                   "   Luna 29. 3.2025 10:57 TU: luna noua, elongatie 1.1"}},
        LinesCase{"SpanWithoutEvents",
                  {"-t", "precise", "-p", "Saturn", "-d", "2025-01-01", "-n", "30", "--events"},
                  {}}),
    ByName{});

TEST_P(EventLines, ScreenAndFileHoldTheLinesInTimeOrder) {
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.insert(arguments.end(), {"-o", "tarvo.dat"});
  const Ran ran = run(arguments);
  ASSERT_EQ(ran.status, 0) << ran.notice;
  EXPECT_EQ(ran.notice, "");
  EXPECT_EQ(testing::split_lines(ran.screen, "\n"), GetParam().lines);
  ASSERT_TRUE(ran.file);
  EXPECT_EQ(testing::split_lines(*ran.file, "\r\n"), GetParam().lines);
}

// A year of Mercury as CSV: the header, then a row an event, time to the
// second in UT, a name scripts know, a value; in time order. The file keeps
// the lines.
TEST(EventsCsv, RowsOfTimeEventAndValue) {
  const Ran ran = run({"-t", "precise", "-p", "1", "-d", "2025-01-01", "-n", "365", "--events",
                       "--csv", "-o", "tarvo.dat"});
  ASSERT_EQ(ran.status, 0) << ran.notice;
  const std::vector<std::string> rows = testing::split_lines(ran.screen, "\n");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "time,event,value");
  const std::set<std::string> mercury_events = {
      "inferior_conjunction",     "superior_conjunction", "greatest_elongation_east",
      "greatest_elongation_west", "station_retrograde",   "station_direct",
      "closest_approach"};
  const std::regex form(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ),([a-z_]+),(-?[0-9.e+-]+))");
  std::multiset<std::string> seen;
  std::string previous;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(rows[i], match, form)) << rows[i];
    EXPECT_TRUE(mercury_events.contains(match[2])) << rows[i];
    seen.insert(match[2]);
    EXPECT_LE(previous, match[1].str()) << "out of time order: " << rows[i];
    previous = match[1];
    const std::string text = match[3];
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << rows[i];
    if (match[2] == "closest_approach") {
      EXPECT_GT(value, 0.5);
      EXPECT_LT(value, 0.7);
    } else if (match[2].str().starts_with("station")) {
      EXPECT_GT(value, -1);
      EXPECT_LT(value, 3);
    } else {
      EXPECT_GE(value, 0);
      EXPECT_LE(value, 28.5);
    }
  }
  // Three synodic periods and a bit: each event three or four times.
  for (const std::string& name : mercury_events) {
    EXPECT_GE(seen.count(name), 3u) << name;
    EXPECT_LE(seen.count(name), 4u) << name;
  }
  // The first: the superior conjunction of 9 February, 2.05 degrees from the
  // Sun, the value in full.
  const std::string first = "2025-02-09T12:08:06Z,superior_conjunction,";
  ASSERT_TRUE(rows[1].starts_with(first)) << rows[1];
  EXPECT_NEAR(std::stod(rows[1].substr(first.size())), 2.048737, 1e-6);
  EXPECT_GT(rows[1].size() - first.size(), 15u) << "not the double in full: " << rows[1];
  ASSERT_TRUE(ran.file);
  const std::vector<std::string> lines = testing::split_lines(*ran.file, "\r\n");
  EXPECT_EQ(lines.size(), rows.size() - 1);
  EXPECT_EQ(lines[0], " Mercur  9. 2.2025 12:08 TU: conjunctie superioara, elongatie 2.0");
}

// A span past the precise theory's last year ends with its events up to the
// last instant it covers, and the notice of its end.
TEST(EventsEnd, SpanPastThePreciseTheorysLastYear) {
  const Ran ran =
      run({"-t", "precise", "-p", "Saturn", "-d", "2999-06-01", "-n", "400", "--events"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(testing::split_lines(ran.screen, "\n"),
            (std::vector<std::string>{
                " Saturn 22. 8.2999 04:07 TU: stationar, apoi retrograd, magnitudine 0.5",
                " Saturn 30.10.2999 13:50 TU: cel mai aproape de Pamint, distanta 8.3850 UA",
                " Saturn 30.10.2999 13:55 TU: opozitie, elongatie 177.3"}));
  EXPECT_EQ(ran.notice,
            "tarvo: teoria precisa se opreste la 31.12.2999, ultima zi pe care o "
            "acopera\n");
}

TEST(EventsStop, SigintEndsALongRunWithWholeLines) {
  TempDir dir;
  ChildSetup setup;
  setup.arguments = {"-p",          "1",        "-d", "-30000-01-01", "-u",
                     "32767-12-31", "--events", "-o", "tarvo.dat"};
  Child child(dir, setup);
  ASSERT_TRUE(child.read_screen(100'000));
  ASSERT_TRUE(child.stall_until_blocked_on_screen());
  child.send(SIGINT);
  const std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ending);
  EXPECT_FALSE(ending->exited);
  EXPECT_EQ(ending->signal, SIGINT);
  EXPECT_EQ(child.notice(), "");
  ASSERT_TRUE(child.screen().ends_with("\n"));
  const std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->ends_with("\r\n"));
  // Every line in the file was shown, in the same order.
  const std::vector<std::string> filed = testing::split_lines(*file, "\r\n");
  const std::vector<std::string> shown = testing::split_lines(child.screen(), "\n");
  ASSERT_LE(filed.size(), shown.size());
  for (std::size_t i = 0; i < filed.size(); ++i) ASSERT_EQ(filed[i], shown[i]) << i;
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* words;  // the complaint holds them
};

class RefusedEvents : public ::testing::TestWithParam<RefusedCase> {};

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedEvents,
    ::testing::Values(
        RefusedCase{"WithoutAnEnd",
                    {"-p", "3", "-d", "2025-01-01", "--events"},
                    "--events cere si optiunea -n sau -u"},
        RefusedCase{"WithoutAPlanet", {"-d", "2025-01-01", "-n", "5", "--events"}, "-p"},
        RefusedCase{"WithAStep",
                    {"-p", "3", "-d", "2025-01-01", "-n", "5", "-s", "2", "--events"},
                    "--events si -s nu merg impreuna"},
        RefusedCase{"WithASite",
                    {"-p", "3", "-d", "2025-01-01", "-n", "5", "--site=45,25", "--events"},
                    "--events si --site nu merg impreuna"},
        RefusedCase{"WithAValue",
                    {"-p", "3", "-d", "2025-01-01", "-n", "5", "--events=all"},
                    "--events nu primeste valoare"}),
    ByName{});

TEST_P(RefusedEvents, OneLineAndTheHintWithStatus64AndNoFile) {
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.insert(arguments.end(), {"-o", "tarvo.dat"});
  const Ran ran = run(arguments);
  EXPECT_EQ(ran.status, 64);
  EXPECT_EQ(ran.screen, "");
  EXPECT_NE(ran.notice.find(GetParam().words), std::string::npos) << ran.notice;
  EXPECT_TRUE(ran.notice.ends_with("\nIncercati 'tarvo --help'.\n")) << ran.notice;
  EXPECT_FALSE(ran.file) << "a file was created";
}

}  // namespace
}  // namespace tarvo::faults

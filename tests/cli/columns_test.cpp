// SPDX-License-Identifier: MIT
// --columns on the real binary: the chosen columns in the chosen order, the
// table's own columns giving the table's own bytes, and the lists it refuses.
#include <cmath>
#include <string>
#include <tuple>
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
  return ran;
}

std::vector<std::string> fields_of(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = row.find(',', start);
    fields.push_back(row.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::string& more) {
  arguments.push_back(more);
  return arguments;
}

// `count` date columns.
std::string dates(int count) {
  std::string list = "date";
  for (int i = 1; i < count; ++i) list += ",date";
  return list;
}

constexpr const char* today =
    "--columns=date,julian_day,right_ascension_h,declination_deg,phase_angle_deg,magnitude,"
    "distance_au";
constexpr const char* today_with_site =
    "--columns=date,julian_day,right_ascension_h,declination_deg,phase_angle_deg,magnitude,"
    "distance_au,topocentric_right_ascension_h,topocentric_declination_deg,hour_angle_h,"
    "altitude_deg,refracted_altitude_deg,azimuth_deg";

struct SameCase {
  const char* name;
  std::vector<std::string> arguments;  // a CSV run
  const char* columns;                 // the --columns of its own table
};

class TodaysColumns : public ::testing::TestWithParam<SameCase> {};

// Today's columns, named, are today's table byte for byte: the same values,
// the same digits, the same rows left out.
TEST_P(TodaysColumns, NamedGiveTheTableByteForByte) {
  const Ran plain = run(GetParam().arguments);
  const Ran named = run(with(GetParam().arguments, GetParam().columns));
  ASSERT_EQ(plain.status, 0) << plain.notice;
  ASSERT_EQ(named.status, 0) << named.notice;
  EXPECT_EQ(named.screen, plain.screen);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TodaysColumns,
    ::testing::Values(
        SameCase{"Classic", {"-p", "5", "-d", "2024-02-25", "-n", "10", "--csv"}, today},
        SameCase{"ClassicOverTheMissingLeapDay",
                 {"-p", "2", "-d", "1900-02-27", "-n", "4", "--csv"},
                 today},
        SameCase{"PreciseTimed",
                 {"-t", "precise", "-p", "1", "-d", "2025-01-16T03:00:07", "-s", "7h", "-n", "9",
                  "--csv"},
                 today},
        SameCase{"PreciseWithSite",
                 {"-t", "precise", "-p", "mars", "-d", "2025-01-16T03:00", "-s", "1h", "-n", "6",
                  "--site=44.43,26.10,80", "--csv"},
                 today_with_site},
        SameCase{
            "ClassicWithSiteOnThreads",
            {"-p", "7", "-d", "2030-06-01", "-n", "3000", "--site=-33.9,18.4", "--csv", "-j", "4"},
            today_with_site}),
    tarvo::testing::ByName{});

struct OrderCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string header;
  // The row's fields in order: a word as it must read, "" for a number, "*"
  // for a date.
  std::vector<std::string> words;
};

class ChosenColumns : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ChosenColumns, InTheirOrderWithTheRunsWords) {
  const Ran ran = run(GetParam().arguments);
  ASSERT_EQ(ran.status, 0) << ran.notice;
  const std::vector<std::string> rows = testing::split_lines(ran.screen, "\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], GetParam().header);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> fields = fields_of(rows[r]);
    ASSERT_EQ(fields.size(), GetParam().words.size()) << rows[r];
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (GetParam().words[i] == "*") {
        EXPECT_EQ(fields[i].size(), 10u) << rows[r];
      } else if (!GetParam().words[i].empty()) {
        EXPECT_EQ(fields[i], GetParam().words[i]) << rows[r];
      } else {
        std::size_t used = 0;
        const double value = std::stod(fields[i], &used);
        EXPECT_EQ(used, fields[i].size()) << rows[r];
        EXPECT_TRUE(std::isfinite(value)) << rows[r];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ChosenColumns,
    ::testing::Values(
        OrderCase{"ClassicFrameFirst",
                  {"-p", "4", "-d", "2008-05-06", "-n", "2", "--csv",
                   "--columns=frame,theory,constellation,julian_day,elongation_deg"},
                  "frame,theory,constellation,julian_day,elongation_deg",
                  {"mean_of_date", "classic", "Sgr", "", ""}},
        OrderCase{"PreciseRepeatedColumn",
                  {"-t", "precise", "-p", "4", "-d", "2008-05-06", "-n", "2", "--csv",
                   "--columns=constellation,light_time_min,theory,frame,constellation"},
                  "constellation,light_time_min,theory,frame,constellation",
                  {"Sgr", "", "precise", "true_of_date", "Sgr"}},
        OrderCase{"TheMostColumns",
                  {"-p", "3", "-d", "2025-01-16", "-n", "2", "--csv",
                   "--columns=" + dates(63) + ",theory"},
                  dates(63) + ",theory",
                  [] {
                    std::vector<std::string> words(63, "*");
                    words.push_back("classic");
                    return words;
                  }()},
        OrderCase{"PreciseSiteColumnsAlone",
                  {"-t", "precise", "-p", "3", "-d", "2025-01-16", "-n", "2", "--site=44.43,26.10",
                   "--csv", "--columns=azimuth_deg,astrometric_declination_deg,date"},
                  "azimuth_deg,astrometric_declination_deg,date",
                  {"", "", "*"}}),
    tarvo::testing::ByName{});

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> said;  // what the complaint holds
};

class RefusedColumns : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedColumns, EndWithUsageStatusNamingWhy) {
  const Ran ran = run(GetParam().arguments);
  EXPECT_EQ(ran.status, 64);
  EXPECT_EQ(ran.screen, "");
  for (const std::string& said : GetParam().said) {
    EXPECT_NE(ran.notice.find(said), std::string::npos) << ran.notice;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedColumns,
    ::testing::Values(
        RefusedCase{
            "UnknownNameWithTheKnownOnes",
            {"-p", "3", "-d", "2025-01-01", "-n", "1", "--csv", "--columns=date,right_ascension"},
            {"coloana necunoscuta 'right_ascension'", "right_ascension_h, declination_deg",
             "theory, frame"}},
        RefusedCase{
            "EmptyName",
            {"-p", "3", "-d", "2025-01-01", "-n", "1", "--csv", "--columns=date,,magnitude"},
            {"coloana necunoscuta ''"}},
        RefusedCase{"NamesAreExact",
                    {"-p", "3", "-d", "2025-01-01", "-n", "1", "--csv", "--columns=Date"},
                    {"coloana necunoscuta 'Date'"}},
        RefusedCase{
            "SiteColumnWithoutSite",
            {"-p", "3", "-d", "2025-01-01", "-n", "1", "--csv", "--columns=date,altitude_deg"},
            {"coloana 'altitude_deg' cere si optiunea --site"}},
        RefusedCase{"AstrometricPlaceOfTheClassicalTheory",
                    {"-p", "3", "-d", "2025-01-01", "-n", "1", "--csv",
                     "--columns=astrometric_right_ascension_h"},
                    {"coloana 'astrometric_right_ascension_h' nu exista in teoria clasica"}},
        RefusedCase{"LightTimeOfTheClassicalTheory",
                    {"-t", "classic", "-p", "3", "-d", "2025-01-01", "-n", "1", "--csv",
                     "--columns=date,light_time_min"},
                    {"coloana 'light_time_min' nu exista in teoria clasica"}},
        RefusedCase{"WithoutCsv",
                    {"-p", "3", "-d", "2025-01-01", "-n", "1", "--columns=date"},
                    {"--columns cere si optiunea --csv"}},
        RefusedCase{"WithRiseSet",
                    {"-p", "3", "-d", "2025-01-01", "-n", "1", "--site=44,26", "--rise-set",
                     "--csv", "--columns=date"},
                    {"--columns si --rise-set nu merg impreuna"}},
        RefusedCase{"TooMany",
                    {"-p", "3", "-d", "2025-01-01", "-n", "1", "--csv", "--columns=" + dates(65)},
                    {"cel mult 64 de coloane"}},
        RefusedCase{"InteractiveProgram", {"--columns=date"}, {"cere optiunile -p si -d"}}),
    tarvo::testing::ByName{});

// The results file keeps its lines whatever the table's columns: those of a
// run without --csv.
TEST(ColumnsResultsFile, KeepsTheLinesOfARunWithoutCsv) {
  const std::vector<std::string> days = {
      "-t", "precise", "-p", "6", "-d", "2019-01-30", "-n", "20", "--site=44.43,26.10",
      "-o", "days.dat"};
  std::optional<std::string> files[2];
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    ChildSetup setup;
    setup.arguments = days;
    if (i == 1) {
      setup.arguments.insert(setup.arguments.end(),
                             {"--csv", "--columns=constellation,light_time_min,azimuth_deg"});
    }
    Child child(dir, setup);
    std::optional<Ending> ending = child.finish();
    ASSERT_TRUE(ended_by_exit(ending));
    ASSERT_EQ(ending->status, 0) << child.notice();
    files[i] = read_whole_file(dir / "days.dat");
  }
  ASSERT_TRUE(files[0].has_value());
  EXPECT_EQ(files[1], files[0]);
}

// The list names every column with its unit and frame, on standard output.
// The Sun's own quantities at the seasons of 2025, to the minute the U.S.
// Naval Observatory gives them (UT): on the ecliptic at 0, 90, 180 and 270
// degrees of longitude, seen whole at no angle from itself, at no distance
// from itself, in the constellation its place lies in, its disk twice 959.63"
// over its distance. The precise theory's longitude is of the true equinox of
// date, within the minute's 0.0007 degrees; the classical one's of its mean
// equinox, its solar series within 0.01 degrees.
struct SeasonCase {
  const char* name;
  const char* instant;
  double longitude;  // degrees
  const char* constellation;
};

class SunColumns
    : public ::testing::TestWithParam<std::tuple<SeasonCase, const char* /* theory */>> {};

INSTANTIATE_TEST_SUITE_P(
    Seasons2025, SunColumns,
    ::testing::Combine(
        ::testing::Values(SeasonCase{"MarchEquinox", "2025-03-20T09:01", 0, "Psc"},
                          SeasonCase{"SeptemberEquinox", "2025-09-22T18:19", 180, "Vir"},
                          SeasonCase{"DecemberSolstice", "2025-12-21T15:03", 270, "Sgr"}),
        ::testing::Values("precise", "classic")),
    [](const auto& test) {
      return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param);
    });

TEST_P(SunColumns, AreTheSunsOwn) {
  const auto& [season, theory] = GetParam();
  const bool precise = std::string(theory) == "precise";
  Ran ran = run({"-t", theory, "-p", "sun", "-d", season.instant, "-n", "1", "--csv",
                 "--columns=ecliptic_longitude_deg,ecliptic_latitude_deg,elongation_deg,"
                 "illuminated_fraction,heliocentric_distance_au,apparent_diameter_arcsec,"
                 "distance_au,constellation"});
  ASSERT_EQ(ran.status, 0) << ran.notice;
  const std::vector<std::string> rows = testing::split_lines(ran.screen, "\n");
  ASSERT_EQ(rows.size(), 2u) << ran.screen;
  const std::vector<std::string> row = fields_of(rows[1]);
  ASSERT_EQ(row.size(), 8u) << rows[1];
  const double longitude = std::stod(row[0]);
  const double off = std::remainder(longitude - season.longitude, 360.0);
  EXPECT_LT(std::fabs(off), precise ? 0.0007 : 0.01) << longitude;
  EXPECT_LT(std::fabs(std::stod(row[1])), precise ? 0.001 : 1e-5);
  EXPECT_EQ(std::stod(row[2]), 0);
  EXPECT_EQ(std::stod(row[3]), 1);
  EXPECT_EQ(std::stod(row[4]), 0);
  EXPECT_NEAR(std::stod(row[5]), 2 * 959.63 / std::stod(row[6]), 1e-9);
  EXPECT_EQ(row[7], season.constellation);
}

// The Moon's own quantities at the phases of February 2025, to the minute the
// U.S. Naval Observatory gives them (UT): its ecliptic longitude less the
// Sun's, both the program's, at 0, 90, 180 and 270 degrees (the Moon moves
// 0.008 degrees a minute from the Sun), its elongation from the Sun as far as
// its latitude and its phase allow, its disk twice its semidiameter of
// 1737.4 km at its distance, its distance from the Sun within the Moon's from
// the Earth of the Sun's, and the light time its distance takes.
struct PhaseCase {
  const char* name;
  const char* instant;
  double phase;  // degrees, the Moon's longitude less the Sun's
};

class MoonColumns : public ::testing::TestWithParam<PhaseCase> {};

INSTANTIATE_TEST_SUITE_P(February2025, MoonColumns,
                         ::testing::Values(PhaseCase{"NewMoon", "2025-01-29T12:36", 0},
                                           PhaseCase{"FirstQuarter", "2025-02-05T08:02", 90},
                                           PhaseCase{"FullMoon", "2025-02-12T13:53", 180},
                                           PhaseCase{"LastQuarter", "2025-02-20T17:32", 270}),
                         ByName{});

TEST_P(MoonColumns, AreTheMoonsOwn) {
  const char* columns =
      "--columns=ecliptic_longitude_deg,ecliptic_latitude_deg,elongation_deg,"
      "illuminated_fraction,heliocentric_distance_au,apparent_diameter_arcsec,distance_au,"
      "light_time_min,constellation,astrometric_declination_deg";
  const auto row_of = [&](const char* body) {
    Ran ran =
        run({"-t", "precise", "-p", body, "-d", GetParam().instant, "-n", "1", "--csv", columns});
    EXPECT_EQ(ran.status, 0) << ran.notice;
    const std::vector<std::string> rows = testing::split_lines(ran.screen, "\n");
    return rows.size() == 2 ? fields_of(rows[1]) : std::vector<std::string>{};
  };
  const std::vector<std::string> moon = row_of("luna");
  const std::vector<std::string> sun = row_of("soare");
  ASSERT_EQ(moon.size(), 10u);
  ASSERT_EQ(sun.size(), 10u);
  const double from_sun = std::stod(moon[0]) - std::stod(sun[0]);
  EXPECT_LT(std::fabs(std::remainder(from_sun - GetParam().phase, 360.0)), 0.01) << from_sun;
  const double latitude = std::stod(moon[1]);
  EXPECT_LT(std::fabs(latitude), 5.4);
  const double elongation = std::stod(moon[2]);
  EXPECT_GE(elongation + 0.01, std::fabs(latitude));
  EXPECT_NEAR(elongation,
              std::fabs(GetParam().phase > 180 ? 360 - GetParam().phase : GetParam().phase),
              std::fabs(latitude) + 0.05);
  const double lit = std::stod(moon[3]);
  EXPECT_NEAR(lit, (1 - std::cos(elongation * M_PI / 180)) / 2, 0.01);
  const double distance_au = std::stod(moon[6]);
  EXPECT_NEAR(std::stod(moon[4]), std::stod(sun[6]), distance_au);
  constexpr double km_per_au = 149597870.7;
  constexpr double moon_radius_km = 1737.4;
  EXPECT_NEAR(std::stod(moon[5]),
              2 * std::asin(moon_radius_km / (distance_au * km_per_au)) * 180 / M_PI * 3600, 0.5);
  constexpr double light_km_per_minute = 299792.458 * 60;
  EXPECT_NEAR(std::stod(moon[7]), distance_au * km_per_au / light_km_per_minute, 1e-9);
  EXPECT_EQ(moon[8].size(), 3u) << moon[8];
  EXPECT_LT(std::fabs(std::stod(moon[9])), 29.0);
}

TEST(ColumnsHelp, ListsEveryColumnWithItsFrame) {
  for (const char* asked : {"--columns=help", "--help"}) {
    const Ran ran = run({asked});
    ASSERT_EQ(ran.status, 0) << asked;
    for (const char* name : {"date",
                             "julian_day",
                             "right_ascension_h",
                             "declination_deg",
                             "phase_angle_deg",
                             "magnitude",
                             "distance_au",
                             "topocentric_right_ascension_h",
                             "topocentric_declination_deg",
                             "hour_angle_h",
                             "altitude_deg",
                             "refracted_altitude_deg",
                             "azimuth_deg",
                             "astrometric_right_ascension_h",
                             "astrometric_declination_deg",
                             "apparent_diameter_arcsec",
                             "elongation_deg",
                             "illuminated_fraction",
                             "ecliptic_longitude_deg",
                             "ecliptic_latitude_deg",
                             "heliocentric_distance_au",
                             "light_time_min",
                             "constellation",
                             "theory",
                             "frame"}) {
      EXPECT_NE(ran.screen.find(std::string("\n  ") + name + " "), std::string::npos)
          << asked << ": " << name;
    }
    for (const char* frame : {"ICRF (J2000)", "echinoctiul mediu al datei", "adevarat al datei",
                              "ecliptica si echinoctiul adevarat al datei"}) {
      EXPECT_NE(ran.screen.find(frame), std::string::npos) << asked << ": " << frame;
    }
    for (const std::string& line : testing::split_lines(ran.screen, "\n")) {
      EXPECT_LE(line.size(), 80u) << line;
    }
  }
}

}  // namespace
}  // namespace tarvo::faults

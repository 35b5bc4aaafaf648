// SPDX-License-Identifier: MIT
// Scripted runs from a site: the topocentric columns of each instant, and each
// UT day's risings, transits and settings, on the lines and as CSV rows.
#include <cmath>
#include <cstdlib>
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

struct Ran {
  int status = -1;
  std::string screen;
  std::string notice;
};

// Runs the program with `arguments`, TZ set to `zone` when given.
Ran run(std::vector<std::string> arguments, const char* zone = nullptr) {
  TempDir dir;
  ChildSetup setup;
  setup.arguments = std::move(arguments);
  const char* before = std::getenv("TZ");
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  if (zone) ::setenv("TZ", zone, 1);
  Child child(dir, setup);
  std::optional<Ending> ending = child.finish();
  if (zone) {
    if (saved) {
      ::setenv("TZ", saved->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }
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

TEST(SiteCsv, EachRowAddsTheTopocentricPlaceHourAngleAltitudesAndAzimuth) {
  const Ran ran = run({"-t", "precise", "-p", "mars", "-d", "2025-01-16T03:00", "-s", "1h", "-n",
                       "24", "--site=44.43,26.10,80", "--csv"});
  ASSERT_EQ(ran.status, 0) << ran.notice;
  std::vector<std::string> rows = testing::split_lines(ran.screen, "\n");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0],
            "date,julian_day,right_ascension_h,declination_deg,phase_angle_deg,magnitude,"
            "distance_au,topocentric_right_ascension_h,topocentric_declination_deg,hour_angle_h,"
            "altitude_deg,refracted_altitude_deg,azimuth_deg");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> f = fields_of(rows[r]);
    ASSERT_EQ(f.size(), 13u) << rows[r];
    const double ra = std::stod(f[2]), dec = std::stod(f[3]), distance = std::stod(f[6]);
    const double top_ra = std::stod(f[7]), top_dec = std::stod(f[8]);
    const double hour_angle = std::stod(f[9]), altitude = std::stod(f[10]);
    const double refracted = std::stod(f[11]), azimuth = std::stod(f[12]);
    // Mars 0.64 AU away: the parallax is at most 8.794"/0.64, 14".
    const double parallax_bound = 8.8 / distance / 3600 + 1.0 / 3600;  // degrees, with aberration
    EXPECT_LE(std::fabs(top_dec - dec), parallax_bound) << rows[r];
    EXPECT_LE(std::fabs(top_ra - ra) * 15 * std::cos(dec * M_PI / 180), parallax_bound) << rows[r];
    EXPECT_GE(hour_angle, -12);
    EXPECT_LT(hour_angle, 12);
    EXPECT_GE(azimuth, 0);
    EXPECT_LT(azimuth, 360);
    EXPECT_GE(refracted, altitude) << "refraction lifts";
    EXPECT_LE(refracted - altitude, 0.75) << rows[r];
  }
}

struct EventsCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> lines;  // the screen, line by line
  const char* zone = nullptr;
};

class RiseSetLines : public ::testing::TestWithParam<EventsCase> {};

INSTANTIATE_TEST_SUITE_P(
    Sites, RiseSetLines,
    ::testing::Values(
        EventsCase{
            "Bucharest",
            {"-p", "3", "-d", "2025-03-01", "-n", "2", "--site=44.43,26.10", "--rise-set"},
            {"  Marte  1. 3.2025: apus 02:52 az 308  rasare 10:56 az  51  culm. 18:52 alt  71",
             "  Marte  2. 3.2025: apus 02:48 az 308  rasare 10:53 az  51  culm. 18:49 alt  71"}},
        // Near the poles a planet can stay up or down all day: the line says so,
        // with its transit, above the horizon or below it.
        EventsCase{"UpAllDayNearTheNorthPole",
                   {"-p", "3", "-d", "2025-03-01", "-n", "1", "--site=89.9,0", "--rise-set"},
                   {"  Marte  1. 3.2025: culm. 20:37 alt  25  deasupra orizontului toata ziua"}},
        EventsCase{"DownAllDayNearTheSouthPole",
                   {"-p", "3", "-d", "2025-03-01", "-n", "1", "--site=-89.9,0", "--rise-set"},
                   {"  Marte  1. 3.2025: culm. 20:37 alt -25  sub orizont toata ziua"}},
        // The date line from either side is one meridian.
        EventsCase{
            "DateLineEast",
            {"-p", "4", "-d", "2025-03-01", "-n", "1", "--site=0,180", "--rise-set"},
            {"Jupiter  1. 3.2025: rasare 00:04 az  68  culm. 06:06 alt  68  apus 12:07 az 291"}},
        EventsCase{
            "DateLineWest",
            {"-p", "4", "-d", "2025-03-01", "-n", "1", "--site=0,-180", "--rise-set"},
            {"Jupiter  1. 3.2025: rasare 00:04 az  68  culm. 06:06 alt  68  apus 12:07 az 291"}},
        // Summer time begins at 01:00 UT on 30 March in Bucharest: the clock
        // goes from two hours ahead of UT to three (the setting at 01:17 and
        // 01:14 UT).
        EventsCase{"LocalTimeAcrossTheChangeToSummerTime",
                   {"-p", "3", "-d", "2025-03-29", "-n", "2", "--site=44.43,26.10", "--rise-set",
                    "--local"},
                   {"  Marte 29. 3.2025: apus 03:17 EET az 305  rasare 11:39 EET az  54  culm. "
                    "19:26 EET alt  69",
                    "  Marte 30. 3.2025: apus 04:14 EEST az 305  rasare 12:37 EEST az  54  culm. "
                    "20:24 EEST alt  69"},
                   "Europe/Bucharest"},
        // A UTC zone shows UT.
        EventsCase{"LocalTimeInUtc",
                   {"-p", "3", "-d", "2025-03-01", "-n", "1", "--site=44.43,26.10", "--rise-set",
                    "--local"},
                   {"  Marte  1. 3.2025: apus 02:52 UTC az 308  rasare 10:56 UTC az  51  culm. "
                    "18:52 UTC alt  71"},
                   "UTC"}),
    ByName{});

TEST_P(RiseSetLines, OneLinePerDayWithItsEventsInTimeOrder) {
  const Ran ran = run(GetParam().arguments, GetParam().zone);
  ASSERT_EQ(ran.status, 0) << ran.notice;
  EXPECT_EQ(testing::split_lines(ran.screen, "\n"), GetParam().lines);
}

TEST(RiseSetCsv, RowsOfEveryEventInTimeOrderWithinTheirUtDays) {
  const Ran ran = run({"-t", "precise", "-p", "1", "-d", "2025-01-01", "-n", "60",
                       "--site=69.65,18.96", "--rise-set", "--csv"});
  ASSERT_EQ(ran.status, 0) << ran.notice;
  std::vector<std::string> rows = testing::split_lines(ran.screen, "\n");
  ASSERT_GT(rows.size(), 60u);
  EXPECT_EQ(rows[0], "time,event,azimuth_deg,altitude_deg");
  std::string last_time;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> f = fields_of(rows[r]);
    ASSERT_EQ(f.size(), 4u) << rows[r];
    EXPECT_EQ(f[0].size(), 20u) << rows[r];
    EXPECT_EQ(f[0][10], 'T');
    EXPECT_EQ(f[0].back(), 'Z');
    EXPECT_GE(f[0].substr(0, 10), "2025-01-01");
    EXPECT_LE(f[0].substr(0, 10), "2025-03-01");
    EXPECT_GT(f[0], last_time) << "not in time order: " << rows[r];
    last_time = f[0];
    EXPECT_TRUE(f[1] == "rise" || f[1] == "transit" || f[1] == "set") << rows[r];
    const double altitude = std::stod(f[3]);
    if (f[1] != "transit") {
      EXPECT_NEAR(altitude, -34.0 / 60, 1e-4) << rows[r];
    }
  }
}

// The Sun and the Moon as bodies: named in either language and any letter
// case, on the lines with their names, and in the CSV with a planet's columns.
struct BodyCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* line_start;  // the first line's name and date
};

class BodyLines : public ::testing::TestWithParam<BodyCase> {};

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyLines,
    ::testing::Values(
        BodyCase{"SunClassical", {"-p", "SUN", "-d", "2025-03-01", "-n", "3"}, "  Soare  1. 3.2025:"},
        BodyCase{"SunPrecise", {"-t", "precise", "-p", "Soare", "-d", "2025-03-01", "-n", "3"},
                 "  Soare  1. 3.2025:"},
        BodyCase{"MoonPrecise", {"-t", "precise", "-p", "moon", "-d", "2025-03-01", "-n", "3"},
                 "   Luna  1. 3.2025:"},
        BodyCase{"MoonRomanian", {"-t", "precise", "-p", "LuNa", "-d", "2025-03-01", "-n", "3"},
                 "   Luna  1. 3.2025:"}),
    ByName{});

TEST_P(BodyLines, TakeTheirNamesAndAPlanetsColumns) {
  const Ran ran = run(GetParam().arguments);
  ASSERT_EQ(ran.status, 0) << ran.notice;
  const std::vector<std::string> lines = testing::split_lines(ran.screen, "\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with(GetParam().line_start)) << lines[0];
  EXPECT_LE(lines[0].size(), 80u) << lines[0];
}

// The values of the rows: the Sun seen full, its magnitude from its distance;
// the Moon's phase angle through a month (full on 14 March 2025, new on
// 29 March), its magnitude Allen's, its distance that of the Moon.
TEST(BodyCsv, SunAndMoonValuesAsTheirFormulasGiveThem) {
  for (const char* theory : {"classic", "precise"}) {
    const Ran ran = run({"-t", theory, "-p", "sun", "-d", "2025-01-01", "-n", "365", "--csv"});
    ASSERT_EQ(ran.status, 0) << ran.notice;
    const std::vector<std::string> rows = testing::split_lines(ran.screen, "\n");
    ASSERT_EQ(rows.size(), 366u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::vector<std::string> f = fields_of(rows[r]);
      ASSERT_EQ(f.size(), 7u) << rows[r];
      const double dec = std::stod(f[3]), distance = std::stod(f[6]);
      EXPECT_EQ(std::stod(f[4]), 0) << rows[r];
      EXPECT_NEAR(std::stod(f[5]), -26.74 + 5 * std::log10(distance), 1e-12) << rows[r];
      EXPECT_GT(distance, 0.983) << rows[r];
      EXPECT_LT(distance, 1.0168) << rows[r];
      EXPECT_LE(std::fabs(dec), 23.45) << rows[r];
    }
    // The solstices: the declination's extremes within a day of 21 June and
    // 21 December.
    EXPECT_GT(std::stod(fields_of(rows[172])[3]), 23.43) << rows[172];
    EXPECT_LT(std::stod(fields_of(rows[355])[3]), -23.43) << rows[355];
  }
  const Ran moon =
      run({"-t", "precise", "-p", "moon", "-d", "2025-03-01", "-s", "6h", "-n", "124", "--csv"});
  ASSERT_EQ(moon.status, 0) << moon.notice;
  const std::vector<std::string> rows = testing::split_lines(moon.screen, "\n");
  ASSERT_EQ(rows.size(), 125u);
  double least_phase = 180, most_phase = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> f = fields_of(rows[r]);
    ASSERT_EQ(f.size(), 7u) << rows[r];
    const double phase = std::stod(f[4]), magnitude = std::stod(f[5]);
    const double km = std::stod(f[6]) * 149597870.7;
    EXPECT_GT(km, 356000) << rows[r];
    EXPECT_LT(km, 407000) << rows[r];
    // Allen's law at the Moon's distance; the Sun's, 0.983 to 1.017 AU, within 0.04.
    const double allen =
        -12.73 + 0.026 * phase + 4e-9 * std::pow(phase, 4) + 5 * std::log10(km / 384400);
    EXPECT_NEAR(magnitude, allen, 0.04) << rows[r];
    least_phase = std::min(least_phase, phase);
    most_phase = std::max(most_phase, phase);
  }
  // In the total eclipse of 14 March the Moon stood within a degree of the
  // antisolar point; at the new Moon within 5 degrees of the Sun.
  EXPECT_LT(least_phase, 2.0);
  EXPECT_GT(most_phase, 175.0);
}

// The Sun's day at a site: its rising, transit and setting as a planet's,
// then the twilights; a white night has only the twilights it reaches, the
// polar day none, the polar night the twilights about its dark noon.
INSTANTIATE_TEST_SUITE_P(
    Sun, RiseSetLines,
    ::testing::Values(
        EventsCase{"Bucharest",
                   {"-t", "precise", "-p", "soare", "-d", "2025-03-01", "-n", "1",
                    "--site=44.43,26.10", "--rise-set"},
                   {"  Soare  1. 3.2025: rasare 04:52 az  99  culm. 10:27 alt  38  apus 16:03 az "
                    "260  zori: astr. 03:16 naut. 03:50 civ. 04:23  amurg: civ. 16:32 naut. "
                    "17:06 astr. 17:40"}},
        EventsCase{"WhiteNight",
                   {"-t", "precise", "-p", "sun", "-d", "2025-06-21", "-n", "1", "--site=60,0",
                    "--rise-set"},
                   {"  Soare 21. 6.2025: rasare 02:35 az  34  culm. 12:01 alt  53  apus 21:27 az "
                    "325  zori: civ. 00:49  amurg: civ. 23:14"}},
        EventsCase{"PolarDay",
                   {"-t", "precise", "-p", "sun", "-d", "2025-06-21", "-n", "1", "--site=70,0",
                    "--rise-set"},
                   {"  Soare 21. 6.2025: culm. 12:01 alt  43  deasupra orizontului toata ziua"}},
        EventsCase{"PolarNight",
                   {"-t", "precise", "-p", "sun", "-d", "2025-12-21", "-n", "1", "--site=70,0",
                    "--rise-set"},
                   {"  Soare 21.12.2025: culm. 11:58 alt  -3  sub orizont toata ziua  zori: astr. "
                    "06:45 naut. 08:05 civ. 09:54  amurg: civ. 14:01 naut. 15:50 astr. 17:10"}},
        EventsCase{"MoonBucharest",
                   {"-t", "precise", "-p", "luna", "-d", "2025-03-01", "-n", "2",
                    "--site=44.43,26.10", "--rise-set"},
                   {"   Luna  1. 3.2025: rasare 05:33 az  91  culm. 11:41 alt  45  apus 18:03 az 273",
                    "   Luna  2. 3.2025: rasare 05:54 az  81  culm. 12:31 alt  53  apus 19:24 az "
                    "283"}}),
    ByName{});

// The rows of the events: each twilight at its depression of the Sun's
// centre, the risings and settings by the upper limb (the Sun's centre 34'
// and its semidiameter, 16', below; the Moon's 34' and 15' to 17'), every
// row in time order, the names those of the CSV.
TEST(RiseSetCsv, TwilightsAndUpperLimbsAtTheirAltitudes) {
  for (const char* body : {"sun", "moon"}) {
    const Ran ran = run({"-t", "precise", "-p", body, "-d", "2025-01-01", "-n", "365",
                         "--site=55.75,37.62", "--rise-set", "--csv"});
    ASSERT_EQ(ran.status, 0) << ran.notice;
    const std::vector<std::string> rows = testing::split_lines(ran.screen, "\n");
    ASSERT_GT(rows.size(), 700u);
    std::string last_time;
    int twilights = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::vector<std::string> f = fields_of(rows[r]);
      ASSERT_EQ(f.size(), 4u) << rows[r];
      EXPECT_GT(f[0], last_time) << "not in time order: " << rows[r];
      last_time = f[0];
      const double altitude = std::stod(f[3]);
      struct Depth {
        const char* name;
        double altitude;
      };
      bool twilight = false;
      for (const Depth& depth : {Depth{"civil_dawn", -6}, Depth{"civil_dusk", -6},
                                 Depth{"nautical_dawn", -12}, Depth{"nautical_dusk", -12},
                                 Depth{"astronomical_dawn", -18}, Depth{"astronomical_dusk", -18}}) {
        if (f[1] != depth.name) continue;
        twilight = true;
        EXPECT_EQ(std::string(body), "sun") << rows[r];
        EXPECT_NEAR(altitude, depth.altitude, 5e-4) << rows[r];
      }
      if (twilight) {
        ++twilights;
        continue;
      }
      ASSERT_TRUE(f[1] == "rise" || f[1] == "transit" || f[1] == "set") << rows[r];
      if (f[1] == "transit") continue;
      if (std::string(body) == "sun") {
        EXPECT_GT(altitude, -34.0 / 60 - 16.3 / 60) << rows[r];
        EXPECT_LT(altitude, -34.0 / 60 - 15.7 / 60) << rows[r];
      } else {
        EXPECT_GT(altitude, -34.0 / 60 - 16.8 / 60) << rows[r];
        EXPECT_LT(altitude, -34.0 / 60 - 14.6 / 60) << rows[r];
      }
    }
    // At 55.75 N the astronomical twilight lasts all night for weeks around
    // the June solstice: fewer than six a day over the year.
    if (std::string(body) == "sun") {
      EXPECT_GT(twilights, 300 * 6);
      EXPECT_LT(twilights, 365 * 6);
    }
  }
}

}  // namespace
}  // namespace tarvo::faults

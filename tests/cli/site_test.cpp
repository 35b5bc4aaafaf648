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

}  // namespace
}  // namespace tarvo::faults

// SPDX-License-Identifier: MIT
// The interactive program with a site: the same dialogue, and under each day's
// line its rising, transit and setting there, in UT, on a line of its own.
#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/session_steps.h"

namespace tarvo::e2e {
namespace {

// What the terminal shows between the clearing of the day loop and the
// closing: the day lines.
std::vector<std::string> lines_before_closing(const std::string& output) {
  std::vector<std::string> lines = split_lines(after_last_clear(output));
  if (lines.size() >= 2) lines.resize(lines.size() - 2);
  return lines;
}

TEST(Site, EachDayShowsItsRiseTransitAndSetUnderItsLineWithin80Columns) {
  SessionSetup setup;
  setup.shell_command = "exec \"$TARVO\" --site=44.43,26.10,80";
  PtySession session(setup);
  ASSERT_TRUE(enter_dialogue(session, {"2025\n", "3\n", "1\n", "3\n"}));
  ASSERT_TRUE(session.wait_for("  Marte  6. 3.2025:")) << session.output();
  session.send("q");
  ASSERT_EQ(session.wait_for_exit(), "exit status 0");
  EXPECT_TRUE(session.output().ends_with("\r\n\r\n" + std::string(closing_line)));

  std::vector<std::string> lines = lines_before_closing(session.output());
  ASSERT_GE(lines.size(), 12u);
  // The key may come between a day's two lines; the day lines alternate. A
  // day of three events gives each its azimuth or altitude; one of four
  // (the planet sets twice in the UT day) only their times.
  const std::regex events(
      R"(    TU:(( (apus|rasare) \d\d:\d\d az +\d+ | culm\. \d\d:\d\d alt +\d+ ){3})"
      R"(|( (apus|rasare|culm\.) \d\d:\d\d ){4}))");
  std::vector<std::string> day_lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i].substr(0, lines[i].find('\r'));
    EXPECT_LE(line.size(), 80u) << line;
    if (i % 2 == 0) {
      day_lines.push_back(lines[i]);
    } else {
      EXPECT_TRUE(std::regex_match(line + " ", events)) << line;
    }
  }
  EXPECT_EQ(lines_without_shape(day_lines, screen_line_shape("Marte")), "");
  // Bucharest, 1 March 2025 (UT): Mars sets at 02:52, rises at 10:56 and
  // passes the meridian at 18:52, 71 degrees high.
  EXPECT_EQ(lines[1], "    TU: apus 02:52 az 308  rasare 10:56 az  51  culm. 18:52 alt  71\r");

  std::optional<std::string> file = session.results_file();
  ASSERT_TRUE(file.has_value());
  std::vector<std::string> file_lines = split_lines(*file);
  EXPECT_EQ(file_lines.size(), lines.size()) << "the file has the screen's lines, both of each day";
  ASSERT_GE(file_lines.size(), 2u);
  EXPECT_EQ(file_lines[1], lines[1]);
  EXPECT_EQ(session.unread_input(), "");
}

}  // namespace
}  // namespace tarvo::e2e

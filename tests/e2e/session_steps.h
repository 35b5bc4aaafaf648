// SPDX-License-Identifier: MIT
// The steps and texts the end-to-end cases share: the title screen as the
// terminal shows it, the dialogue, and the shapes of the result lines.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/case_names.h"
#include "tests/common/screens.h"
#include "tests/e2e/pty_session.h"

namespace tarvo::e2e {

using testing::ByName;

inline constexpr std::string_view clear_screen = "\x1b[H\x1b[2J";
inline constexpr std::string_view title_end = "<Esc> pentru iesire\r\n";
inline constexpr std::string_view closing_line = "REZULTATELE IN FISIERUL \"tarvo.dat\" \r\n";
inline constexpr std::string_view planet_prompt =
    "INDICE PLANETA (1=Mercur,2=Venus,3=Marte,..,7=Neptun) = ";

// The screen from the start up to the title's last line, byte for byte.
inline std::string title_screen() {
  return std::string(clear_screen) + screens::as_terminal_shows(screens::title_screen);
}

struct StartEntries {
  std::string year;
  std::string month;
  std::string day;
  std::string planet;
};

// From the title through the dialogue: `title_key`, then each entry after its prompt.
inline ::testing::AssertionResult enter_dialogue(PtySession& session, const StartEntries& entries,
                                                 std::string_view title_key = "\r") {
  struct Step {
    std::string_view prompt;
    const std::string& entry;
  };
  if (!session.wait_for(title_end)) {
    return ::testing::AssertionFailure() << "no title screen; output:\n" << session.output();
  }
  session.send(title_key);
  for (const Step& step : {Step{"ANUL = ", entries.year}, Step{"LUNA = ", entries.month},
                           Step{"ZIUA = ", entries.day}, Step{planet_prompt, entries.planet}}) {
    if (!session.wait_for(step.prompt)) {
      return ::testing::AssertionFailure() << "no prompt \"" << step.prompt << "\"; output:\n"
                                           << session.output();
    }
    session.send(step.entry);
  }
  return ::testing::AssertionSuccess();
}

// A planet's name in its field of seven characters.
inline std::string name_field(const std::string& planet) {
  return std::string(planet.size() < 7 ? 7 - planet.size() : 0, ' ') + planet;
}

// The labels of one kind of result line, written as regular expressions.
struct LabelPatterns {
  const char* before_right_ascension;
  const char* before_declination;
  const char* before_phase;
  const char* before_magnitude;
  const char* before_distance;
};

// A result line of `planet` with the "\r" that the split at "\n" leaves on it.
// The values may be any a planet can have; the labels and the field widths are
// exact.
inline std::regex line_shape(const std::string& planet, const LabelPatterns& labels) {
  std::string pattern = "^";
  pattern += name_field(planet);
  pattern += R"( [ 1-3][0-9]\.[ 1][0-9]\.[0-9]{4,5})";
  pattern += labels.before_right_ascension;
  pattern += R"([ 12][0-9] [ 1-6][0-9])";
  pattern += labels.before_declination;
  pattern += R"([ -][ 0-9-][0-9] [ 1-6][0-9])";
  pattern += labels.before_phase;
  pattern += R"([ 0-9]*[0-9]\.[0-9])";
  pattern += labels.before_magnitude;
  pattern += R"([ -]*[0-9]+\.[0-9])";
  pattern += labels.before_distance;
  pattern += R"([ 0-9]*[0-9]\.[0-9]{2}\r$)";
  return std::regex(pattern);
}

inline std::regex screen_line_shape(const std::string& planet) {
  return line_shape(planet, {": asc: ", " dec: ", R"( u\.faza: )", R"( m\.ap: )", R"( r\.pl-P: )"});
}

inline std::regex file_line_shape(const std::string& planet) {
  return line_shape(planet, {" :   asc : ", "   dec : ", R"(   u\.faza : )", R"(   m\.ap : )",
                             R"(   r\.pl-P : )"});
}

// What the screen shows after it was last cleared: the day loop's part of a run.
inline std::string after_last_clear(const std::string& output) {
  std::size_t at = output.rfind(clear_screen);
  return at == std::string::npos ? output : output.substr(at + clear_screen.size());
}

// The lines of `lines` that do not have `shape`, for a failure message.
inline std::string lines_without_shape(const std::vector<std::string>& lines,
                                       const std::regex& shape) {
  std::string odd;
  for (const std::string& line : lines) {
    if (!std::regex_match(line, shape)) odd += "[" + line + "]\n";
  }
  return odd;
}

}  // namespace tarvo::e2e

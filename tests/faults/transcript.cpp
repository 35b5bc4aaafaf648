// SPDX-License-Identifier: MIT
#include "tests/faults/transcript.h"

#include <array>
#include <utility>

namespace tarvo::faults {

ScreenDays screen_days(const std::string& screen) {
  ScreenDays days;
  std::size_t start = screen.find(planet_prompt);
  if (start == std::string::npos) return days;
  std::string_view text(screen);
  text.remove_prefix(start + planet_prompt.size());
  if (text.ends_with(closing)) {
    days.closing_shown = true;
    text.remove_suffix(closing.size());
  }
  testing::CutLines cut = testing::cut_lines(text, "\n");
  days.whole = std::move(cut.whole);
  days.cut_short = std::move(cut.rest);
  return days;
}

FileDays file_days(const std::string& file) {
  testing::CutLines cut = testing::cut_lines(file, "\r\n");
  return {std::move(cut.whole), std::move(cut.rest)};
}

namespace {

// The labels in which the two lines of a day differ, file then screen: the one
// after the date, which also names the right ascension, and those before the
// declination, the phase angle, the magnitude and the distance. The name, the
// date and the values are alike in both.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> labels = {{
    {" :   asc : ", ": asc: "},
    {"   dec : ", " dec: "},
    {"   u.faza : ", " u.faza: "},
    {"   m.ap : ", " m.ap: "},
    {"   r.pl-P : ", " r.pl-P: "},
}};

template <bool to_screen>
std::string relabel(std::string_view line) {
  std::string result;
  std::size_t start = 0;
  for (const auto& [file_label, screen_label] : labels) {
    std::string_view from = to_screen ? file_label : screen_label;
    std::string_view to = to_screen ? screen_label : file_label;
    std::size_t at = line.find(from, start);
    if (at == std::string_view::npos) return "not a day line: " + std::string(line);
    result.append(line.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  result.append(line.substr(start));
  return result;
}

}  // namespace

std::string as_screen_line(std::string_view file_line) {
  return relabel<true>(file_line);
}

std::string as_file_line(std::string_view screen_line) {
  return relabel<false>(screen_line);
}

::testing::AssertionResult file_lines_were_shown(const std::vector<std::string>& file,
                                                 const std::vector<std::string>& screen) {
  if (file.size() > screen.size()) {
    return ::testing::AssertionFailure()
           << "the file holds " << file.size() << " days, the screen showed " << screen.size();
  }
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (as_screen_line(file[i]) != screen[i]) {
      return ::testing::AssertionFailure() << "file line " << i << " \"" << file[i]
                                           << "\" is not screen line \"" << screen[i] << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult is_notice_naming(const std::string& notice, int number) {
  const std::string start = "tarvo: EROARE " + std::to_string(number) + ": ";
  if (!notice.starts_with(start) || notice.size() <= start.size() + 1 || !notice.ends_with("\n") ||
      notice.find('\n') != notice.size() - 1) {
    return ::testing::AssertionFailure()
           << "not one notice line naming " << number << ": \"" << notice << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tarvo::faults

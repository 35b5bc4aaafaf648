// SPDX-License-Identifier: MIT
// The program's output taken apart the same way by every suite: a text cut into
// its lines, and the date field of a result line.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo::testing {

// A text cut at each `line_end`: the lines before each one, without it, and
// the rest after the last, which a write cut short may leave.
struct CutLines {
  std::vector<std::string> whole;
  std::string rest;
};

inline CutLines cut_lines(std::string_view text, std::string_view line_end) {
  CutLines cut;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(line_end, start)) != std::string_view::npos;
       start = end + line_end.size()) {
    cut.whole.emplace_back(text.substr(start, end - start));
  }
  cut.rest = std::string(text.substr(start));
  return cut;
}

// The lines of a text, each without its `line_end`; a last piece without one
// is a line as well.
inline std::vector<std::string> split_lines(std::string_view text,
                                            std::string_view line_end = "\n") {
  CutLines cut = cut_lines(text, line_end);
  if (!cut.rest.empty()) cut.whole.push_back(std::move(cut.rest));
  return cut.whole;
}

// The first line where two texts cut at `line_end` part, told for a failure
// message: its number (from 1), the line expected and the line written, each
// quoted, or that a text ended first; empty when the texts are equal.
inline std::string first_difference(std::string_view expected, std::string_view written,
                                    std::string_view line_end) {
  const std::vector<std::string> want = split_lines(expected, line_end);
  const std::vector<std::string> got = split_lines(written, line_end);
  const auto quoted = [](const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() ? "\"" + lines[i] + "\"" : std::string("(the text has ended)");
  };
  for (std::size_t i = 0; i < want.size() || i < got.size(); ++i) {
    if (i < want.size() && i < got.size() && want[i] == got[i]) continue;
    return "line " + std::to_string(i + 1) + " of " + std::to_string(want.size()) +
           " expected\n  " + quoted(want, i) + "\nwritten\n  " + quoted(got, i) + "\n";
  }
  // The same lines, parted by a line end alone (one text ends with it).
  return expected == written ? std::string{} : "the same lines, but not the same line ends\n";
}

// The date of a screen or file line as written (" 1. 1.1995", "25.12.32767"):
// after the name's 7 characters and a blank, up to the first colon.
inline std::string date_of(std::string_view result_line) {
  const std::size_t colon = result_line.find(':');
  if (colon == std::string_view::npos || colon < 8) return {};
  std::string_view date = result_line.substr(8, colon - 8);
  while (date.ends_with(' ')) date.remove_suffix(1);
  return std::string(date);
}

}  // namespace tarvo::testing

// SPDX-License-Identifier: MIT
#include "app/row_format.h"

#include <cstring>
#include <string_view>

#include "app/csv_row.h"

namespace tarvo {
namespace {

// " HH:MM" or " HH:MM:SS" of `second` (0..86399) at `out`; returns its end.
char* write_time(char* out, std::int32_t second, TimeShown time) {
  auto two = [&out](int value) {
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
  };
  *out++ = ' ';
  two(second / 3600);
  *out++ = ':';
  two(second / 60 % 60);
  if (time == TimeShown::seconds) {
    *out++ = ':';
    two(second % 60);
  }
  return out;
}

// Puts the time right behind the date: before the first `mark` of the line
// (the screen line's ':', the file line's " :"; a planet's name holds neither).
std::size_t insert_time(char* line, std::size_t size, const char* mark, std::int32_t second,
                        TimeShown time) {
  char text[max_time_text];
  const auto length = static_cast<std::size_t>(write_time(text, second, time) - text);
  const std::size_t found = std::string_view(line, size).find(mark);
  if (found == std::string_view::npos) return size;
  char* at = line + found;
  std::memmove(at + length, at, size - static_cast<std::size_t>(at - line));
  std::memcpy(at, text, length);
  return size + length;
}

}  // namespace

ResultLineSizes format_row(const Day& day, std::string_view planet_name, const LineFormat& format,
                           char* screen, char* file) {
  ResultLineSizes sizes = format_result_lines(day.place, planet_name, day.date.day, day.date.month,
                                              day.date.year, screen, file);
  if (format.time != TimeShown::none) {
    sizes.screen = insert_time(screen, sizes.screen, ":", day.second, format.time);
    sizes.file = insert_time(file, sizes.file, " :", day.second, format.time);
  }
  if (format.kind == LineKind::csv_rows) {
    sizes.screen = format_csv_row(day, screen, format.time != TimeShown::none);
  }
  return sizes;
}

}  // namespace tarvo

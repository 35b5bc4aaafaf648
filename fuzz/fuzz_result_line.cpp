// SPDX-License-Identifier: MIT
// Arbitrary doubles through the result line writer: NaN, infinities, huge and
// tiny values as well as values in each field's range. Both lines are checked
// against a reference built directly from the field formats, with the decimal
// rounding done on the exact decimal expansion of each double; the values never
// carry an exponent; and with every value in range the lines have the widths
// the formats give.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/planets.h"
#include "app/result_line.h"

namespace {

// The input: one byte of flags, one for the name, the day, month and year as
// 16-bit values, then the five doubles in the order of ApparentPlace. Shorter
// inputs are padded with zeros.
struct Input {
  std::uint8_t raw_fields;  // bit i: field i taken as raw bits, otherwise scaled into its range
  std::uint8_t name;
  std::int16_t day, month, year;
  std::array<std::uint64_t, 5> fields;
};
constexpr std::size_t input_size = 2 + 3 * 2 + 5 * 8;

struct Range {
  double low, high;
};
// right_ascension, declination, phase_angle, magnitude, geocentric_distance
constexpr std::array<Range, 5> ranges = {{{0, 24}, {-90, 90}, {0, 180}, {-30, 30}, {0, 100}}};

Input decode(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[input_size] = {};
  std::memcpy(bytes, data, std::min(size, input_size));
  Input input{};
  input.raw_fields = bytes[0];
  input.name = bytes[1];
  std::memcpy(&input.day, bytes + 2, 2);
  std::memcpy(&input.month, bytes + 4, 2);
  std::memcpy(&input.year, bytes + 6, 2);
  std::memcpy(input.fields.data(), bytes + 8, 40);
  return input;
}

// Both ends of the range included.
double scaled_into(std::uint64_t bits, Range range) {
  const double unit = static_cast<double>(bits >> 11) / static_cast<double>((1ull << 53) - 1);
  return std::min(range.high, range.low + (range.high - range.low) * unit);
}

std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A real in fixed-point notation with `decimals` digits, rounded half away from
// zero: from the exact decimal expansion of the double, which has at most 1074
// digits after the point, the first dropped digit alone decides.
std::string real_text(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  const std::string sign = value < 0 ? "-" : "";
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) return sign + "inf";
  static char exact[1500];
  std::snprintf(exact, sizeof exact, "%.1100f", magnitude);
  std::string text(exact);
  const std::size_t point = text.find('.');
  const bool round_up = text[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
  text.erase(decimals == 0 ? point : point + 1 + static_cast<std::size_t>(decimals));
  if (round_up) {
    std::size_t i = text.size();
    for (;;) {
      if (i == 0) {
        text.insert(0, "1");
        break;
      }
      --i;
      if (text[i] == '.') continue;
      if (text[i] != '9') {
        ++text[i];
        break;
      }
      text[i] = '0';
    }
  }
  return sign + text;
}

// A whole number held in a double; zero, of either sign, is "0".
std::string whole_text(double value) {
  if (value == 0) return "0";
  return real_text(value, 0);
}

std::string integer_text(int value, std::size_t width) {
  return padded(std::to_string(value), width);
}

struct Lines {
  std::string screen, file;
};

Lines reference_lines(const astro::ApparentPlace& place, std::string_view name, const Input& in) {
  const double hours = std::trunc(place.right_ascension);
  const double time_minutes = std::isfinite(place.right_ascension)
                                  ? std::nearbyint((place.right_ascension - hours) * 60)
                                  : place.right_ascension;
  const double abs_declination = std::fabs(place.declination);
  const double degrees = std::trunc(abs_declination);
  const double arc_minutes = std::isfinite(abs_declination)
                                 ? std::nearbyint((abs_declination - degrees) * 60)
                                 : abs_declination;

  const std::string name_and_date = padded(std::string(name.substr(0, tarvo::max_planet_name)), 7) +
                                    " " + integer_text(in.day, 2) + "." +
                                    integer_text(in.month, 2) + "." + integer_text(in.year, 4);
  const std::string right_ascension =
      padded(whole_text(hours), 2) + " " + padded(whole_text(time_minutes), 2);
  const std::string declination =
      padded((place.declination < 0 ? "-" : "") + whole_text(degrees), 3) + " " +
      padded(whole_text(arc_minutes), 2);
  const std::string phase = padded(real_text(place.phase_angle, 1), 4);
  const std::string magnitude = padded(real_text(place.magnitude, 1), 3);
  const std::string distance = padded(real_text(place.geocentric_distance, 2), 4);

  Lines lines;
  lines.screen = name_and_date + ": asc: " + right_ascension + " dec: " + declination +
                 " u.faza: " + phase + " m.ap: " + magnitude + " r.pl-P: " + distance + "\n";
  lines.file = name_and_date + " :   asc : " + right_ascension + "   dec : " + declination +
               "   u.faza : " + phase + "   m.ap : " + magnitude + "   r.pl-P : " + distance +
               "\r\n";
  return lines;
}

// The characters a line may hold once its name and labels are taken out: the
// date's and the values' digits, signs, points and padding, and the words nan
// and inf. Any 'e' or 'E' left would be an exponent.
bool only_plain_values(std::string line, std::string_view name) {
  line.erase(0, std::max<std::size_t>(7, std::min(name.size(), tarvo::max_planet_name)));
  for (std::string_view label : {": asc: ", " dec: ", " u.faza: ", " m.ap: ", " r.pl-P: "}) {
    std::size_t at = line.find(label);
    if (at == std::string::npos) return false;
    line.replace(at, label.size(), " ");
  }
  for (std::string_view word : {"nan", "inf"}) {
    for (std::size_t at; (at = line.find(word)) != std::string::npos;) line.replace(at, 3, "0");
  }
  line.pop_back();  // the line end
  return line.find_first_not_of("0123456789 .-") == std::string::npos;
}

std::size_t digits_before_point(std::string_view text) {
  std::size_t start = text.starts_with('-') ? 1 : 0;
  return text.find('.') - start;
}

// The screen line's length, from the field widths, when every value is in range:
// 79 characters and the line end with two-digit day and month, a four-digit
// year and each value at its width; a value whose text is longer widens its
// field (a phase angle from 100 on, a negative or two-digit magnitude, a
// distance from 10 on).
std::size_t in_range_screen_size(const astro::ApparentPlace& place, const Input& in) {
  const std::string phase = real_text(place.phase_angle, 1);
  const std::string magnitude = real_text(place.magnitude, 1);
  const std::string distance = real_text(place.geocentric_distance, 2);
  const std::size_t phase_width = 4 + (digits_before_point(phase) == 3 ? 1 : 0);
  const std::size_t magnitude_width =
      3 + (magnitude.starts_with('-') ? 1 : 0) + (digits_before_point(magnitude) - 1);
  const std::size_t distance_width = 4 + (digits_before_point(distance) - 1);
  const std::size_t date_width = std::max<std::size_t>(2, std::to_string(in.day).size()) +
                                 std::max<std::size_t>(2, std::to_string(in.month).size()) +
                                 std::max<std::size_t>(4, std::to_string(in.year).size());
  return 80 + (date_width - 8) + (phase_width - 4) + (magnitude_width - 4) + (distance_width - 4);
}

[[noreturn]] void fail(const char* what, const std::string& line) {
  std::fprintf(stderr, "%s: \"%s\"\n", what, line.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = decode(data, size);
  std::array<double, 5> values{};
  bool all_in_range = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (in.raw_fields & (1u << i)) {
      std::memcpy(&values[i], &in.fields[i], sizeof(double));
      all_in_range = all_in_range && values[i] >= ranges[i].low && values[i] <= ranges[i].high;
    } else {
      values[i] = scaled_into(in.fields[i], ranges[i]);
    }
  }
  const astro::ApparentPlace place{values[0], values[1], values[2], values[3], values[4]};
  // The real names, and now and then one too long for any line.
  const std::string long_name(300, 'x');
  const std::string_view name = in.name == 0xFF
                                    ? std::string_view(long_name)
                                    : tarvo::planet_names[in.name % tarvo::planet_names.size()];

  // Exactly the promised room, on the heap, so that one byte more is caught.
  auto screen = std::make_unique<char[]>(tarvo::max_result_line);
  auto file = std::make_unique<char[]>(tarvo::max_result_line);
  const tarvo::ResultLineSizes sizes =
      tarvo::format_result_lines(place, name, in.day, in.month, in.year, screen.get(), file.get());
  if (sizes.screen > tarvo::max_result_line || sizes.file > tarvo::max_result_line) std::abort();
  const std::string screen_line(screen.get(), sizes.screen);
  const std::string file_line(file.get(), sizes.file);

  if (!screen_line.ends_with('\n') || screen_line.find_first_of("\r\n") != sizes.screen - 1) {
    fail("the screen line does not end in one LF", screen_line);
  }
  if (!file_line.ends_with("\r\n") || file_line.find_first_of("\r\n") != sizes.file - 2) {
    fail("the file line does not end in one CR LF", file_line);
  }
  if (!only_plain_values(screen_line, name)) fail("a value is not plain decimal", screen_line);

  const Lines expected = reference_lines(place, name, in);
  if (screen_line != expected.screen) fail("screen line differs from the formats", screen_line);
  if (file_line != expected.file) fail("file line differs from the formats", file_line);

  if (all_in_range && name.size() <= 7) {
    const std::size_t screen_size = in_range_screen_size(place, in);
    if (sizes.screen != screen_size)
      fail("an in-range screen line of the wrong width", screen_line);
    if (sizes.file != screen_size + 16 + 1)
      fail("an in-range file line of the wrong width", file_line);
  }
  return 0;
}

// SPDX-License-Identifier: MIT
#include "app/result_line.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

namespace tarvo {

namespace {

// The digits of the largest double (309 before the point), a point and up to
// three decimals, with room to spare.
constexpr std::size_t max_body = 320;

constexpr std::uint64_t powers_of_ten[] = {1, 10, 100, 1000};

// A finite, non-negative double as the exact product mantissa * 2^exponent,
// mantissa < 2^53.
struct ExactBinary {
  std::uint64_t mantissa;
  int exponent;
};

ExactBinary exact_binary(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased_exponent == 0) return {fraction, -1074};  // subnormal or zero
  return {fraction | (std::uint64_t{1} << 52), biased_exponent - 1075};
}

char* put(char* out, std::string_view text) {
  // An empty name may come with no storage at all, and memcpy wants a real pointer.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Writes `minus` and `body` right-aligned in `width` characters.
char* put_padded(char* out, bool minus, std::string_view body, int width) {
  const std::size_t used = body.size() + (minus ? 1 : 0);
  if (width > 0 && used < static_cast<std::size_t>(width)) {
    const std::size_t pad = static_cast<std::size_t>(width) - used;
    std::memset(out, ' ', pad);
    out += pad;
  }
  if (minus) *out++ = '-';
  return put(out, body);
}

// Writes the decimal digits of `value`, ending at `end`; returns their start.
char* digits_backwards(char* end, std::uint64_t value) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

// Writes `scaled` / 10^decimals with exactly `decimals` digits after the point.
std::size_t scaled_digits(char* out, std::uint64_t scaled, int decimals) {
  char scratch[24];
  char* const end = scratch + sizeof scratch;
  char* const start = digits_backwards(end, scaled / powers_of_ten[decimals]);
  char* next = std::copy(start, end, out);
  if (decimals > 0) {
    *next++ = '.';
    std::uint64_t fraction = scaled % powers_of_ten[decimals];
    for (int i = decimals - 1; i >= 0; --i) {
      next[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    next += decimals;
  }
  return static_cast<std::size_t>(next - out);
}

// `value` (exponent < 0, so at most 2^52) times 10^decimals, rounded on its
// exact binary value with a half going up: the digits magnitude_digits writes,
// as one integer. The value is an integer m over 2^shift, and m * 10^decimals
// stays below 2^63.
std::uint64_t rounded_scaled(ExactBinary value, int decimals) {
  const std::uint64_t scaled = value.mantissa * powers_of_ten[decimals];
  const int shift = -value.exponent;
  // From a shift of 64 on, scaled / 2^shift < 2^63 / 2^64 is below one half.
  if (shift >= 64) return 0;
  const std::uint64_t one = std::uint64_t{1};
  std::uint64_t rounded = scaled >> shift;
  const std::uint64_t remainder = scaled & ((one << shift) - 1);
  if (remainder >= (one << (shift - 1))) ++rounded;
  return rounded;
}

// The digits of a finite, non-negative `magnitude` rounded to `decimals`
// places, without sign or padding. The double is exactly m * 2^e; scaling by
// 10^decimals keeps it exact in 64 bits (m < 2^53, 10^3 < 2^10), so the
// rounding decides on the true binary value and never on a printed
// approximation of it: 0.35 (really 0.34999...) goes down, 0.25 goes up.
std::size_t magnitude_digits(char* out, double magnitude, int decimals) {
  const ExactBinary value = exact_binary(magnitude);
  if (value.exponent < 0) return scaled_digits(out, rounded_scaled(value, decimals), decimals);

  // A whole number. Below 2^63 its digits come straight from the integer; above,
  // to_chars with a precision writes the exact digits of the binary value, and
  // a whole number needs no rounding.
  std::size_t length = 0;
  if (value.exponent <= 10) {
    length = scaled_digits(out, value.mantissa << value.exponent, 0);
  } else {
    const auto result = std::to_chars(out, out + max_body, magnitude, std::chars_format::fixed, 0);
    length = static_cast<std::size_t>(result.ptr - out);
  }
  if (decimals > 0) {
    out[length++] = '.';
    std::memset(out + length, '0', static_cast<std::size_t>(decimals));
    length += static_cast<std::size_t>(decimals);
  }
  return length;
}

// The unsigned text of a value: its digits, or the word for a value that has none.
std::string_view body_of(char* out, double magnitude, int decimals) {
  if (std::isnan(magnitude)) return "nan";
  if (std::isinf(magnitude)) return "inf";
  return {out, magnitude_digits(out, magnitude, decimals)};
}

// A whole-number value held in a double (hours, minutes, degrees): an integer
// when it is one, through the exact real writer when it is too large for one or
// not a number at all, so a wild right ascension can never reach an integer cast.
char* format_whole(char* out, double value, int width) {
  if (std::fabs(value) < 1e9) return detail::format_integer(out, static_cast<int>(value), width);
  return detail::format_real(out, value, width, 0);
}

// The sign of the declination followed by its degrees; the sign comes from the
// declination itself, so -0.5 keeps it although its degrees are 0.
char* format_signed_degrees(char* out, bool minus, double degrees, int width) {
  char body[max_body];
  return put_padded(out, minus, body_of(body, degrees, 0), width);
}

// Whole minutes of the fraction left over after `whole`, not carried into it:
// 59.5 minutes or more give 60. An exact half goes to the even number, which is
// what nearbyint does under the default rounding mode. A value without digits
// gives its own word again, rather than the "nan" its arithmetic would give.
double minutes_of(double value, double whole) {
  if (!std::isfinite(value)) return value;
  return std::nearbyint((value - whole) * 60.0);
}

// What a line shows of the right ascension and the declination, worked out
// before anything is written.
struct Angles {
  double hours;         // the right ascension's, cut toward zero
  double time_minutes;  // of the hour's rest, rounded, 60 at most
  bool south;           // the declination is below zero
  double degrees;       // the absolute declination's, cut toward zero
  double arc_minutes;   // of the degree's rest, rounded, 60 at most
};

Angles angles_of(const astro::ApparentPlace& place) {
  Angles angles{};
  angles.hours = std::trunc(place.right_ascension);
  angles.time_minutes = minutes_of(place.right_ascension, angles.hours);
  angles.south = place.declination < 0;
  const double abs_declination = std::fabs(place.declination);
  angles.degrees = std::trunc(abs_declination);
  angles.arc_minutes = minutes_of(abs_declination, angles.degrees);
  return angles;
}

// The texts of a day's values, each written once and then laid out in both
// lines. `Text` is a piece of memory for the general writer and a register-held
// short text for the everyday one, whose name and date need three of them.
template <typename Text, typename NameAndDate = Text>
struct LinePieces {
  NameAndDate name_and_date;  // the name in its field of 7, a blank, day.month.year
  Text right_ascension;       // hours and time minutes
  Text declination;           // signed degrees and arc minutes
  Text phase;
  Text magnitude;
  Text distance;
};

// The texts that stand between the values: all that tells the screen line from
// the file line.
struct LineLabels {
  std::string_view before_right_ascension;
  std::string_view before_declination;
  std::string_view before_phase;
  std::string_view before_magnitude;
  std::string_view before_distance;
  std::string_view line_end;
};

constexpr LineLabels screen_labels{": asc: ", " dec: ", " u.faza: ", " m.ap: ", " r.pl-P: ", "\n"};
constexpr LineLabels file_labels{
    " :   asc : ", "   dec : ", "   u.faza : ", "   m.ap : ", "   r.pl-P : ", "\r\n"};

// The one layout of a line. The labels are a template argument so that each is
// stored with a copy of a size known when compiling.
template <const LineLabels& labels, typename Pieces>
char* lay_out_line(char* out, const Pieces& pieces) {
  out = put(out, pieces.name_and_date);
  out = put(out, labels.before_right_ascension);
  out = put(out, pieces.right_ascension);
  out = put(out, labels.before_declination);
  out = put(out, pieces.declination);
  out = put(out, labels.before_phase);
  out = put(out, pieces.phase);
  out = put(out, labels.before_magnitude);
  out = put(out, pieces.magnitude);
  out = put(out, labels.before_distance);
  out = put(out, pieces.distance);
  return put(out, labels.line_end);
}

template <typename Pieces>
ResultLineSizes lay_out_lines(const Pieces& pieces, char* screen, char* file) {
  const char* const screen_end = lay_out_line<screen_labels>(screen, pieces);
  const char* const file_end = lay_out_line<file_labels>(file, pieces);
  return {static_cast<std::size_t>(screen_end - screen), static_cast<std::size_t>(file_end - file)};
}

// Each value formatted once, one after the other in `scratch`. Together they are
// a line without its labels, so max_result_line bytes of scratch hold them.
LinePieces<std::string_view> general_pieces(const astro::ApparentPlace& place,
                                            std::string_view planet_name, std::int16_t day,
                                            std::int16_t month, std::int16_t year, char* scratch) {
  const Angles angles = angles_of(place);
  char* out = scratch;
  const auto piece = [&out](auto write) {
    char* const begin = out;
    out = write(out);
    return std::string_view(begin, static_cast<std::size_t>(out - begin));
  };
  LinePieces<std::string_view> pieces;
  pieces.name_and_date = piece([&](char* at) {
    at = put_padded(at, false, planet_name.substr(0, max_planet_name), 7);
    *at++ = ' ';
    at = detail::format_integer(at, day, 2);
    *at++ = '.';
    at = detail::format_integer(at, month, 2);
    *at++ = '.';
    return detail::format_integer(at, year, 4);
  });
  pieces.right_ascension = piece([&](char* at) {
    at = format_whole(at, angles.hours, 2);
    *at++ = ' ';
    return format_whole(at, angles.time_minutes, 2);
  });
  pieces.declination = piece([&](char* at) {
    at = format_signed_degrees(at, angles.south, angles.degrees, 3);
    *at++ = ' ';
    return format_whole(at, angles.arc_minutes, 2);
  });
  pieces.phase = piece([&](char* at) { return detail::format_real(at, place.phase_angle, 4, 1); });
  pieces.magnitude =
      piece([&](char* at) { return detail::format_real(at, place.magnitude, 3, 1); });
  pieces.distance =
      piece([&](char* at) { return detail::format_real(at, place.geocentric_distance, 4, 2); });
  return pieces;
}

}  // namespace

namespace detail {

char* format_real(char* out, double value, int width, int decimals) {
  char body[max_body];
  // NaN compares false, so it never gets a minus whatever its sign bit says.
  return put_padded(out, value < 0, body_of(body, std::fabs(value), decimals), width);
}

char* format_integer(char* out, int value, int width) {
  char scratch[16];
  char* const end = scratch + sizeof scratch;
  const bool minus = value < 0;
  // Widened before negating, so the smallest int has a magnitude too.
  const auto wide = static_cast<std::int64_t>(value);
  const char* const start = digits_backwards(end, static_cast<std::uint64_t>(minus ? -wide : wide));
  return put_padded(out, minus, {start, static_cast<std::size_t>(end - start)}, width);
}

ResultLineSizes format_result_lines_general(const astro::ApparentPlace& place,
                                            std::string_view planet_name, std::int16_t day,
                                            std::int16_t month, std::int16_t year, char* screen,
                                            char* file) {
  char scratch[max_result_line];
  return lay_out_lines(general_pieces(place, planet_name, day, month, year, scratch), screen, file);
}

}  // namespace detail

namespace {

// The two-digit texts of 0 to 99, all with two digits ("07") or with a blank for
// a leading zero (" 7"), two characters each.
struct DigitPairs {
  char zero_padded[200];
  char blank_padded[200];
};

constexpr DigitPairs make_digit_pairs() {
  DigitPairs pairs{};
  for (int i = 0; i < 100; ++i) {
    const auto tens = static_cast<char>('0' + i / 10);
    const auto ones = static_cast<char>('0' + i % 10);
    pairs.zero_padded[2 * i] = tens;
    pairs.zero_padded[2 * i + 1] = ones;
    pairs.blank_padded[2 * i] = i < 10 ? ' ' : tens;
    pairs.blank_padded[2 * i + 1] = ones;
  }
  return pairs;
}

constexpr DigitPairs digit_pairs = make_digit_pairs();

// Up to eight characters held in a register, the first in the lowest byte,
// and stored into a line with one eight-byte store. Building the text in memory
// byte by byte and then copying it out would make the processor wait for the
// narrow stores before the wide load could read them. The bytes stored past the
// text's end are overwritten by what follows it in the line.
struct ShortText {
  static constexpr unsigned capacity = 8;
  std::uint64_t bytes = 0;
  unsigned size = 0;

  void add(char c) {
    // is_everyday keeps every value within eight characters; one more would
    // shift past the register and lose the character.
    assert(size < capacity);
    bytes |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * size);
    ++size;
  }
  void add_pair(const char* pair) {
    add(pair[0]);
    add(pair[1]);
  }
  void add_zero_padded(unsigned value) { add_pair(digit_pairs.zero_padded + 2 * value); }
  void add_blank_padded(unsigned value) { add_pair(digit_pairs.blank_padded + 2 * value); }
  void add_digit(unsigned value) { add(static_cast<char>('0' + value)); }
  // 0 to 99 in as many digits as it has.
  void add_unpadded(unsigned value) {
    if (value >= 10) {
      add_zero_padded(value);
    } else {
      add_digit(value);
    }
  }
};

char* put(char* out, const ShortText& t) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &t.bytes, sizeof t.bytes);
  } else {
    for (unsigned i = 0; i < ShortText::capacity; ++i)
      out[i] = static_cast<char>(t.bytes >> (8 * i));
  }
  return out + t.size;
}

// The name and the date take more than eight characters: the name in its field
// and the blank after it, "dd.mm.", and the year.
struct ShortNameAndDate {
  ShortText name;
  ShortText day_and_month;
  ShortText year;
};

char* put(char* out, const ShortNameAndDate& texts) {
  return put(put(put(out, texts.name), texts.day_and_month), texts.year);
}

// The phase angle, 0 <= value < 999: " 5.3", "73.0", "143.7".
ShortText phase_text(double value) {
  const auto rounded = static_cast<unsigned>(rounded_scaled(exact_binary(value), 1));
  const unsigned whole = rounded / 10;
  ShortText t;
  if (whole >= 100) {
    t.add_digit(whole / 100);
    t.add_zero_padded(whole % 100);
  } else {
    t.add_blank_padded(whole);
  }
  t.add('.');
  t.add_digit(rounded % 10);
  return t;
}

// The magnitude, -99 < value < 99: "3.3", "-3.8", "11.2", "-0.0". Never shorter
// than its width of 3, so never padded.
ShortText magnitude_text(double value) {
  const auto rounded = static_cast<unsigned>(rounded_scaled(exact_binary(std::fabs(value)), 1));
  const unsigned whole = rounded / 10;
  ShortText t;
  if (value < 0) t.add('-');
  t.add_unpadded(whole);
  t.add('.');
  t.add_digit(rounded % 10);
  return t;
}

// The distance, 0 <= value < 99: "0.91", "30.70". Never shorter than its width
// of 4, so never padded.
ShortText distance_text(double value) {
  const auto rounded = static_cast<unsigned>(rounded_scaled(exact_binary(value), 2));
  const unsigned whole = rounded / 100;
  ShortText t;
  t.add_unpadded(whole);
  t.add('.');
  t.add_zero_padded(rounded % 100);
  return t;
}

// Whether the day has the values of a real planet's day in a real run, those
// for which every field has a fixed or nearly fixed form: a name of at most
// seven characters, a date with a day and month of at most two digits and a
// year from 0 to 32767, a right ascension and declination of at most two digits
// in hours or degrees, and the phase angle, magnitude and distance below 999, 99
// and 99. NaN fails every comparison.
bool is_everyday(const astro::ApparentPlace& place, std::string_view planet_name, std::int16_t day,
                 std::int16_t month, std::int16_t year) {
  return planet_name.size() <= 7 && day >= 0 && day <= 99 && month >= 0 && month <= 99 &&
         year >= 0 && place.right_ascension >= 0 && place.right_ascension < 99 &&
         std::fabs(place.declination) < 99 && place.phase_angle >= 0 && place.phase_angle < 999 &&
         std::fabs(place.magnitude) < 99 && place.geocentric_distance >= 0 &&
         place.geocentric_distance < 99;
}

// The pieces of an everyday day, from the same values, by the same operations,
// as the general writer works out, each held in registers.
LinePieces<ShortText, ShortNameAndDate> everyday_pieces(const astro::ApparentPlace& place,
                                                        std::string_view planet_name,
                                                        std::int16_t day, std::int16_t month,
                                                        std::int16_t year) {
  const Angles angles = angles_of(place);
  LinePieces<ShortText, ShortNameAndDate> pieces;

  ShortText& name = pieces.name_and_date.name;
  for (std::size_t i = planet_name.size(); i < 7; ++i) name.add(' ');
  for (const char c : planet_name) name.add(c);
  name.add(' ');

  ShortText& day_and_month = pieces.name_and_date.day_and_month;
  day_and_month.add_blank_padded(static_cast<unsigned>(day));
  day_and_month.add('.');
  day_and_month.add_blank_padded(static_cast<unsigned>(month));
  day_and_month.add('.');
  ShortText& year_text = pieces.name_and_date.year;  // 4 characters, 5 from the year 10000 on
  const auto y = static_cast<unsigned>(year);
  if (y >= 10000) {
    year_text.add_digit(y / 10000);
    year_text.add_zero_padded(y / 100 % 100);
    year_text.add_zero_padded(y % 100);
  } else if (y >= 100) {
    year_text.add_blank_padded(y / 100);
    year_text.add_zero_padded(y % 100);
  } else {
    year_text.add(' ');
    year_text.add(' ');
    year_text.add_blank_padded(y);
  }

  pieces.right_ascension.add_blank_padded(static_cast<unsigned>(angles.hours));
  pieces.right_ascension.add(' ');
  pieces.right_ascension.add_blank_padded(static_cast<unsigned>(angles.time_minutes));

  ShortText& declination = pieces.declination;  // signed degrees in 3 characters
  const auto whole_degrees = static_cast<unsigned>(angles.degrees);
  if (!angles.south) {
    declination.add(' ');
    declination.add_blank_padded(whole_degrees);
  } else if (whole_degrees >= 10) {
    declination.add('-');
    declination.add_zero_padded(whole_degrees);
  } else {
    declination.add(' ');
    declination.add('-');
    declination.add_digit(whole_degrees);
  }
  declination.add(' ');
  declination.add_blank_padded(static_cast<unsigned>(angles.arc_minutes));

  pieces.phase = phase_text(place.phase_angle);
  pieces.magnitude = magnitude_text(place.magnitude);
  pieces.distance = distance_text(place.geocentric_distance);
  return pieces;
}

}  // namespace

ResultLineSizes format_result_lines(const astro::ApparentPlace& place, std::string_view planet_name,
                                    std::int16_t day, std::int16_t month, std::int16_t year,
                                    char* screen, char* file) {
  if (!is_everyday(place, planet_name, day, month, year)) {
    return detail::format_result_lines_general(place, planet_name, day, month, year, screen, file);
  }
  return lay_out_lines(everyday_pieces(place, planet_name, day, month, year), screen, file);
}

}  // namespace tarvo

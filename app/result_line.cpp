#include "app/result_line.h"

#include <algorithm>
#include <bit>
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

char* copy(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Writes `minus` and `body` right-aligned in `width` characters.
char* put_padded(char* out, bool minus, const char* body, std::size_t length, int width) {
  const std::size_t used = length + (minus ? 1 : 0);
  if (width > 0 && used < static_cast<std::size_t>(width)) {
    const std::size_t pad = static_cast<std::size_t>(width) - used;
    std::memset(out, ' ', pad);
    out += pad;
  }
  if (minus) *out++ = '-';
  // An empty name may come with no storage at all, and memcpy wants a real pointer.
  if (length != 0) std::memcpy(out, body, length);
  return out + length;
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

// `magnitude` (finite, 0 <= magnitude < 2^52) times 10^decimals, rounded on its
// exact binary value with a half going up: the digits magnitude_digits writes, as
// one integer. The binary exponent is negative, so the double is an integer m over
// 2^shift, and m * 10^decimals stays below 2^63.
std::uint64_t rounded_scaled(double magnitude, int decimals) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased_exponent != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased_exponent - 1075;
  }
  const std::uint64_t scaled = mantissa * powers_of_ten[decimals];
  const int shift = -exponent;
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
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased_exponent != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased_exponent - 1075;
  }

  if (exponent < 0) return scaled_digits(out, rounded_scaled(magnitude, decimals), decimals);

  // A whole number. Below 2^63 its digits come straight from the integer; above,
  // to_chars with a precision writes the exact digits of the binary value, and
  // a whole number needs no rounding.
  std::size_t length = 0;
  if (exponent <= 10) {
    length = scaled_digits(out, mantissa << exponent, 0);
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
std::size_t body_of(char* out, double magnitude, int decimals) {
  if (std::isnan(magnitude)) return static_cast<std::size_t>(copy(out, "nan") - out);
  if (std::isinf(magnitude)) return static_cast<std::size_t>(copy(out, "inf") - out);
  return magnitude_digits(out, magnitude, decimals);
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
  const std::size_t length = body_of(body, degrees, 0);
  return put_padded(out, minus, body, length, width);
}

// Whole minutes of the fraction left over after `whole`, not carried into it:
// 59.5 minutes or more give 60. An exact half goes to the even number, which is
// what nearbyint does under the default rounding mode. A value without digits
// gives its own word again, rather than the "nan" its arithmetic would give.
double minutes_of(double value, double whole) {
  if (!std::isfinite(value)) return value;
  return std::nearbyint((value - whole) * 60.0);
}

// A piece of the screen line that the file line repeats unchanged.
struct Piece {
  const char* begin;
  const char* end;
};

char* copy(char* out, Piece piece) {
  const auto length = static_cast<std::size_t>(piece.end - piece.begin);
  std::memcpy(out, piece.begin, length);
  return out + length;
}

}  // namespace

namespace detail {

char* format_real(char* out, double value, int width, int decimals) {
  char body[max_body];
  const std::size_t length = body_of(body, std::fabs(value), decimals);
  // NaN compares false, so it never gets a minus whatever its sign bit says.
  return put_padded(out, value < 0, body, length, width);
}

char* format_integer(char* out, int value, int width) {
  char scratch[16];
  char* const end = scratch + sizeof scratch;
  const bool minus = value < 0;
  // Widened before negating, so the smallest int has a magnitude too.
  const auto wide = static_cast<std::int64_t>(value);
  const char* const start = digits_backwards(end, static_cast<std::uint64_t>(minus ? -wide : wide));
  return put_padded(out, minus, start, static_cast<std::size_t>(end - start), width);
}

ResultLineSizes format_result_lines_general(const astro::ApparentPlace& place,
                                            std::string_view planet_name, std::int16_t day,
                                            std::int16_t month, std::int16_t year, char* screen,
                                            char* file) {
  const double hours = std::trunc(place.right_ascension);
  const double time_minutes = minutes_of(place.right_ascension, hours);
  const bool south = place.declination < 0;
  const double abs_declination = std::fabs(place.declination);
  const double degrees = std::trunc(abs_declination);
  const double arc_minutes = minutes_of(abs_declination, degrees);

  // The screen line is written first; every value in it is then copied, not
  // formatted again, into the file line between the file's wider labels.
  char* out = screen;
  const char* const date_begin = out;
  out =
      put_padded(out, false, planet_name.data(), std::min(planet_name.size(), max_planet_name), 7);
  *out++ = ' ';
  out = detail::format_integer(out, day, 2);
  *out++ = '.';
  out = detail::format_integer(out, month, 2);
  *out++ = '.';
  out = detail::format_integer(out, year, 4);
  const Piece name_and_date{date_begin, out};

  out = copy(out, ": asc: ");
  const char* const right_ascension_begin = out;
  out = format_whole(out, hours, 2);
  *out++ = ' ';
  out = format_whole(out, time_minutes, 2);
  const Piece right_ascension{right_ascension_begin, out};

  out = copy(out, " dec: ");
  const char* const declination_begin = out;
  out = format_signed_degrees(out, south, degrees, 3);
  *out++ = ' ';
  out = format_whole(out, arc_minutes, 2);
  const Piece declination{declination_begin, out};

  out = copy(out, " u.faza: ");
  const char* const phase_begin = out;
  out = detail::format_real(out, place.phase_angle, 4, 1);
  const Piece phase{phase_begin, out};

  out = copy(out, " m.ap: ");
  const char* const magnitude_begin = out;
  out = detail::format_real(out, place.magnitude, 3, 1);
  const Piece magnitude{magnitude_begin, out};

  out = copy(out, " r.pl-P: ");
  const char* const distance_begin = out;
  out = detail::format_real(out, place.geocentric_distance, 4, 2);
  const Piece distance{distance_begin, out};
  *out++ = '\n';
  const auto screen_size = static_cast<std::size_t>(out - screen);

  out = file;
  out = copy(out, name_and_date);
  out = copy(out, " :   asc : ");
  out = copy(out, right_ascension);
  out = copy(out, "   dec : ");
  out = copy(out, declination);
  out = copy(out, "   u.faza : ");
  out = copy(out, phase);
  out = copy(out, "   m.ap : ");
  out = copy(out, magnitude);
  out = copy(out, "   r.pl-P : ");
  out = copy(out, distance);
  out = copy(out, "\r\n");
  const auto file_size = static_cast<std::size_t>(out - file);

  return {screen_size, file_size};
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
  std::uint64_t bytes = 0;
  unsigned size = 0;

  void add(char c) {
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
};

char* put(char* out, const ShortText& t) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &t.bytes, sizeof t.bytes);
  } else {
    for (unsigned i = 0; i < 8; ++i) out[i] = static_cast<char>(t.bytes >> (8 * i));
  }
  return out + t.size;
}

template <std::size_t Size>
char* put(char* out, const char (&label)[Size]) {
  std::memcpy(out, label, Size - 1);
  return out + (Size - 1);
}

// The phase angle, 0 <= value < 999: " 5.3", "73.0", "143.7".
ShortText phase_text(double value) {
  const auto rounded = static_cast<unsigned>(rounded_scaled(value, 1));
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
  const auto rounded = static_cast<unsigned>(rounded_scaled(std::fabs(value), 1));
  const unsigned whole = rounded / 10;
  ShortText t;
  if (value < 0) t.add('-');
  if (whole >= 10) {
    t.add_zero_padded(whole);
  } else {
    t.add_digit(whole);
  }
  t.add('.');
  t.add_digit(rounded % 10);
  return t;
}

// The distance, 0 <= value < 99: "0.91", "30.70". Never shorter than its width
// of 4, so never padded.
ShortText distance_text(double value) {
  const auto rounded = static_cast<unsigned>(rounded_scaled(value, 2));
  const unsigned whole = rounded / 100;
  ShortText t;
  if (whole >= 10) {
    t.add_zero_padded(whole);
  } else {
    t.add_digit(whole);
  }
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

}  // namespace

ResultLineSizes format_result_lines(const astro::ApparentPlace& place, std::string_view planet_name,
                                    std::int16_t day, std::int16_t month, std::int16_t year,
                                    char* screen, char* file) {
  if (!is_everyday(place, planet_name, day, month, year)) {
    return detail::format_result_lines_general(place, planet_name, day, month, year, screen, file);
  }

  // The same values, by the same operations, as the general writer works out.
  const double hours = std::trunc(place.right_ascension);
  const double time_minutes = minutes_of(place.right_ascension, hours);
  const bool south = place.declination < 0;
  const double abs_declination = std::fabs(place.declination);
  const double degrees = std::trunc(abs_declination);
  const double arc_minutes = minutes_of(abs_declination, degrees);

  // Each value is written once, into a piece that both lines store.
  // The name in 7 characters and a blank.
  ShortText name;
  for (std::size_t i = planet_name.size(); i < 7; ++i) name.add(' ');
  for (const char c : planet_name) name.add(c);
  name.add(' ');

  ShortText day_and_month;  // "dd.mm."
  day_and_month.add_blank_padded(static_cast<unsigned>(day));
  day_and_month.add('.');
  day_and_month.add_blank_padded(static_cast<unsigned>(month));
  day_and_month.add('.');

  ShortText year_text;  // 4 characters, 5 from the year 10000 on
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

  ShortText ascension;  // hours, a blank and time minutes (60 at most)
  ascension.add_blank_padded(static_cast<unsigned>(hours));
  ascension.add(' ');
  ascension.add_blank_padded(static_cast<unsigned>(time_minutes));

  ShortText declination;  // signed degrees in 3 characters, a blank, arc minutes
  const auto whole_degrees = static_cast<unsigned>(degrees);
  if (!south) {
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
  declination.add_blank_padded(static_cast<unsigned>(arc_minutes));

  const ShortText phase = phase_text(place.phase_angle);
  const ShortText magnitude = magnitude_text(place.magnitude);
  const ShortText distance = distance_text(place.geocentric_distance);

  char* out = screen;
  out = put(out, name);
  out = put(out, day_and_month);
  out = put(out, year_text);
  out = put(out, ": asc: ");
  out = put(out, ascension);
  out = put(out, " dec: ");
  out = put(out, declination);
  out = put(out, " u.faza: ");
  out = put(out, phase);
  out = put(out, " m.ap: ");
  out = put(out, magnitude);
  out = put(out, " r.pl-P: ");
  out = put(out, distance);
  *out++ = '\n';
  const auto screen_size = static_cast<std::size_t>(out - screen);

  out = file;
  out = put(out, name);
  out = put(out, day_and_month);
  out = put(out, year_text);
  out = put(out, " :   asc : ");
  out = put(out, ascension);
  out = put(out, "   dec : ");
  out = put(out, declination);
  out = put(out, "   u.faza : ");
  out = put(out, phase);
  out = put(out, "   m.ap : ");
  out = put(out, magnitude);
  out = put(out, "   r.pl-P : ");
  out = put(out, distance);
  out = put(out, "\r\n");
  const auto file_size = static_cast<std::size_t>(out - file);

  return {screen_size, file_size};
}

}  // namespace tarvo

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

  if (exponent < 0) {
    const std::uint64_t scaled = mantissa * powers_of_ten[decimals];
    const int shift = -exponent;
    // From a shift of 64 on, scaled / 2^shift < 2^63 / 2^64 is below one half.
    if (shift >= 64) return scaled_digits(out, 0, decimals);
    const std::uint64_t one = std::uint64_t{1};
    std::uint64_t rounded = scaled >> shift;
    const std::uint64_t remainder = scaled & ((one << shift) - 1);
    if (remainder >= (one << (shift - 1))) ++rounded;
    return scaled_digits(out, rounded, decimals);
  }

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

}  // namespace detail

ResultLineSizes format_result_lines(const astro::ApparentPlace& place, std::string_view planet_name,
                                    std::int16_t day, std::int16_t month, std::int16_t year,
                                    char* screen, char* file) {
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

}  // namespace tarvo

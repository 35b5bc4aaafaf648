// SPDX-License-Identifier: MIT
#include "app/entry.h"

#include <cstdint>

namespace tarvo {

namespace {

constexpr int line_feed = '\n';

// A CR is taken as a blank wherever it appears, not only right before the LF:
// then "5\r\n" ends its number at the CR and the LF closes the line as usual,
// and a stray CR inside a line separates words the way a blank does. Keyboards
// and scripts that end lines with CR LF therefore read like those that use LF.
bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool ends_number(int c) {
  return is_blank(c) || c == line_feed || c == platform::end_of_input;
}

int decimal_digit(int c) {
  return (c >= '0' && c <= '9') ? c - '0' : -1;
}

int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Discards what is left of the current line, its LF included.
void skip_rest_of_line(platform::ByteSource& input, int c) {
  while (c != line_feed && c != platform::end_of_input) c = input.next_byte();
}

}  // namespace

std::optional<std::int16_t> read_entry(platform::ByteSource& input) {
  int c = input.next_byte();
  while (is_blank(c) || c == line_feed) c = input.next_byte();
  if (c == platform::end_of_input) return std::nullopt;

  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = input.next_byte();
  }

  // Digits only ever make the value larger, so the moment it passes the limit
  // the entry is known to be refused and nothing more needs to be read. Leading
  // zeros leave the value at 0, so any number of them is fine.
  std::uint64_t value = 0;
  std::uint64_t limit = 2147483647;
  std::uint64_t base = 10;
  int (*digit_of)(int) = decimal_digit;
  if (c == '$') {
    limit = 0xFFFFFFFF;
    base = 16;
    digit_of = hex_digit;
    c = input.next_byte();
  }

  bool any_digit = false;
  for (;; c = input.next_byte()) {
    const int digit = digit_of(c);
    if (digit < 0) break;
    any_digit = true;
    value = value * base + static_cast<std::uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  if (!any_digit || !ends_number(c)) return std::nullopt;

  skip_rest_of_line(input, c);

  // The sign applies to the full 32-bit value; only then are the low 16 bits
  // kept, so -$7CA and -1994 agree and 67530 wraps to 1994.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
}

}  // namespace tarvo

// SPDX-License-Identifier: MIT
// Arbitrary bytes through the entry reader, one entry after another until the
// input ends. Every outcome is checked against a plain reading of the same
// bytes: a value comes back only for a well-formed number, it is that number's
// low 16 bits, and exactly its line has been consumed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/entry.h"

namespace {

class Bytes final : public platform::ByteSource {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  int next_byte() override {
    if (position_ >= size_) return platform::end_of_input;
    return data_[position_++];
  }

  std::size_t position() const { return position_; }
  void seek(std::size_t position) { position_ = position; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

bool is_blank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r';
}

int digit_value(std::uint8_t c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Reading {
  bool input_ended = false;  // nothing but blanks and line ends were left
  std::optional<std::int16_t> value;
  std::size_t next_line = 0;  // where the line after the token's line starts
};

// The entry that starts at `from`: the token is the run after the blanks and
// line ends, up to the next blank, line end or the end of the input.
Reading read_plainly(const std::uint8_t* data, std::size_t size, std::size_t from) {
  std::size_t start = from;
  while (start < size && (is_blank(data[start]) || data[start] == '\n')) ++start;
  std::size_t end = start;
  while (end < size && !is_blank(data[end]) && data[end] != '\n') ++end;
  std::size_t next_line = end;
  while (next_line < size && data[next_line] != '\n') ++next_line;
  if (next_line < size) ++next_line;

  Reading reading;
  reading.next_line = next_line;
  if (start == end) {
    reading.input_ended = true;
    return reading;
  }
  std::size_t i = start;
  bool negative = false;
  if (data[i] == '+' || data[i] == '-') negative = data[i++] == '-';
  bool hex = i < end && data[i] == '$';
  if (hex) ++i;
  if (i == end) return reading;  // a sign or '$' with no digits
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : 2147483647u;
  std::uint64_t value = 0;
  for (; i < end; ++i) {
    int digit = digit_value(data[i], hex);
    if (digit < 0) return reading;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > limit) return reading;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  reading.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
  return reading;
}

[[noreturn]] void fail(const char* what, std::size_t at) {
  std::fprintf(stderr, "entry at byte %zu: %s\n", at, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, size);
  for (std::size_t from = 0;;) {
    const Reading expected = read_plainly(data, size, from);
    const std::optional<std::int16_t> got = tarvo::read_entry(input);
    if (got.has_value() != expected.value.has_value()) {
      fail(got ? "a value for a token that is no number" : "no value for a number", from);
    }
    if (got && *got != *expected.value) fail("a value other than the number's low 16 bits", from);
    if (got && input.position() != expected.next_line) fail("not exactly the line consumed", from);
    // A refused entry ends the dialogue; reading on into the next line would
    // wait for input that nobody is asked for.
    if (!got && input.position() > expected.next_line) fail("read past a refused line", from);
    if (expected.input_ended) break;
    from = expected.next_line;
    input.seek(from);
  }
  return 0;
}

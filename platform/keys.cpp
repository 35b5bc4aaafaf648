// SPDX-License-Identifier: MIT
#include "platform/keys.h"

namespace platform {
namespace {

constexpr int escape = 0x1b;
constexpr int bell = 0x07;
constexpr int cancel = 0x18;      // CAN
constexpr int substitute = 0x1a;  // SUB

bool is_parameter_byte(int c) {
  return c >= 0x30 && c <= 0x3f;
}
bool is_intermediate_byte(int c) {
  return c >= 0x20 && c <= 0x2f;
}
bool is_csi_final_byte(int c) {
  return c >= 0x40 && c <= 0x7e;
}
bool is_control(int c) {
  return c < 0x20 || c == 0x7f;
}

Key of_kind(KeyKind kind) {
  Key key;
  key.kind = kind;
  return key;
}

// The byte after those read, if it comes in time and `accepted` takes it.
template <typename Accepted>
bool take_if(KeyBytes& bytes, Accepted accepted, int& taken) {
  int c = bytes.peek_byte(escape_sequence_wait_ms);
  if (c < 0 || !accepted(c)) return false;
  if (bytes.next_byte() != c) return false;  // the source's wait was cut short
  taken = c;
  return true;
}

// A character whose first byte `lead` has been read. The ranges of each
// continuation are those of RFC 3629, section 4: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
Key read_character(KeyBytes& bytes, int lead) {
  Key key;
  key.text[0] = static_cast<char>(lead);
  key.text_size = 1;
  key.kind = KeyKind::character;
  if (lead < 0x80) return key;
  int continuations = 0;
  int low = 0x80, high = 0xbf;  // of the first continuation byte; the others 80..BF
  if (lead >= 0xc2 && lead <= 0xdf) {
    continuations = 1;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    continuations = 2;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    continuations = 3;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return of_kind(KeyKind::other);
  }
  for (int n = 0; n < continuations; ++n) {
    int c = 0;
    if (!take_if(
            bytes, [&](int b) { return b >= low && b <= high; }, c)) {
      return of_kind(KeyKind::other);
    }
    key.text[key.text_size++] = static_cast<char>(c);
    low = 0x80;
    high = 0xbf;
  }
  return key;
}

// After ESC [: parameter bytes, then intermediate bytes, then the final byte.
// A parameter byte after an intermediate one breaks the grammar, but the
// sequence is still read to its final byte.
Key read_csi(KeyBytes& bytes) {
  Key key;
  bool well_formed = true;
  bool after_intermediate = false;
  int c = 0;
  while (take_if(
      bytes, [](int b) { return b >= 0x20 && b <= 0x7e; }, c)) {
    if (is_csi_final_byte(c)) {
      key.final_byte = static_cast<char>(c);
      key.kind = well_formed ? KeyKind::csi : KeyKind::other;
      return key;
    }
    if (is_parameter_byte(c) && after_intermediate) well_formed = false;
    if (is_intermediate_byte(c)) after_intermediate = true;
    if (key.parameters_size == key.parameter_bytes.size()) {
      well_formed = false;
    } else {
      key.parameter_bytes[key.parameters_size++] = static_cast<char>(c);
    }
  }
  return of_kind(KeyKind::other);
}

// After the introducer of a control string: its bytes up to its end. True
// when an ESC that does not start ST ended it; that ESC has been read, and the
// sequence it starts is taken with the string, so nothing of it is left to be
// read as typed.
bool read_control_string(KeyBytes& bytes) {
  int c = 0;
  while (take_if(
      bytes, [](int) { return true; }, c)) {
    if (c == bell || c == cancel || c == substitute) return false;
    if (c == escape) {
      return !take_if(
          bytes, [](int b) { return b == '\\'; }, c);
    }
  }
  return false;
}

// What follows an ESC that has been read. An ESC that comes second, right after
// the first (Alt with a key that begins with ESC) or at the end of a control
// string, goes on the key: what follows it is read whole too, and the key is
// one that nobody knows. Each such ESC is a turn of the loop, not a call, so a
// key that chains any number of them takes no more stack than one.
Key read_after_escape(KeyBytes& bytes) {
  bool after_alt = false;  // the ESC just read is a second one
  for (;;) {
    int next = bytes.peek_byte(escape_sequence_wait_ms);
    if (next < 0) return of_kind(after_alt ? KeyKind::other : KeyKind::escape);
    if (next == escape && after_alt) return of_kind(KeyKind::other);  // the next key's ESC
    if (bytes.next_byte() != next) return of_kind(KeyKind::other);
    Key key = of_kind(KeyKind::other);
    int c = 0;
    switch (next) {
      case '[':
        key = read_csi(bytes);
        break;
      case 'O':
        if (take_if(
                bytes, [](int b) { return b >= 0x20 && b <= 0x7e; }, c)) {
          if (is_csi_final_byte(c)) key.kind = KeyKind::ss3;
          key.final_byte = static_cast<char>(c);
        }
        break;
      case ']':
      case 'P':
      case '_':
      case '^':
      case 'X':
        if (read_control_string(bytes)) {
          after_alt = true;
          continue;
        }
        break;
      case escape:
        after_alt = true;
        continue;
      default:
        if (is_intermediate_byte(next)) {
          // More intermediates, then the final byte.
          while (take_if(bytes, is_intermediate_byte, c)) {
          }
          take_if(
              bytes, [](int b) { return b >= 0x30 && b <= 0x7e; }, c);
        } else if (next >= 0x80) {
          read_character(bytes, next);  // Alt with a character that is not ASCII
        }
        // Otherwise ESC and one byte: Alt with a key, or a two-byte sequence.
        break;
    }
    return after_alt ? of_kind(KeyKind::other) : key;
  }
}

}  // namespace

Key read_key(KeyBytes& bytes) {
  int first = bytes.next_byte();
  if (first == end_of_input) return of_kind(KeyKind::input_ended);
  if (first < 0) return of_kind(KeyKind::interrupted);
  if (first == escape) return read_after_escape(bytes);
  if (is_control(first)) {
    Key key = of_kind(KeyKind::control);
    key.text[0] = static_cast<char>(first);
    key.text_size = 1;
    return key;
  }
  return read_character(bytes, first);
}

}  // namespace platform

#include "platform/console.h"

namespace platform {
namespace {

constexpr int escape = 0x1b;
// Enough for any real key's sequence; a longer run is cut rather than eaten whole.
constexpr int max_sequence_length = 32;

bool is_final_byte(int c) {
  return c >= 0x40 && c <= 0x7e;
}
bool is_continuation_byte(int c) {
  return c >= 0x80 && c <= 0xbf;
}

int utf8_continuations(int lead) {
  if ((lead & 0xe0) == 0xc0) return 1;
  if ((lead & 0xf0) == 0xe0) return 2;
  if ((lead & 0xf8) == 0xf0) return 3;
  return 0;
}

}  // namespace

Key read_key(Console& console) {
  int first = console.next_byte();
  if (first == end_of_input) return Key::input_ended;

  if (first != escape) {
    for (int n = utf8_continuations(first); n > 0; --n) {
      if (!is_continuation_byte(console.peek_byte(escape_sequence_wait_ms))) break;
      console.next_byte();
    }
    return Key::other;
  }

  int introducer = console.peek_byte(escape_sequence_wait_ms);
  if (introducer == '[') {  // CSI: parameters and intermediates, then a final byte
    console.next_byte();
    for (int n = 0; n < max_sequence_length; ++n) {
      int c = console.peek_byte(escape_sequence_wait_ms);
      if (c == end_of_input) break;
      console.next_byte();
      if (is_final_byte(c)) break;
    }
    return Key::other;
  }
  if (introducer == 'O') {  // SS3: one more byte names the key
    console.next_byte();
    if (console.peek_byte(escape_sequence_wait_ms) != end_of_input) console.next_byte();
    return Key::other;
  }
  return Key::escape;
}

}  // namespace platform

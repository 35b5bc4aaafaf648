// SPDX-License-Identifier: MIT
// One key out of the bytes a keyboard sends, read by the grammar of escape
// sequences (ECMA-48) and of UTF-8 (RFC 3629). Everything that needs a key, the
// title screen, the day loop and the line editor, asks this one reader.
//
// A key is read whole, however long it is and whatever reads its bytes arrive
// in, as long as each byte comes within the escape wait of the one before:
//   - a character: ASCII, or a well-formed UTF-8 sequence;
//   - a control byte (C0 or DEL) alone;
//   - Esc: an ESC with nothing after it within the wait;
//   - CSI: ESC [, any number of parameter bytes (0x30-0x3F) and intermediate
//     bytes (0x20-0x2F), and a final byte (0x40-0x7E);
//   - SS3: ESC O and the one byte it shifts;
//   - a control string: ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) or
//     ESC X (SOS), up to BEL or ST (ESC \), or cut off by CAN or SUB;
//   - any other escape sequence: ESC, intermediate bytes, a final byte; which is
//     also how Alt with a key arrives (ESC x), Alt with a sequence among them.
// Bytes that break the grammar end the key before them: a lone continuation
// byte, a lead byte no character starts with (C0, C1, F5-FF), a sequence cut
// short by a byte that cannot be in it, or by the end of the wait. That byte is
// then the first of the next key.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/byte_source.h"

namespace platform {

// How long the rest of a key may take to arrive after each of its bytes.
inline constexpr int escape_sequence_wait_ms = 50;

// Where the bytes of keys come from.
class KeyBytes : public ByteSource {
 public:
  // The next byte, if one is there or arrives within `milliseconds`, without
  // consuming it; end_of_input when none comes in time or the input has ended.
  virtual int peek_byte(int milliseconds) = 0;
};

enum class KeyKind {
  character,    // `text`: one character, ASCII or UTF-8 (a C1 control among them)
  control,      // `text`: one C0 control byte or DEL
  escape,       // the Esc key
  csi,          // ESC [ `parameters` `final_byte`
  ss3,          // ESC O `final_byte`
  other,        // a control string, another escape sequence or Alt with a key,
                // a CSI too long for `parameters`, or bytes that break the grammar
  input_ended,  // the input ended before a key began
  interrupted,  // next_byte gave a negative value other than end_of_input
};

struct Key {
  KeyKind kind = KeyKind::other;
  std::array<char, 4> text{};
  std::size_t text_size = 0;
  // Parameter and intermediate bytes of a CSI, as they came. A real key's fit
  // with room to spare; a longer run is read whole and is a key nobody knows.
  std::array<char, 16> parameter_bytes{};
  std::size_t parameters_size = 0;
  char final_byte = 0;

  std::string_view characters() const { return {text.data(), text_size}; }
  std::string_view parameters() const { return {parameter_bytes.data(), parameters_size}; }
};

// Reads one key. Waits for its first byte; after that waits only the escape
// wait per byte.
Key read_key(KeyBytes& bytes);

}  // namespace platform

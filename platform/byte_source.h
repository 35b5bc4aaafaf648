// SPDX-License-Identifier: MIT
// Where typed bytes come from: the keyboard, or a script in tests and fuzzers.
#pragma once

namespace platform {

inline constexpr int end_of_input = -1;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte (0..255), waiting for it if need be; end_of_input once the
  // input has ended, and on every call after that.
  virtual int next_byte() = 0;
};

}  // namespace platform

// SPDX-License-Identifier: MIT
// Typed input held in memory, for tests that script what the keyboard delivers.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/byte_source.h"

namespace tarvo::testing {

// Delivers the bytes of `text` in order, then end_of_input on every later call.
// The text is not copied: it must outlive the source.
class MemoryInput final : public platform::ByteSource {
 public:
  explicit MemoryInput(std::string_view text) : text_(text) {}

  int next_byte() override {
    if (position_ >= text_.size()) return platform::end_of_input;
    return static_cast<unsigned char>(text_[position_++]);
  }

  // How many bytes have been taken so far: lets a test see where reading stopped.
  std::size_t consumed() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace tarvo::testing

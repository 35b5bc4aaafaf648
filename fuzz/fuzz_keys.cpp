// SPDX-License-Identifier: MIT
// Arbitrary bytes through the key reader, arriving in reads of any size with
// any gap between them. The first byte seeds how the input is split. Checked:
// every key takes at least one byte and the keys together take the whole
// input; a character is well-formed UTF-8 (as the C library decodes it, one
// character exactly); a CSI key's bytes are of the grammar's ranges; and the
// bytes a key took are those the input held.
#include <locale.h>
#include <wchar.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/keys.h"

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The reads come at the positions the seed picks; the gap before a read is
// beyond the escape wait when the seed says so.
class SplitBytes final : public platform::KeyBytes {
 public:
  SplitBytes(std::string_view bytes, std::uint8_t seed) : bytes_(bytes), seed_(seed) {}

  int next_byte() override {
    if (next_ == bytes_.size()) return platform::end_of_input;
    if (next_ == read_end_) start_read();
    return static_cast<unsigned char>(bytes_[next_++]);
  }
  int peek_byte(int milliseconds) override {
    if (next_ == bytes_.size()) return platform::end_of_input;
    if (next_ == read_end_) {
      if (late_ && milliseconds < platform::escape_sequence_wait_ms + 1) {
        return platform::end_of_input;
      }
      start_read();
    }
    return static_cast<unsigned char>(bytes_[next_]);
  }
  std::size_t consumed() const { return next_; }

 private:
  void start_read() {
    seed_ = static_cast<std::uint8_t>(seed_ * 37u + 11u);
    read_end_ = std::min(bytes_.size(), next_ + 1 + seed_ % 7);
    late_ = (seed_ & 0x30) == 0x30;
  }
  std::string_view bytes_;
  std::uint8_t seed_;
  std::size_t next_ = 0;
  std::size_t read_end_ = 0;
  bool late_ = false;
};

bool one_utf8_character(std::string_view text) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (utf8 == locale_t{}) return true;  // nothing to hold it against
  locale_t previous = ::uselocale(utf8);
  wchar_t character = 0;
  std::mbstate_t state{};
  std::size_t used = std::mbrtowc(&character, text.data(), text.size(), &state);
  ::uselocale(previous);
  return used == text.size() || (used == 0 && text.size() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view typed(reinterpret_cast<const char*>(data) + 1, size - 1);
  SplitBytes bytes(typed, data[0]);
  for (;;) {
    std::size_t before = bytes.consumed();
    platform::Key key = platform::read_key(bytes);
    if (key.kind == platform::KeyKind::input_ended) break;
    std::string_view taken = typed.substr(before, bytes.consumed() - before);
    if (taken.empty()) fail("a key took no byte");
    switch (key.kind) {
      case platform::KeyKind::character:
        if (key.characters() != taken) fail("a character is not the bytes it took");
        if (!one_utf8_character(taken)) fail("a character is not well-formed UTF-8");
        break;
      case platform::KeyKind::control:
        if (taken.size() != 1 || key.characters() != taken) fail("a control key of more bytes");
        break;
      case platform::KeyKind::escape:
        if (taken != "\x1b") fail("Esc took more than its ESC");
        break;
      case platform::KeyKind::csi:
        if (!taken.starts_with("\x1b[") || taken.back() != key.final_byte ||
            taken.substr(2, taken.size() - 3) != key.parameters()) {
          fail("a CSI key is not the bytes it took");
        }
        for (char c : key.parameters()) {
          if (c < 0x20 || c > 0x3f) fail("a CSI parameter outside its range");
        }
        break;
      case platform::KeyKind::ss3:
        if (taken.size() != 3 || !taken.starts_with("\x1bO")) fail("an SS3 key of other bytes");
        break;
      case platform::KeyKind::other:
      case platform::KeyKind::input_ended:
      case platform::KeyKind::interrupted:
        break;
    }
  }
  if (bytes.consumed() != typed.size()) fail("the keys did not take the whole input");
  return 0;
}

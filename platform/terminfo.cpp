// SPDX-License-Identifier: MIT
#include "platform/terminfo.h"

#include <string>

#include <curses.h>
#include <term.h>

namespace platform {
namespace {

// The description of the terminal on `fd`, loaded for the tigetstr calls that
// follow it, and let go again: each question reads it afresh, and nothing keeps
// a pointer into it.
class Description {
 public:
  explicit Description(int fd) {
    int found = 0;
    // With somewhere to put the outcome, a missing description is reported,
    // not printed and not fatal.
    loaded_ = ::setupterm(nullptr, fd, &found) == OK && found == 1;
  }
  ~Description() {
    if (loaded_) ::del_curterm(cur_term);
  }
  Description(const Description&) = delete;
  Description& operator=(const Description&) = delete;

  bool loaded() const { return loaded_; }

  // A string capability, or nullptr when the terminal has none.
  static const char* string(const char* name) {
    const char* value = ::tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') {
      return nullptr;
    }
    return value;
  }

 private:
  bool loaded_ = false;
};

// tputs hands the expanded sequence over one byte at a time, with no context.
struct Collected {
  char* out = nullptr;
  std::size_t capacity = 0;
  std::size_t size = 0;
  bool overflowed = false;
};
Collected collected;

int collect(int byte) {
  if (collected.size < collected.capacity) {
    collected.out[collected.size++] = static_cast<char>(byte);
  } else {
    collected.overflowed = true;
  }
  return byte;
}

// A capability's string without its padding ("$<5>"): padding is for terminals
// that needed time after a motion, and a pseudo-terminal or an emulator would
// otherwise show it as text.
bool take_string(const char* name, std::string& into) {
  const char* value = Description::string(name);
  if (value == nullptr) return false;
  into.clear();
  for (const char* c = value; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* close = c + 2;
      while (*close != '\0' && *close != '>') ++close;
      if (*close == '>') {
        c = close;
        continue;
      }
    }
    into += *c;
  }
  return !into.empty();
}

}  // namespace

std::size_t terminal_clear_sequence(int fd, char* out, std::size_t capacity) {
  Description description(fd);
  if (!description.loaded()) return 0;
  const char* clear = Description::string("clear");
  if (clear == nullptr) return 0;
  collected = {out, capacity, 0, false};
  std::size_t size = 0;
  if (::tputs(clear, 1, collect) == OK && !collected.overflowed) size = collected.size;
  collected = {};
  return size;
}

bool find_editor_sequences(int fd, EditorSequences& sequences) {
  Description description(fd);
  if (!description.loaded()) return false;
  // A line longer than the row must wrap by itself, as the terminal would show
  // a typed line without the editor.
  if (::tigetflag("am") != 1) return false;
  if (!take_string("cub1", sequences.left_one_column)) sequences.left_one_column.clear();
  return take_string("cr", sequences.back_to_line_start) &&
         take_string("cuu1", sequences.up_one_row) &&
         take_string("cuf1", sequences.right_one_column) &&
         take_string("ed", sequences.clear_below);
}

}  // namespace platform

// SPDX-License-Identifier: MIT
// A console double for running the whole program in-process: the bytes typed
// before the run, and a key pressed after a given number of days.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace tarvo::testing {

class ScriptedConsole final : public platform::Console {
 public:
  // `typed` is everything typed from the title screen on. The day loop tests for
  // a key once per computed day; the test numbered `key_after_days` finds
  // `stop_key` pressed (0: never pressed, as for a run ended by the calendar).
  explicit ScriptedConsole(std::string typed, long key_after_days = 1, std::string stop_key = "x")
      : input_(std::move(typed)), key_after_days_(key_after_days), stop_key_(std::move(stop_key)) {}

  void set_mode(platform::InputMode mode) override { modes.push_back(mode); }

  int next_byte() override {
    if (next_ == input_.size()) return platform::end_of_input;
    return static_cast<unsigned char>(input_[next_++]);
  }

  int peek_byte(int) override {
    if (next_ == input_.size()) return platform::end_of_input;
    return static_cast<unsigned char>(input_[next_]);
  }

  bool key_waiting() override {
    ++key_tests;
    if (!pressed_ && key_after_days_ > 0 && key_tests >= key_after_days_) {
      pressed_ = true;
      input_ += stop_key_;
    }
    return next_ < input_.size();
  }

  int stop_signal() const override { return 0; }

  std::size_t unread() const { return input_.size() - next_; }

  std::vector<platform::InputMode> modes;
  long key_tests = 0;

 private:
  std::string input_;
  std::size_t next_ = 0;
  long key_after_days_;
  std::string stop_key_;
  bool pressed_ = false;
};

}  // namespace tarvo::testing

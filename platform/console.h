// SPDX-License-Identifier: MIT
// The keyboard as the program sees it, whatever stands behind it: a terminal, a
// pipe or a file, or a script in the tests.
#pragma once

#include <string_view>

#include "platform/keys.h"

namespace platform {

enum class InputMode {
  key,   // one key at a time, not echoed; Ctrl-C and Ctrl-Z keep their meaning
  line,  // whole lines, echoed and edited
  run,   // the day loop: not echoed, every key is just a key, the key test is cheap
};

class Console : public KeyBytes {
 public:
  virtual void set_mode(InputMode mode) = 0;

  // Whether a key is waiting, without consuming it and without waiting. The end
  // of the input counts as a key waiting, and so does a stop signal.
  virtual bool key_waiting() = 0;

  // The signal that asked the day loop to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT),
  // or 0 when none did.
  virtual int stop_signal() const = 0;

  // Asks that the program end by `signal_number` once the terminal is given
  // back, as a stop signal ends it: for a failure that other programs meet as
  // that signal, such as SIGPIPE for a screen whose reader has gone. From then
  // on stop_signal() names it. False, with nothing asked, when the signal was
  // ignored at start and so means nothing to the program.
  virtual bool end_by_signal(int signal_number) {
    (void)signal_number;
    return false;
  }

  // The driver has just shown `prompt` and the cursor waits behind it, on the
  // same row. A console that edits the entry itself places it there and draws
  // the prompt again when it must; the others need not know.
  virtual void prompt_shown(std::string_view prompt) { (void)prompt; }
};

}  // namespace platform

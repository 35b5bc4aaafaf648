// The keyboard as the program sees it, whatever stands behind it: a terminal, a
// pipe or a file, or a script in the tests.
#pragma once

#include <string_view>

#include "platform/byte_source.h"

namespace platform {

enum class InputMode {
  key,   // one key at a time, not echoed; Ctrl-C and Ctrl-Z keep their meaning
  line,  // whole lines, echoed and edited
  run,   // the day loop: not echoed, every key is just a key, the key test is cheap
};

class Console : public ByteSource {
 public:
  virtual void set_mode(InputMode mode) = 0;

  // The next byte, if one is there or arrives within `milliseconds`, without
  // consuming it; end_of_input when none comes in time or the input has ended.
  virtual int peek_byte(int milliseconds) = 0;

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

enum class Key { escape, other, input_ended };

// How long the rest of an escape sequence may take to arrive after its ESC.
inline constexpr int escape_sequence_wait_ms = 50;

// Reads one key: one byte, one UTF-8 character, one whole escape sequence (ESC
// followed at once by '[' or 'O', read to its final byte), or Alt with a key
// (ESC followed at once by any other byte or character). Only an ESC with
// nothing after it within the escape wait is the Esc key.
Key read_key(Console& console);

}  // namespace platform

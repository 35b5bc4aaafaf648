// SPDX-License-Identifier: MIT
// The real keyboard: standard input, a terminal or not.
//
// One object owns the terminal and the program's signals for the whole run. It
// saves the terminal's modes when it is made, switches them for each phase of
// the run, and puts them back on every way out: its destructor on a normal end
// or a failure, the signal handlers on a signal. On input that is not a
// terminal it makes no terminal calls at all and reads the same bytes.
//
// Nothing it changes on a file description shared with the parent outlives the
// process, not even under SIGKILL: signal-driven input is armed on a private
// open of the same terminal or pipe. A signal ignored at start stays ignored.
//
// On a terminal each line of the dialogue is read with the line editor
// (platform/line_editor.h) instead of the terminal's own line editing, with the
// cursor motions its description gives, or plainly, without any, where it gives
// none; the editor's echo goes to the terminal, as the terminal's own echo would.
//
// The path of a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), told once:
//   1. Before the day loop, its handler (on_stop_signal in terminal.cpp) gives
//      the terminal its modes back and raises the signal again with its default
//      action: the program ends there, by that signal.
//   2. In the day loop (set_mode(InputMode::run) on), ending at once would tear
//      the results file, so the handler only records the first such signal
//      (pending_stop) and raises the flag the loop's key test reads
//      (attention). Nothing else is safe in a handler.
//   3. The key test after the next line, key_waiting(), sees the recorded
//      signal and answers as for a key: the loop stops after a whole line, and
//      whatever the day threads computed beyond it is dropped. Worker threads
//      never run a handler: they start with every signal blocked.
//   4. The run's closing asks stop_signal(): with a signal recorded it reads no
//      stop key and shows no closing message, but flushes and closes the
//      results file, so the file holds every day shown and only those.
//   5. The run's status is 128 plus the signal's number (ending_status in
//      app/driver.cpp), for callers that look at it.
//   6. ~Terminal gives the terminal back (discarding keys typed after the
//      stop), puts the signals' actions back as found, and raises the recorded
//      signal with its default action (die_by): the caller sees the process end
//      by the signal it sent, as a shell loop's Ctrl-C needs. A scripted run
//      into a closed pipe takes the same last step for SIGPIPE (end_by_signal).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/console.h"
#include "platform/line_editor.h"

namespace platform {

// For a Terminal that reads no keyboard at all and only handles the signals:
// it reads nothing and changes no descriptor, so standard input is left alone.
inline constexpr int no_keyboard = -1;

class Terminal final : public Console, private EditorTerminal {
 public:
  // Takes over `fd` (standard input, or no_keyboard) and installs the signal
  // handlers.
  explicit Terminal(int fd);
  // Gives the terminal back, discarding keys nobody read if the day loop ran,
  // and the signals their actions as found. A stop signal that asked the run to
  // end, however late it came, or the signal end_by_signal asked for, then ends
  // the program by that same signal.
  ~Terminal() override;

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void set_mode(InputMode mode) override;
  int next_byte() override;
  int peek_byte(int milliseconds) override;
  bool key_waiting() override;
  int stop_signal() const override;
  bool end_by_signal(int signal_number) override;
  void prompt_shown(std::string_view prompt) override;

 private:
  // EditorTerminal, for the line editor. resumes() counts the continues after a
  // stop (Ctrl-Z, then `fg`): whatever was on the screen may be gone.
  int wait_byte(int resumes_seen) override;
  bool byte_ready() override;
  int resumes() override;
  int columns() override;
  int rows() override;
  void draw(std::string_view bytes) override;

  bool can_edit();  // finds, once, what the editor needs; false when it cannot edit
  int next_edited_byte();

  enum class Fill { got_bytes, ended, would_block };
  Fill fill();          // reads what is there
  bool readable_now();  // one real poll, no waiting
  void start_watching();
  void stop_watching();

  int fd_;
  bool is_terminal_;
  int watch_fd_ = -1;      // the private description that carries O_ASYNC
  bool watching_ = false;  // SIGIO tells when input arrives; see start_watching
  bool ended_ = false;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::array<unsigned char, 4096> buffer_;

  // The line editor: used in line mode while `editing_`.
  enum class EditorState { not_looked_for, ready, unavailable };
  EditorState editor_state_ = EditorState::not_looked_for;
  bool editing_ = false;
  int echo_fd_ = -1;
  bool echo_fd_owned_ = false;  // a private open, when `fd_` cannot be written
  EditorSequences sequences_;
  std::array<char, 256> prompt_{};
  std::size_t prompt_size_ = 0;  // the prompt belongs to the next edited line only
  EditedLine line_;
  std::size_t line_next_ = 0;
  bool line_input_ended_ = false;  // the input ended after the bytes of line_
};

}  // namespace platform

// SPDX-License-Identifier: MIT
// How an input or output operation reports that it failed: it throws, and the
// program's one exit path turns the failure into a notice and an exit status.
#pragma once

namespace platform {

enum class Operation {
  create_results_file,
  lock_results_file,
  write_results_file,
  close_results_file,
  write_screen,
  read_keyboard,
  read_entry,
  allocate_memory,  // the run's buffers, blocks or threads' state: ENOMEM
};

// Exit status for a write to the results file that stored fewer bytes than given.
inline constexpr int short_write_status = 101;
// Exit status for an entry that is not a whole number.
inline constexpr int bad_entry_status = 106;
// A run ended by signal n gives the shell's status for it, 128 + n.
inline constexpr int signal_exit_base = 128;

struct IoFailure {
  Operation operation;
  int error_number;  // errno, or one of the statuses above; also the exit status
};

}  // namespace platform

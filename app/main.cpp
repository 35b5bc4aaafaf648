// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>

#include "app/driver.h"
#include "app/notices.h"
#include "app/options.h"
#include "app/scripted_run.h"
#include "platform/failure.h"
#include "platform/output.h"
#include "platform/terminal.h"

namespace {

// Help and version: a screen that cannot take them is a failure like any other.
int show(std::string_view text) {
  std::size_t written = 0;
  int error = platform::write_fully(STDOUT_FILENO, text.data(), text.size(), &written);
  if (error != 0) {
    tarvo::write_notice(STDERR_FILENO, {platform::Operation::write_screen, error},
                        tarvo::results_file_name);
  }
  return error;
}

int refuse(const tarvo::CommandLine& command) {
  std::size_t written = 0;
  (void)platform::write_fully(STDERR_FILENO, command.complaint.data(), command.complaint.size(),
                              &written);
  (void)platform::write_fully(STDERR_FILENO, tarvo::help_hint.data(), tarvo::help_hint.size(),
                              &written);
  return tarvo::usage_status;
}

int run(int argc, char** argv) {
  // Before anything is created or changed: a bad argument leaves no trace.
  tarvo::CommandLine command = tarvo::parse_command_line(argc, argv);
  switch (command.command) {
    case tarvo::Command::help:
      return show(tarvo::usage_text);
    case tarvo::Command::version:
      if (int error = show(tarvo::version_text); error != 0) return error;
      return show(tarvo::licence_text);
    case tarvo::Command::bad_argument:
      return refuse(command);
    case tarvo::Command::interactive:
    case tarvo::Command::scripted:
      break;
  }
  bool scripted = command.command == tarvo::Command::scripted;
  int status;
  {
    // Its destructor gives the terminal back before the program ends. A run of
    // a set number of days has no keyboard: standard input is never touched.
    platform::Terminal terminal(scripted && !command.run.reads_keyboard() ? platform::no_keyboard
                                                                          : STDIN_FILENO);
    status = scripted ? tarvo::run_scripted(terminal, command.run, command.computation,
                                            STDOUT_FILENO, STDERR_FILENO)
                      : tarvo::run_ephemeris(terminal, STDOUT_FILENO, STDERR_FILENO,
                                             tarvo::results_file_name, command.computation,
                                             command.site);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The runs end themselves where memory runs short; this is for what comes
  // before them, once the terminal has its modes back.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    tarvo::write_notice(STDERR_FILENO, {platform::Operation::allocate_memory, ENOMEM},
                        tarvo::results_file_name);
    return ENOMEM;
  }
}

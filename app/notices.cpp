// SPDX-License-Identifier: MIT
#include "app/notices.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <string>

#include "app/day.h"

namespace tarvo {
namespace {

using platform::IoFailure;
using platform::Operation;

// A one-line notice, cut at its end should a file name make it too long.
struct Appender {
  std::array<char, 512> text{};
  std::size_t used = 0;
  void operator()(std::string_view part) {
    std::size_t size = std::min(part.size(), text.size() - 1 - used);  // room for the line end
    std::copy_n(part.data(), size, text.data() + used);
    used += size;
  }
  void end_line() { text[used++] = '\n'; }
};

// What failed, in words; `file` is the results file's name.
void append_failure_text(Appender& append, const IoFailure& failure, std::string_view file) {
  switch (failure.operation) {
    case Operation::create_results_file:
      if (failure.error_number == ENXIO) {
        append("fisierul "), append(file), append(" este un FIFO pe care nu il citeste nimeni");
      } else {
        append("fisierul "), append(file), append(" nu poate fi creat");
      }
      return;
    case Operation::lock_results_file:
      append("fisierul "), append(file), append(" este folosit de alt proces (blocat)");
      return;
    case Operation::write_results_file:
      if (failure.error_number == platform::short_write_status) {
        append("fisierul "), append(file), append(" nu a primit toate caracterele scrise");
      } else {
        append("scrierea in fisierul "), append(file), append(" a esuat");
      }
      return;
    case Operation::close_results_file:
      append("inchiderea fisierului "), append(file), append(" a esuat");
      return;
    case Operation::write_screen:
      append("scrierea pe ecran a esuat");
      return;
    case Operation::read_keyboard:
      append("citirea de la tastatura a esuat");
      return;
    case Operation::read_entry:
      append("nu s-a introdus un numar intreg");
      return;
    case Operation::allocate_memory:
      append("memoria nu ajunge pentru aceasta rulare");
      return;
  }
  append("operatie esuata");
}

}  // namespace

std::string date_text(const LoopDate& date) {
  return std::to_string(date.day) + "." + std::to_string(date.month) + "." +
         std::to_string(date.year);
}

void write_theory_end_notice(int notice_fd, const Theory& theory) {
  const std::string notice = "tarvo: " + std::string(theory.notice_name()) + " se opreste la " +
                             date_text(theory.range().last) + ", ultima zi pe care o acopera\n";
  std::size_t written = 0;
  (void)platform::write_fully(notice_fd, notice.data(), notice.size(), &written);
}

void write_notice(int notice_fd, const IoFailure& failure, std::string_view file) {
  Appender append;
  append("tarvo: EROARE ");
  std::array<char, 16> number{};
  auto converted =
      std::to_chars(number.data(), number.data() + number.size(), failure.error_number);
  append({number.data(), converted.ptr});
  append(": ");
  append_failure_text(append, failure, file);
  append.end_line();
  std::size_t written = 0;
  (void)platform::write_fully(notice_fd, append.text.data(), append.used, &written);
}

// Every failure ends here. Whatever can still be written is written first: the
// days already shown reach the file, and the notice comes after the screen text.
int end_with_failure(platform::Screen& screen, platform::ResultsFile& results, int notice_fd,
                     const IoFailure& failure, std::string_view file) {
  switch (failure.operation) {
    case Operation::write_screen:
      break;  // the file already got the days that reached the screen
    case Operation::create_results_file:
    case Operation::lock_results_file:
    case Operation::write_results_file:
    case Operation::close_results_file:
    case Operation::allocate_memory:
      platform::flush_screen_quietly(screen);
      break;
    case Operation::read_keyboard:
    case Operation::read_entry:
      try {
        platform::flush_output(screen, results);
      } catch (const IoFailure&) {
      }
      break;
  }
  write_notice(notice_fd, failure, file);
  return failure.error_number;
}

int ending_status(const platform::Console& console, int status) {
  if (int signal_number = console.stop_signal(); signal_number != 0) {
    return platform::signal_exit_base + signal_number;
  }
  return status;
}

}  // namespace tarvo

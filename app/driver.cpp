// SPDX-License-Identifier: MIT
#include "app/driver.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/day.h"
#include "app/day_lines.h"
#include "app/entry.h"
#include "app/loop_calendar.h"
#include "app/planets.h"
#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/sun.h"
#include "platform/failure.h"
#include "platform/output.h"
#include "tarvo/version.h"

namespace tarvo {
namespace {

using platform::InputMode;
using platform::IoFailure;
using platform::Operation;

// Everything the run holds, for the whole run. The buffers make it large, so it
// is allocated once, before the title screen; nothing is allocated per day.
struct Run {
  LoopDate start;  // as typed: the day may lie beyond its month's end
  astro::PlanetIndex planet = 0;
  std::string_view planet_name;
  Computation computation;
  int notice_fd = 2;
  platform::Screen screen;
  platform::ResultsFile results;
  const char* results_path = nullptr;
};

// A date as the day lines print it: day, month, year.
std::string date_text(const LoopDate& date) {
  return std::to_string(date.day) + "." + std::to_string(date.month) + "." +
         std::to_string(date.year);
}

void write(Run& run, std::string_view text) {
  platform::write_screen(run.screen, run.results, text);
}

// One screen line: `leading` blanks, the text, `trailing` blanks and a line end.
void write_padded(Run& run, int leading, std::string_view text, int trailing) {
  constexpr std::string_view blanks = "                                        ";
  write(run, blanks.substr(0, static_cast<std::size_t>(leading)));
  write(run, text);
  write(run, blanks.substr(0, static_cast<std::size_t>(trailing)));
  write(run, "\n");
}

void show_title(Run& run) {
  platform::clear_screen(run.screen, run.results);
  write_padded(run, 14, "ACEST PROGRAM CALCULEAZA EFEMERIDA, UNGHIUL DE FAZA,", 5);
  write_padded(run, 7, "MAGNITUDINEA APARENTA SI DISTANTA GEOCENTRICA A PLANETELOR LA 0h TU", 0);
  write(run, "\n");
  write_padded(run, 13, "tarvo " TARVO_VERSION " - efemeride planetare dupa o teorie clasica", 0);
  write(run, "\n\n");
  write_padded(run, 35, "Apasati :", 0);
  write_padded(run, 26, "<Enter> pentru continuare", 0);
  write_padded(run, 30, "<Esc> pentru iesire", 0);
}

// Shows a prompt and reads one entry into a 16-bit field. The dialogue itself
// checks no range; but a month or a planet outside its range would leave the day
// loop without a month length or a planet, so those are asked again after a
// notice naming the valid range.
struct Prompt {
  int leading_blanks;
  std::string_view text;
  int lowest = std::numeric_limits<std::int16_t>::min();
  int highest = std::numeric_limits<std::int16_t>::max();
  std::string_view range_notice = {};
};

std::int16_t ask(Run& run, platform::Console& console, const Prompt& prompt) {
  // The prompt as the screen shows it: a console that edits the entry itself
  // places it behind the prompt and draws the prompt again after a stop.
  std::string shown(static_cast<std::size_t>(prompt.leading_blanks), ' ');
  shown.append(prompt.text).append(" ");
  for (;;) {
    write(run, shown);
    platform::flush_output(run.screen, run.results);
    console.prompt_shown(shown);
    std::optional<std::int16_t> entry = read_entry(console);
    if (!entry) throw IoFailure{Operation::read_entry, platform::bad_entry_status};
    if (*entry >= prompt.lowest && *entry <= prompt.highest) return *entry;
    write_padded(run, prompt.leading_blanks, prompt.range_notice, 0);
  }
}

void run_dialogue(Run& run, platform::Console& console) {
  platform::clear_screen(run.screen, run.results);
  write(run, "\n");
  write_padded(run, 20, "CIND VA PLICTISITI APASATI O TASTA !", 10);
  write(run, "\n\n");
  write_padded(run, 30, "data de start :", 1);
  console.set_mode(InputMode::line);
  // A theory that covers fewer years than the calendar holds asks again for the
  // year of a date outside them, as for a month out of range.
  const TheoryRange range = range_of(run.computation.theory);
  const std::string range_notice = "data trebuie sa fie intre " + date_text(range.first) + " si " +
                                   date_text(range.last) + " (teoria precisa)";
  Prompt year{32, "ANUL ="};
  if (run.computation.theory == Theory::precise) {
    year = {32, "ANUL =", range.first.year, range.last.year, range_notice};
  }
  for (;;) {
    run.start.year = ask(run, console, year);
    run.start.month = ask(run, console, {32, "LUNA =", 1, 12, "LUNA trebuie sa fie intre 1 si 12"});
    run.start.day = ask(run, console, {32, "ZIUA ="});
    if (theory_covers_start({.start = run.start}, run.computation.theory)) break;
    write_padded(run, 32, range_notice, 0);
  }
  write(run, "\n");
  run.planet =
      ask(run, console,
          {10, "INDICE PLANETA (1=Mercur,2=Venus,3=Marte,..,7=Neptun) =", astro::first_planet,
           astro::last_planet, "INDICE PLANETA trebuie sa fie intre 1 si 7"});
  platform::clear_screen(run.screen, run.results);
  run.planet_name = planet_name_of(run.planet);
}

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

enum class LoopEnd { key_waiting, calendar_ended, theory_ended };

// Walks the calendar from the typed date, one line per day, until a key is
// waiting. The key is tested after every day's line, and only there: a key
// stops the run right after the line of the day being written.
LoopEnd run_day_loop(Run& run, platform::Console& console) {
  DayLines lines({.planet = run.planet, .start = run.start}, run.computation,
                 LineKind::result_lines);
  if (lines.write_while(run.screen, run.results, [&] { return !console.key_waiting(); })) {
    return LoopEnd::key_waiting;
  }
  return lines.end() == SequenceEnd::theory_ended ? LoopEnd::theory_ended : LoopEnd::calendar_ended;
}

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
  }
  append("operatie esuata");
}

}  // namespace

void write_theory_end_notice(int notice_fd, Theory theory) {
  const std::string notice = "tarvo: teoria precisa se opreste la " +
                             date_text(range_of(theory).last) + ", ultima zi pe care o acopera\n";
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

namespace {

// Closing: the key that stopped the run is read and dropped, the file is closed,
// and the closing message says where the results are. A run stopped by a signal
// gets no message: the signal is the way it ends.
void close_run(Run& run, platform::Console& console, LoopEnd end) {
  if (end == LoopEnd::key_waiting && console.stop_signal() == 0) {
    platform::flush_output(run.screen, run.results);
    (void)platform::read_key(console);
  }
  platform::close_results_file(run.screen, run.results);
  if (console.stop_signal() != 0) return;
  write(run, "\n");
  write(run, "REZULTATELE IN FISIERUL \"");
  write(run, results_file_name);
  write(run, "\" \n");
  platform::flush_output(run.screen, run.results);
  if (end == LoopEnd::theory_ended) write_theory_end_notice(run.notice_fd, run.computation.theory);
}

void run_steps(Run& run, platform::Console& console) {
  // Start-up: the file comes before anything is shown.
  platform::create_results_file(run.results, run.results_path);

  show_title(run);
  console.set_mode(InputMode::key);
  platform::flush_output(run.screen, run.results);
  if (platform::read_key(console).kind == platform::KeyKind::escape) {
    platform::close_results_file(run.screen, run.results);
    return;
  }

  run_dialogue(run, console);

  console.set_mode(InputMode::run);
  LoopEnd end = run_day_loop(run, console);

  close_run(run, console, end);
}

}  // namespace

int run_ephemeris(platform::Console& console, int screen_fd, int notice_fd,
                  const char* results_path, const Computation& computation) {
  auto run = std::make_unique<Run>();
  run->results_path = results_path;
  run->computation = computation;
  run->notice_fd = notice_fd;
  platform::open_screen(run->screen, screen_fd);
  int status = 0;
  try {
    run_steps(*run, console);
  } catch (const IoFailure& failure) {
    // A stop signal that came first explains the failure that followed it (a
    // hung-up terminal cannot be written to): the signal is what ends the run.
    if (console.stop_signal() == 0) {
      status = end_with_failure(run->screen, run->results, notice_fd, failure, results_file_name);
    }
  }
  // A failed run lets go of its file, and of the lock on it, before it ends.
  platform::release_results_file(run->results);
  return ending_status(console, status);
}

}  // namespace tarvo

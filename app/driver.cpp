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
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "app/day.h"
#include "app/day_lines.h"
#include "app/entry.h"
#include "app/loop_calendar.h"
#include "app/notices.h"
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
  std::optional<astro::Site> site;
  int notice_fd = 2;
  platform::Screen screen;
  platform::ResultsFile results;
  const char* results_path = nullptr;
};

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
  write_padded(run, 13,
               std::string("tarvo " TARVO_VERSION " - efemeride planetare dupa ") +
                   std::string(run.computation.theory->title_words()),
               0);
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
  // The classical theory's range is every year the field holds, so its
  // notice is never shown.
  const Theory& theory = *run.computation.theory;
  const TheoryRange range = theory.range();
  const std::string range_notice = "data trebuie sa fie intre " + date_text(range.first) + " si " +
                                   date_text(range.last) + " (" +
                                   std::string(theory.notice_name()) + ")";
  const Prompt year{32, "ANUL =", range.first.year, range.last.year, range_notice};
  for (;;) {
    run.start.year = ask(run, console, year);
    run.start.month = ask(run, console, {32, "LUNA =", 1, 12, "LUNA trebuie sa fie intre 1 si 12"});
    run.start.day = ask(run, console, {32, "ZIUA ="});
    if (theory_covers_start({.start = run.start}, theory)) break;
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

enum class LoopEnd { key_waiting, calendar_ended, theory_ended };

// Walks the calendar from the typed date, one line per day, until a key is
// waiting. The key is tested after every day's line, and only there: a key
// stops the run right after the line of the day being written.
LoopEnd run_day_loop(Run& run, platform::Console& console) {
  LineFormat format(LineKind::result_lines);
  format.events = run.site.has_value();
  DayLines lines(
      {.planet = run.planet, .start = run.start, .site = run.site, .events = format.events},
      run.computation, format);
  if (lines.write_while(run.screen, run.results, [&] { return !console.key_waiting(); })) {
    return LoopEnd::key_waiting;
  }
  return lines.end() == SequenceEnd::theory_ended ? LoopEnd::theory_ended : LoopEnd::calendar_ended;
}

}  // namespace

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
  if (end == LoopEnd::theory_ended) write_theory_end_notice(run.notice_fd, *run.computation.theory);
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
                  const char* results_path, const Computation& computation,
                  const std::optional<astro::Site>& site) {
  // Without throwing: where memory is this short, there may be none left for
  // an exception either.
  std::unique_ptr<Run> run(new (std::nothrow) Run);
  if (!run) {
    write_notice(notice_fd, {Operation::allocate_memory, ENOMEM}, results_file_name);
    return ENOMEM;
  }
  run->results_path = results_path;
  run->computation = computation;
  run->site = site;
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
  } catch (const std::bad_alloc&) {
    status = end_with_failure(run->screen, run->results, notice_fd,
                              {Operation::allocate_memory, ENOMEM}, results_file_name);
  }
  // A failed run lets go of its file, and of the lock on it, before it ends.
  platform::release_results_file(run->results);
  return ending_status(console, status);
}

}  // namespace tarvo

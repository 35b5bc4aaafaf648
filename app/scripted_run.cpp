#include "app/scripted_run.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "app/csv_row.h"
#include "app/day.h"
#include "app/driver.h"
#include "app/loop_calendar.h"
#include "app/planets.h"
#include "app/progress.h"
#include "app/result_line.h"
#include "platform/failure.h"
#include "platform/output.h"

namespace tarvo {
namespace {

using platform::InputMode;
using platform::IoFailure;

// Allocated once, as the day loop's state is: the buffers make it large.
struct Scripted : DayState {
  platform::Screen screen;
  platform::ResultsFile results;
  Progress progress;
  CsvRowFilter csv_rows;
};

// The day's CSV row takes the place of its screen line (a day without a row has
// none); the file gets the very file line the screen line comes with.
void write_csv_day(Scripted& run) {
  static_assert(max_csv_row <= max_result_line);
  platform::LineRoom room = platform::reserve_line(run.screen, run.results, max_result_line);
  ResultLineSizes sizes = format_result_lines(run.place, run.planet_name, run.day, run.month,
                                              run.year, room.screen, room.file);
  std::size_t row = run.csv_rows.keeps(run.julian_day) ? format_csv_row(run, room.screen) : 0;
  platform::commit_line(run.screen, run.results, row, sizes.file);
}

enum class WalkEnd { all_written, key_waiting };

// How many lines the run writes unless a key stops it first.
std::int64_t lines_asked(const ScriptedRun& request) {
  const std::int64_t first = loop_day_number(request.start);
  const std::int64_t last = loop_day_number(request.until.value_or(last_loop_date));
  return std::min(request.lines.value_or(std::numeric_limits<std::int64_t>::max()),
                  (last - first) / request.step + 1);
}

// Whether the run must stop after the line just written: a key, or a stop
// signal when standard input is not the keyboard.
bool stop_asked(platform::Console& console, bool keyboard) {
  return keyboard ? console.key_waiting() : console.stop_signal() != 0;
}

// walk() for consecutive days without CSV: the days are computed ahead as the
// day loop computes them (in vector lanes where the CPU has them) and written
// one by one, with the same tests after each line; days computed ahead of a
// stop are dropped. CSV rows keep compute_day: they show every double in full,
// and the lanes' doubles may differ from it in their last bits.
WalkEnd walk_days_ahead(Scripted& run, platform::Console& console, const ScriptedRun& request) {
  const std::int64_t lines = lines_asked(request);
  const bool keyboard = request.reads_keyboard();
  const DayPath path = day_loop_path();
  run.year = request.start.year;
  run.month = request.start.month;
  run.day = request.start.day;
  DaysAhead ahead;
  for (std::int64_t done = 0;;) {
    compute_days_ahead(run, path, ahead);
    for (int i = 0; i < ahead.count; ++i) {
      const LoopDate& date = ahead.dates[static_cast<std::size_t>(i)];
      write_result_line(ahead.places[static_cast<std::size_t>(i)], run.planet_name, date.day,
                        date.month, date.year, run.screen, run.results);
      if (++done == lines) return WalkEnd::all_written;
      if (stop_asked(console, keyboard)) return WalkEnd::key_waiting;
      note_progress(run.progress, done);
    }
    // The lines asked for end at the calendar's end at the latest, so there
    // is a next day.
    LoopDate next = ahead.dates[static_cast<std::size_t>(ahead.count - 1)];
    (void)step_date(next);
    run.year = next.year;
    run.month = next.month;
    run.day = next.day;
  }
}

// The lines from the start date, `step` days of the loop's calendar apart, up
// to the last date asked for or the calendar's end. A key (or a stop signal)
// is tested after every line but the last, as the day loop tests it.
WalkEnd walk(Scripted& run, platform::Console& console, const ScriptedRun& request) {
  if (!request.csv && request.step == 1) return walk_days_ahead(run, console, request);
  const std::int64_t lines = lines_asked(request);
  const bool keyboard = request.reads_keyboard();
  std::int64_t day_number = loop_day_number(request.start);
  for (std::int64_t done = 1;; ++done) {
    LoopDate date = loop_date_of(day_number);
    run.year = date.year;
    run.month = date.month;
    run.day = date.day;
    compute_day(run);
    if (request.csv) {
      write_csv_day(run);
    } else {
      write_result_line(run.place, run.planet_name, run.day, run.month, run.year, run.screen,
                        run.results);
    }
    if (done == lines) return WalkEnd::all_written;
    day_number += request.step;
    if (stop_asked(console, keyboard)) return WalkEnd::key_waiting;
    note_progress(run.progress, done);
  }
}

void run_steps(Scripted& run, platform::Console& console, const ScriptedRun& request,
               int notice_fd) {
  platform::create_results_file(run.results, request.results_path.c_str());
  console.set_mode(InputMode::run);
  // A run until a key has no end to measure progress against.
  start_progress(run.progress, notice_fd, run.screen.is_terminal,
                 request.reads_keyboard() ? 0 : lines_asked(request));
  if (request.csv) platform::write_screen(run.screen, run.results, csv_header);

  WalkEnd end = walk(run, console, request);

  // The key that stopped the run is read and dropped, as the day loop's is.
  if (end == WalkEnd::key_waiting && request.reads_keyboard() && console.stop_signal() == 0) {
    platform::flush_output(run.screen, run.results);
    (void)platform::read_key(console);
  }
  platform::close_results_file(run.screen, run.results);
  end_progress(run.progress);
}

}  // namespace

int run_scripted(platform::Console& console, const ScriptedRun& request, int screen_fd,
                 int notice_fd) {
  auto run = std::make_unique<Scripted>();
  run->planet = request.planet;
  run->planet_name = planet_name_of(request.planet);
  platform::open_screen(run->screen, screen_fd);
  int status = 0;
  try {
    run_steps(*run, console, request, notice_fd);
  } catch (const IoFailure& failure) {
    end_progress(run->progress);
    if (console.stop_signal() == 0) {
      status =
          end_with_failure(run->screen, run->results, notice_fd, failure, request.results_path);
    }
  }
  platform::release_results_file(run->results);
  return ending_status(console, status);
}

}  // namespace tarvo

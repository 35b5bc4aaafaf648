// SPDX-License-Identifier: MIT
#include "app/scripted_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "app/csv_row.h"
#include "app/day.h"
#include "app/day_lines.h"
#include "app/loop_calendar.h"
#include "app/notices.h"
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
struct Scripted {
  platform::Screen screen;
  platform::ResultsFile results;
  Progress progress;
};

enum class WalkEnd { all_written, key_waiting, theory_ended };

// How many lines the run asks for, up to `last` at the latest.
std::int64_t lines_up_to(const ScriptedRun& request, const LoopDate& last) {
  const std::int64_t first =
      loop_day_number(request.start) * seconds_per_day + request.start_second;
  const std::int64_t until =
      request.until ? loop_day_number(*request.until) * seconds_per_day + request.until_second
                    : std::numeric_limits<std::int64_t>::max();
  const std::int64_t end = loop_day_number(last) * seconds_per_day + (seconds_per_day - 1);
  return std::min(
      request.lines.value_or(std::numeric_limits<std::int64_t>::max()),
      (std::min(until, end) - first) / step_in_seconds(request.step, request.step_seconds) + 1);
}

// How the run's lines show its instants: with the time when one was asked
// for, to the second when the instants do not all fall on whole minutes.
LineFormat line_format(const ScriptedRun& request) {
  TimeShown time = TimeShown::none;
  if (request.timed) {
    time = request.start_second % 60 == 0 && request.step_seconds % 60 == 0 ? TimeShown::minutes
                                                                            : TimeShown::seconds;
  }
  LineFormat format(request.csv ? LineKind::csv_rows : LineKind::result_lines, time);
  format.places = !request.rise_set;
  format.site = request.site.has_value() && format.places;
  format.events = request.rise_set;
  format.local_time = request.local_time;
  return format;
}

// How many lines the run asks for, the calendar's end at the latest.
std::int64_t lines_asked(const ScriptedRun& request) {
  return lines_up_to(request, last_loop_date);
}

// Whether the run must stop after the line just written: a key, or a stop
// signal when standard input is not the keyboard.
bool stop_asked(platform::Console& console, bool keyboard) {
  return keyboard ? console.key_waiting() : console.stop_signal() != 0;
}

// The lines from the start date, `step` days of the loop's calendar apart, up
// to the last date asked for or the calendar's end. A key (or a stop signal)
// is tested after every line but the last, as the day loop tests it.
WalkEnd walk(Scripted& run, platform::Console& console, const ScriptedRun& request, DayLines& days,
             std::int64_t lines) {
  const bool keyboard = request.reads_keyboard();
  std::int64_t done = 0;
  bool key = false;
  days.write_while(run.screen, run.results, [&] {
    if (++done == lines) return false;
    if (stop_asked(console, keyboard)) {
      key = true;
      return false;
    }
    note_progress(run.progress, done);
    return true;
  });
  if (key) return WalkEnd::key_waiting;
  return days.end() == SequenceEnd::theory_ended ? WalkEnd::theory_ended : WalkEnd::all_written;
}

void run_steps(Scripted& run, platform::Console& console, const ScriptedRun& request,
               Computation computation, int notice_fd) {
  // CSV rows show every double in full, so they take the doubles, the
  // reference: the lanes' doubles may differ from it in their last bits.
  if (request.csv) computation.path = DayPath::doubles;
  const std::int64_t lines = lines_asked(request);
  const LineFormat format = line_format(request);
  // The days' blocks and threads come first: a run that cannot have the
  // memory it needs ends before it empties the file an earlier run left.
  DayLines days({.planet = request.planet,
                 .start = request.start,
                 .step = request.step,
                 .days = lines,
                 .last = request.until.value_or(last_loop_date),
                 .start_second = request.start_second,
                 .step_seconds = request.step_seconds,
                 .last_second = request.until ? request.until_second : seconds_per_day - 1,
                 .site = request.site,
                 .places = !request.rise_set,
                 .events = request.rise_set},
                computation, format);
  // Without -o the file lines are dropped: a run asked for on the command line
  // writes where it is told, and leaves a tarvo.dat from an earlier run alone.
  if (!request.results_path.empty()) {
    platform::create_results_file(run.results, request.results_path.c_str());
  }
  console.set_mode(InputMode::run);
  // A run until a key has no end to measure progress against.
  start_progress(
      run.progress, notice_fd, run.screen.is_terminal,
      request.reads_keyboard() ? 0 : lines_up_to(request, computation.theory->range().last));
  if (request.csv) platform::write_screen(run.screen, run.results, csv_header_of(format));

  WalkEnd end = walk(run, console, request, days, lines);

  // The key that stopped the run is read and dropped, as the day loop's is.
  if (end == WalkEnd::key_waiting && request.reads_keyboard() && console.stop_signal() == 0) {
    platform::flush_output(run.screen, run.results);
    (void)platform::read_key(console);
  }
  platform::close_results_file(run.screen, run.results);
  end_progress(run.progress);
  if (end == WalkEnd::theory_ended) write_theory_end_notice(notice_fd, *computation.theory);
}

// The lines of results file and screen would tear into each other in one file,
// and the run would empty what the redirection put there before.
bool refuse_screen_as_results(const ScriptedRun& request, int screen_fd, int notice_fd) {
  if (request.results_path.empty() ||
      !platform::is_same_file(request.results_path.c_str(), screen_fd)) {
    return false;
  }
  std::string line = "tarvo: -o '" + request.results_path +
                     "' este chiar iesirea standard; ce contine deja s-ar pierde\n";
  std::size_t written = 0;
  (void)platform::write_fully(notice_fd, line.data(), line.size(), &written);
  return true;
}

bool is_broken_pipe(const IoFailure& failure) {
  return failure.operation == platform::Operation::write_screen && failure.error_number == EPIPE;
}

}  // namespace

int run_scripted(platform::Console& console, const ScriptedRun& request,
                 const Computation& computation, int screen_fd, int notice_fd) {
  if (refuse_screen_as_results(request, screen_fd, notice_fd)) return usage_status;
  // Without throwing: where memory is this short, there may be none left for
  // an exception either.
  std::unique_ptr<Scripted> run(new (std::nothrow) Scripted);
  if (!run) {
    write_notice(notice_fd, {platform::Operation::allocate_memory, ENOMEM}, request.results_path);
    return ENOMEM;
  }
  platform::open_screen(run->screen, screen_fd);
  int status = 0;
  try {
    run_steps(*run, console, request, computation, notice_fd);
  } catch (const IoFailure& failure) {
    end_progress(run->progress);
    // A stop signal that came first explains the failure. A closed pipe ends
    // the run quietly, as it ends the other tools of a pipeline (`| head`): the
    // file already holds the days that reached the screen.
    if (console.stop_signal() == 0 &&
        !(is_broken_pipe(failure) && console.end_by_signal(SIGPIPE))) {
      status =
          end_with_failure(run->screen, run->results, notice_fd, failure, request.results_path);
    }
  } catch (const std::bad_alloc&) {
    end_progress(run->progress);
    status = end_with_failure(run->screen, run->results, notice_fd,
                              {platform::Operation::allocate_memory, ENOMEM}, request.results_path);
  }
  platform::release_results_file(run->results);
  return ending_status(console, status);
}

}  // namespace tarvo

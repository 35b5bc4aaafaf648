// SPDX-License-Identifier: MIT
// The lines of a run on one thread and on several: byte for byte the same, on
// every path this build and this CPU have, for CSV rows, steps of more than a
// day, the calendar's end and a stop in the middle of a block.
#include "app/day_lines.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "astro/lanes.h"
#include "platform/failure.h"
#include "tests/app/run_harness.h"
#include "tests/common/case_names.h"
#include "tests/common/lines.h"

namespace tarvo::testing {
namespace {

int memory_file(const char* name) {
  int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  return fd;
}

std::string contents(int fd) {
  std::string text;
  char chunk[1 << 16];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  return text;
}

struct Written {
  std::string screen;
  std::string file;
  std::int64_t lines = 0;
  SequenceEnd end = SequenceEnd::none;
  // What the buffers held at the stop: equal only where they were written out
  // at the same lines.
  std::size_t screen_pending = 0;
  std::size_t file_pending = 0;
};

// How the caller takes the lines: one call a line, or a run of them.
enum class Taking { line_by_line, in_runs };

// The lines of `span` on `jobs` threads, at most `stop_after` of them, into
// buffers over memory files as the program's are over its screen and file.
Written write_lines(const DaySpan& span, Computation computation, const LineFormat& kind, int jobs,
                    std::int64_t stop_after, Taking taking = Taking::line_by_line,
                    std::size_t screen_piece = platform::output_buffer_size) {
  computation.jobs = jobs;
  struct Buffers {
    platform::Screen screen;
    platform::ResultsFile results;
  };
  auto out = std::make_unique<Buffers>();
  out->screen.fd = memory_file("screen");
  out->screen.flush_at = screen_piece;
  out->results.fd = memory_file("file");
  Written written;
  {
    DayLines lines(span, computation, kind);
    if (taking == Taking::line_by_line) {
      while (written.lines < stop_after && lines.write_next(out->screen, out->results)) {
        ++written.lines;
      }
      if (written.lines < stop_after) written.end = lines.end();
    } else if (stop_after > 0 && !lines.write_while(out->screen, out->results,
                                                    [&] { return ++written.lines < stop_after; })) {
      written.end = lines.end();
    }
  }
  written.screen_pending = out->screen.buffer.size;
  written.file_pending = out->results.buffer.size;
  platform::flush_output(out->screen, out->results);
  written.screen = contents(out->screen.fd);
  written.file = contents(out->results.fd);
  ::close(out->screen.fd);
  ::close(out->results.fd);
  return written;
}

struct LinesCase {
  std::string name;
  DaySpan span;
  LineFormat kind;
  std::int64_t stop_after;      // lines taken before the caller stops
  std::int64_t expected_lines;  // lines written
  SequenceEnd expected_end;     // none when the caller stopped first
  const Theory* theory = &classic_theory();
};

constexpr std::int64_t endless = INT64_MAX;

// The lines from `start` to the calendar's end, `step` days apart.
std::int64_t days_to_the_end(const LoopDate& start, std::int64_t step) {
  return (loop_day_number(last_loop_date) - loop_day_number(start)) / step + 1;
}

// The lines from `start` to `last`, `step` days apart.
std::int64_t days_to(const LoopDate& start, const LoopDate& last, std::int64_t step) {
  return (loop_day_number(last) - loop_day_number(start)) / step + 1;
}

// Rows seen from a site: the places with what the site sees, or the days'
// risings, transits and settings alone.
LineFormat from_site(LineKind kind, bool events) {
  LineFormat format(kind);
  format.places = !events;
  format.site = !events;
  format.events = events;
  return format;
}

Computation on_threads(int jobs) {
  Computation computation;
  computation.jobs = jobs;
  return computation;
}

const LinesCase lines_cases[] = {
    {"ConsecutiveDays",
     {.planet = 3, .start = {2000, 1, 1}, .days = 20000},
     LineKind::result_lines,
     endless,
     20000,
     SequenceEnd::days_done},
    {"CsvRows",
     {.planet = 1, .start = {1582, 9, 1}, .days = 5000},
     LineKind::csv_rows,
     endless,
     5000,
     SequenceEnd::days_done},
    {"StepOfAWeek",
     {.planet = 5, .start = {1899, 12, 30}, .step = 7, .days = 3001},
     LineKind::result_lines,
     endless,
     3001,
     SequenceEnd::days_done},
    {"TypedDayBeyondItsMonth",
     {.planet = 2, .start = {1994, 4, 45}, .days = 4000},
     LineKind::result_lines,
     endless,
     4000,
     SequenceEnd::days_done},
    {"CalendarsEnd",
     {.planet = 7, .start = {32760, 1, 1}},
     LineKind::result_lines,
     endless,
     days_to_the_end({32760, 1, 1}, 1),
     SequenceEnd::calendar_ended},
    {"CalendarsEndAtAStep",
     {.planet = 4, .start = {32700, 1, 1}, .step = 3},
     LineKind::csv_rows,
     endless,
     days_to_the_end({32700, 1, 1}, 3),
     SequenceEnd::calendar_ended},
    // Instants apart by less than a day, cut into blocks as one thread walks them.
    {"InstantsTenMinutesApart",
     {.planet = 3,
      .start = {2025, 3, 1},
      .step = 0,
      .days = 30000,
      .start_second = 77400,
      .step_seconds = 600},
     LineKind::csv_rows,
     endless,
     30000,
     SequenceEnd::days_done},
    {"InstantsUpToALastInstant",
     {.planet = 2,
      .start = {1582, 10, 1},
      .step = 0,
      .last = {1600, 1, 1},
      .start_second = 3600,
      .step_seconds = 46800,
      .last_second = 43200},
     LineKind::result_lines,
     endless,
     ((loop_day_number({1600, 1, 1}) - loop_day_number({1582, 10, 1})) * 86400 + 43200 - 3600) /
             46800 +
         1,
     SequenceEnd::calendar_ended},
    {"InstantsFromATypedDayBeyondItsMonth",
     {.planet = 4, .start = {1994, 4, 45}, .step = 1, .days = 9000, .step_seconds = 21600},
     LineKind::result_lines,
     endless,
     9000,
     SequenceEnd::days_done},
    {"InstantsSeenFromASite",
     {.planet = 5,
      .start = {2025, 1, 1},
      .step = 0,
      .days = 6000,
      .step_seconds = 3600,
      .site = astro::Site{44.43, 26.10, 80}},
     from_site(LineKind::csv_rows, false),
     endless,
     6000,
     SequenceEnd::days_done},
    {"RisingsAndSettingsNearThePole",
     {.planet = 1,
      .start = {2024, 1, 1},
      .days = 3000,
      .site = astro::Site{78.2, 15.6, 0},
      .places = false,
      .events = true},
     from_site(LineKind::result_lines, true),
     endless,
     3000,
     SequenceEnd::days_done},
    {"RisingsAndSettingsAsCsv",
     {.planet = 2,
      .start = {1582, 9, 1},
      .days = 4000,
      .site = astro::Site{-33.9, 18.4, 0},
      .places = false,
      .events = true},
     from_site(LineKind::csv_rows, true),
     endless,
     4000,
     SequenceEnd::days_done},
    {"SunsTwilightsNearThePole",
     {.planet = sun_body,
      .start = {2024, 1, 1},
      .days = 2100,
      .site = astro::Site{69.65, 18.96, 0},
      .places = false,
      .events = true},
     from_site(LineKind::result_lines, true),
     endless,
     2100,
     SequenceEnd::days_done,
     &precise_theory()},
    {"MoonFromASite",
     {.planet = moon_body,
      .start = {2024, 1, 1},
      .days = 2100,
      .site = astro::Site{-33.9, 18.4, 0}},
     from_site(LineKind::csv_rows, false),
     endless,
     2100,
     SequenceEnd::days_done,
     &precise_theory()},
    {"StopInTheMiddleOfABlock",
     {.planet = 6, .start = {2024, 2, 29}},
     LineKind::result_lines,
     1234,
     1234,
     SequenceEnd::none},
    {"StopAfterManyBlocks",
     {.planet = 3, .start = {-4712, 1, 1}},
     LineKind::result_lines,
     50001,
     50001,
     SequenceEnd::none},
};

class LinesOnThreads : public ::testing::TestWithParam<std::tuple<LinesCase, DayPath>> {};

TEST_P(LinesOnThreads, AreTheLinesOfOneThread) {
  const auto& [c, path] = GetParam();
  if (path == DayPath::lanes && !astro::lanes_available()) {
    GTEST_SKIP() << "this CPU has no AVX2 with FMA";
  }
  const Computation computation{.theory = c.theory, .path = path};
  const Written one = write_lines(c.span, computation, c.kind, 1, c.stop_after);
  EXPECT_EQ(one.lines, c.expected_lines);
  EXPECT_EQ(one.end, c.expected_end);
  for (int jobs : {1, 2, 8}) {
    for (Taking taking : {Taking::line_by_line, Taking::in_runs}) {
      // The whole buffer, and small pieces as a slow terminal gets them.
      for (std::size_t piece : {platform::output_buffer_size, std::size_t{4096}}) {
        const Written many =
            write_lines(c.span, computation, c.kind, jobs, c.stop_after, taking, piece);
        const Written reference = piece == platform::output_buffer_size
                                      ? one
                                      : write_lines(c.span, computation, c.kind, 1, c.stop_after,
                                                    Taking::line_by_line, piece);
        const std::string how = std::to_string(jobs) + " jobs, " +
                                (taking == Taking::in_runs ? "in runs" : "line by line") +
                                ", pieces of " + std::to_string(piece);
        EXPECT_EQ(many.lines, reference.lines) << how;
        EXPECT_EQ(many.end, reference.end) << how;
        EXPECT_TRUE(many.screen == reference.screen) << how << ": the screens differ";
        EXPECT_TRUE(many.file == reference.file) << how << ": the files differ";
        EXPECT_EQ(many.screen_pending, reference.screen_pending) << how;
        EXPECT_EQ(many.file_pending, reference.file_pending) << how;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinesOnThreads,
                         ::testing::Combine(::testing::ValuesIn(lines_cases),
                                            ::testing::Values(DayPath::doubles, DayPath::lanes)),
                         [](const ::testing::TestParamInfo<std::tuple<LinesCase, DayPath>>& param) {
                           return std::get<0>(param.param).name +
                                  (std::get<1>(param.param) == DayPath::lanes ? "_lanes"
                                                                              : "_doubles");
                         });

// The whole interactive program, stopped by a key in the middle of a block:
// the same screen and file on one thread and on several, and the key read.
TEST(LinesOnThreads, AKeyStopsTheProgramAtTheSameLine) {
  for (long key_after : {1L, 479L, 480L, 481L, 7777L}) {
    std::vector<RunOutcome> outcomes;
    for (int jobs : {1, 2, 8}) {
      ScriptedConsole console("\n2000\n1\n1\n3\n", key_after);
      outcomes.push_back(run_program(console, on_threads(jobs)));
      EXPECT_EQ(console.unread(), 0u) << "the stop key was left unread";
    }
    for (const RunOutcome& outcome : outcomes) {
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(split_lines(outcome.file).size(), static_cast<std::size_t>(key_after));
      EXPECT_TRUE(outcome.screen == outcomes[0].screen) << key_after;
      EXPECT_TRUE(outcome.file == outcomes[0].file) << key_after;
    }
  }
}

// Blocks of the precise theory up to its last day, consecutive and at a step:
// the same lines and the same end on any number of threads.
TEST(LinesOnThreads, EndAtThePreciseTheorysLastDay) {
  Computation precise;
  precise.theory = &precise_theory();
  for (std::int64_t step : {1, 3}) {
    const DaySpan span{.planet = 4, .start = {2998, 10, 1}, .step = step};
    const Written one = write_lines(span, precise, LineKind::result_lines, 1, endless);
    EXPECT_EQ(one.end, SequenceEnd::theory_ended);
    EXPECT_EQ(one.lines, days_to({2998, 10, 1}, {2999, 12, 31}, step));
    for (int jobs : {2, 8}) {
      const Written many = write_lines(span, precise, LineKind::result_lines, jobs, endless);
      EXPECT_EQ(many.end, one.end) << jobs << " jobs";
      EXPECT_TRUE(many.screen == one.screen) << jobs << " jobs, step " << step;
      EXPECT_TRUE(many.file == one.file) << jobs << " jobs, step " << step;
    }
  }
}

struct Failed {
  std::string screen;
  std::string file;
  int error = 0;                    // what the run's failure says
  platform::Operation operation{};  // and where
};

// The file size limit of the process (RLIMIT_FSIZE), for as long as it
// lives, with SIGXFSZ ignored: a write that would pass it stores what fits
// below it, and the next one fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*old_handler_)(int) = nullptr;
};

constexpr rlim_t size_limit = 64 << 20;

// What a memory file holds from `start` on.
std::string contents_from(int fd, off_t start) {
  std::string text = contents(fd);
  return text.substr(static_cast<std::size_t>(start));
}

// The lines of 200,000 days from 2000 on `jobs` threads, taken in runs, into
// a screen and a file of which the one `failing` takes only `room` bytes more:
// it starts that far below the file size limit. So its write fails in the
// middle of a buffer, after part of it is stored.
Failed write_until_failure(int jobs, platform::Operation failing, std::size_t room) {
  struct Buffers {
    platform::Screen screen;
    platform::ResultsFile results;
  };
  auto out = std::make_unique<Buffers>();
  out->screen.fd = memory_file("screen");
  out->results.fd = memory_file("file");
  const int failing_fd =
      failing == platform::Operation::write_screen ? out->screen.fd : out->results.fd;
  const auto start = static_cast<off_t>(size_limit - room);
  ::lseek(failing_fd, start, SEEK_SET);
  // The file is cut back from where the run began: as if it had begun there.
  if (failing_fd == out->results.fd) out->results.stored = static_cast<std::size_t>(start);
  Failed failed;
  {
    FileSizeLimit limit(size_limit);
    try {
      DayLines lines({.planet = 3, .start = {2000, 1, 1}, .days = 200000}, on_threads(jobs),
                     LineKind::result_lines);
      (void)lines.write_while(out->screen, out->results, [] { return true; });
      platform::flush_output(out->screen, out->results);
    } catch (const platform::IoFailure& failure) {
      failed.error = failure.error_number;
      failed.operation = failure.operation;
    }
  }
  failed.screen = contents_from(out->screen.fd, failing_fd == out->screen.fd ? start : 0);
  failed.file = contents_from(out->results.fd, failing_fd == out->results.fd ? start : 0);
  ::close(out->screen.fd);
  ::close(out->results.fd);
  return failed;
}

// A screen or a file that stores part of a write in the middle of the run,
// then fails: the lines written from the workers' blocks fail where one
// thread's fail, with the same failure; the file keeps whole lines only, and
// when the screen failed, exactly those of the days whose screen lines were
// written whole.
TEST(LinesOnThreads, AWriteCutShortKeepsTheLinesOfOneThread) {
  for (platform::Operation failing :
       {platform::Operation::write_screen, platform::Operation::write_results_file}) {
    const std::string how = failing == platform::Operation::write_screen ? "screen" : "file";
    // Some buffers in; the second ends in the middle of a line of a block.
    for (std::size_t room : {std::size_t{3} << 20, (std::size_t{5} << 20) + 12345}) {
      const Failed one = write_until_failure(1, failing, room);
      ASSERT_EQ(one.operation, failing) << how;
      ASSERT_NE(one.error, 0) << how;
      for (int jobs : {1, 2, 8}) {
        const Failed many = jobs == 1 ? one : write_until_failure(jobs, failing, room);
        const std::string with = how + " fails, " + std::to_string(jobs) + " jobs";
        EXPECT_EQ(many.operation, one.operation) << with;
        EXPECT_EQ(many.error, one.error) << with;
        EXPECT_TRUE(many.screen == one.screen) << with << ": the screens differ";
        EXPECT_TRUE(many.file == one.file) << with << ": the files differ";
        const CutLines shown = cut_lines(many.screen, "\n");
        const CutLines stored = cut_lines(many.file, "\r\n");
        EXPECT_EQ(stored.rest, "") << with << ": the file holds whole lines only";
        EXPECT_GT(stored.whole.size(), 10000u) << with;
        if (failing == platform::Operation::write_screen) {
          EXPECT_NE(shown.rest, "") << with << ": the screen's write was not cut in a line";
          EXPECT_EQ(stored.whole.size(), shown.whole.size())
              << with << ": the file keeps exactly the days shown whole";
        }
      }
    }
  }
}

// A CSV row, what a site sees, the day's events and a precise day cost their
// workers several times what the writer spends on their lines, so they are
// not held to the classical lines' cap; a count asked for is taken for any.
TEST(WorkerCount, RowsThatCostTheWorkersMoreTakeAtLeastAsManyWorkers) {
  Computation precise;
  precise.theory = &precise_theory();
  LineFormat site;
  site.site = true;
  LineFormat events = site;
  events.events = true;
  const LineFormat csv(LineKind::csv_rows);
  const int lines = worker_count({}, LineFormat{});
  for (const LineFormat& format : {csv, site, events}) {
    EXPECT_GE(worker_count({}, format), lines);
    EXPECT_GE(worker_count(precise, format), lines);
    EXPECT_EQ(worker_count(on_threads(3), format), 3);
    EXPECT_EQ(worker_count(on_threads(1), format), 0);
  }
  EXPECT_GE(worker_count(precise, LineFormat{}), lines);
}

TEST(WorkerCount, JobsAskedForAreTakenAndOneMeansNoWorker) {
  EXPECT_EQ(worker_count(on_threads(1)), 0);
  EXPECT_EQ(worker_count(on_threads(2)), 2);
  EXPECT_EQ(worker_count(on_threads(64)), 64);
  const int by_default = worker_count({});
  EXPECT_TRUE(by_default == 0 || by_default >= 2) << by_default;
}

}  // namespace
}  // namespace tarvo::testing

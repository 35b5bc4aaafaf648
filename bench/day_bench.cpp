// SPDX-License-Identifier: MIT
// What one day of the ephemeris costs, piece by piece and whole.
//
//   BM_ComputeDay/<planet>       the day's astronomy alone in doubles, the reference:
//                                Julian Day, Sun, elements, apparent place, with the
//                                date stepped as the loop does
//   BM_ComputeDayInLanes/<planet> the same days from the program's day sequence on
//                                the AVX2 lanes, a dozen at a time (per day)
//   BM_FormatLines/<planet>      both lines of a day, over consecutive days of the planet
//   BM_KeyTest                   the loop's key test on a pipe with no key in it
//   BM_WholeDay/<planet>         compute (on the program's path), format into the
//                                buffers, flush them when full (screen to /dev/null,
//                                file in a temporary directory), and the key test:
//                                one day as the program runs it
//
// Every run walks the calendar from 2000 January 1, as a run of the program does,
// so the angles grow and the Kepler iteration varies as they do there.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/day.h"
#include "app/driver.h"
#include "app/planets.h"
#include "app/result_line.h"
#include "platform/failure.h"
#include "platform/output.h"
#include "platform/terminal.h"
#include "tests/common/reference_day.h"
#include "tests/common/temp_dir.h"

namespace {

// A day's screen line and file line into the two buffers, as the program's
// one-thread writer puts them there: straight into the buffers' ends.
void write_result_line(const astro::ApparentPlace& place, std::string_view planet_name,
                       const tarvo::LoopDate& date, platform::Screen& screen,
                       platform::ResultsFile& results) {
  platform::LineRoom room = platform::reserve_line(screen, results, tarvo::max_result_line);
  tarvo::ResultLineSizes sizes = tarvo::format_result_lines(
      place, planet_name, date.day, date.month, date.year, room.screen, room.file);
  platform::commit_line(screen, results, sizes.screen, sizes.file);
}

tarvo::testing::DayState first_day(astro::PlanetIndex planet) {
  tarvo::testing::DayState state;
  state.year = 2000;
  state.month = 1;
  state.day = 1;
  state.planet = planet;
  state.planet_name = tarvo::planet_name_of(planet);
  return state;
}

// The next date by the program's own rule; a long run that reaches the calendar's
// end starts again from 2000.
void step_date(tarvo::testing::DayState& state) {
  tarvo::LoopDate date{state.year, state.month, state.day};
  if (!tarvo::step_date(date)) date = {2000, 1, 1};
  state.year = date.year;
  state.month = date.month;
  state.day = date.day;
}

astro::PlanetIndex planet_of(const benchmark::State& state) {
  return static_cast<astro::PlanetIndex>(state.range(0));
}

void BM_ComputeDay(benchmark::State& state) {
  tarvo::testing::DayState day = first_day(planet_of(state));
  for (auto _ : state) {
    tarvo::testing::compute_day(day);
    benchmark::DoNotOptimize(day.place);
    step_date(day);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeDay)->DenseRange(1, 7);

// One day per iteration from the program's day sequence on `path`; a run that
// reaches the calendar's end starts again from 2000.
class DaySource {
 public:
  DaySource(astro::PlanetIndex planet, tarvo::DayPath path)
      : planet_(planet), path_(path), days_(span(), computation()) {}

  const tarvo::Day& next() {
    const tarvo::Day* day = days_.next();
    if (day == nullptr) {
      days_ = tarvo::DaySequence(span(), computation());
      day = days_.next();
    }
    return *day;
  }
  std::string_view planet_name() const { return tarvo::planet_name_of(planet_); }

 private:
  tarvo::DaySpan span() const { return {.planet = planet_, .start = {2000, 1, 1}}; }
  tarvo::Computation computation() const { return {.path = path_}; }

  astro::PlanetIndex planet_;
  tarvo::DayPath path_;
  tarvo::DaySequence days_;
};

void BM_ComputeDayInLanes(benchmark::State& state) {
  if (!astro::lanes_available()) {
    state.SkipWithError("this CPU has no AVX2 with FMA");
    return;
  }
  DaySource days(planet_of(state), tarvo::DayPath::lanes);
  for (auto _ : state) {
    benchmark::DoNotOptimize(days.next());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeDayInLanes)->DenseRange(1, 7);

// What the line writer reads of a day.
struct LineInputs {
  astro::ApparentPlace place;
  std::string_view planet_name;
  std::int16_t day;
  std::int16_t month;
  std::int16_t year;
};

void BM_FormatLines(benchmark::State& state) {
  // Consecutive days of one planet, as a run writes them, computed beforehand.
  constexpr int days = 4096;
  std::vector<LineInputs> inputs;
  tarvo::testing::DayState day = first_day(planet_of(state));
  for (int i = 0; i < days; ++i) {
    tarvo::testing::compute_day(day);
    inputs.push_back({day.place, day.planet_name, day.day, day.month, day.year});
    step_date(day);
  }

  std::array<char, tarvo::max_result_line> screen{};
  std::array<char, tarvo::max_result_line> file{};
  std::size_t next = 0;
  for (auto _ : state) {
    const LineInputs& in = inputs[next];
    next = next + 1 == inputs.size() ? 0 : next + 1;
    tarvo::ResultLineSizes sizes = tarvo::format_result_lines(
        in.place, in.planet_name, in.day, in.month, in.year, screen.data(), file.data());
    benchmark::DoNotOptimize(sizes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatLines)->DenseRange(1, 7);

// The keyboard as the day loop sees it on a pipe: the real Terminal, in its run
// mode, watching for SIGIO. Nothing is ever written to the pipe.
class QuietKeyboard {
 public:
  QuietKeyboard() {
    if (::pipe(fds_.data()) != 0) throw std::runtime_error("pipe failed");
    terminal_ = std::make_unique<platform::Terminal>(fds_[0]);
    terminal_->set_mode(platform::InputMode::run);
  }
  ~QuietKeyboard() {
    terminal_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  QuietKeyboard(const QuietKeyboard&) = delete;
  QuietKeyboard& operator=(const QuietKeyboard&) = delete;

  platform::Console& console() { return *terminal_; }

 private:
  std::array<int, 2> fds_{};
  std::unique_ptr<platform::Terminal> terminal_;
};

void BM_KeyTest(benchmark::State& state) {
  QuietKeyboard keyboard;
  platform::Console& console = keyboard.console();
  for (auto _ : state) {
    bool waiting = console.key_waiting();
    benchmark::DoNotOptimize(waiting);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyTest);

// The screen on /dev/null and tarvo.dat in a fresh temporary directory, removed
// at the end: what bench/throughput gives the program.
class Output {
 public:
  Output() {
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) throw std::runtime_error("cannot open /dev/null");
    platform::open_screen(run_->screen, null_fd);
    platform::create_results_file(run_->results, (directory_ / tarvo::results_file_name).c_str());
  }
  ~Output() {
    try {
      platform::close_results_file(run_->screen, run_->results);
    } catch (const platform::IoFailure&) {
    }
    ::close(run_->screen.fd);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  platform::Screen& screen() { return run_->screen; }
  platform::ResultsFile& results() { return run_->results; }

 private:
  struct Buffers {
    platform::Screen screen;
    platform::ResultsFile results;
  };
  tarvo::testing::TempDir directory_;
  std::unique_ptr<Buffers> run_ = std::make_unique<Buffers>();
};

void BM_WholeDay(benchmark::State& state) {
  QuietKeyboard keyboard;
  platform::Console& console = keyboard.console();
  Output output;
  DaySource days(planet_of(state), tarvo::best_day_path());
  for (auto _ : state) {
    const tarvo::Day& day = days.next();
    write_result_line(day.place, days.planet_name(), day.date, output.screen(), output.results());
    if (console.key_waiting()) state.SkipWithError("a key was found waiting");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WholeDay)->DenseRange(1, 7);

}  // namespace

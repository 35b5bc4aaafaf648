// SPDX-License-Identifier: MIT
#include "app/day_lines.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "app/csv_row.h"
#include "app/planets.h"
#include "app/result_line.h"

namespace tarvo {

namespace {

// Room a block keeps per line (row_format.h); the line writers also ask for
// max_result_line of room at the end, which the last line gets from the slack.
std::size_t block_bytes(std::size_t per_line, std::int64_t block_days) {
  return static_cast<std::size_t>(block_days) * per_line + max_result_line;
}

// Where line `line` of a block starts, from the ends of the lines before it.
std::size_t line_start(const std::vector<std::uint32_t>& ends, std::size_t line) {
  return line == 0 ? 0 : ends[line - 1];
}

int cores_available() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::max(1, CPU_COUNT(&cpus));
}

}  // namespace

int worker_count(const Computation& computation) {
  if (computation.jobs > 0) return computation.jobs == 1 ? 0 : computation.jobs;
  const int cap = computation.theory->worker_cap();
  const int cores = std::min(cores_available(), cap);
  return cores > 1 ? cores : 0;
}

// A block of days and their lines. Its state tells who may touch it: 2k while
// it waits for a worker to fill it as block k, 2k + 1 once block k is in it
// for the writer, and `stopped` when the workers are to give up.
struct DayLines::Block {
  // The buffers are written through here once, so that a run's memory is the
  // same from its first block to its last.
  Block(const LineFormat& format, std::int64_t days)
      : screen(block_bytes(screen_room_per_row(format), days)),
        file(block_bytes(file_room_per_row(format), days)),
        screen_ends(static_cast<std::size_t>(days)),
        file_ends(static_cast<std::size_t>(days)),
        julian_days(static_cast<std::size_t>(days)) {}

  static constexpr std::int64_t stopped = -1;
  std::atomic<std::int64_t> state{0};
  int count = 0;                        // days in it
  bool last = false;                    // no block follows
  SequenceEnd end = SequenceEnd::none;  // for the last block: why the days end there
  std::vector<char> screen;
  std::vector<char> file;
  std::vector<std::uint32_t> screen_ends;
  std::vector<std::uint32_t> file_ends;
  std::vector<double> julian_days;  // which days get a CSV row
};

// Where the next block starts, cut from the span as the sequence cuts it.
struct DayLines::Cursor {
  std::mutex mutex;
  DaySpan span;
  SequenceEnd last_date_end = SequenceEnd::calendar_ended;  // why the span's last date ends it
  std::int64_t block_days = 0;
  std::int64_t next_index = 0;
  std::int64_t left = 0;  // days not yet in a block
  SpanPoint next_point;
  bool ended = false;

  struct Claim {
    std::int64_t index;
    SpanPoint start;
    int count;
    bool last;
    SequenceEnd end;
  };

  bool claim(Claim& claim) {
    std::lock_guard lock(mutex);
    if (ended) return false;
    claim.index = next_index++;
    claim.start = next_point;
    const SpanStretch stretch = stretch_from(next_point, std::min(left, block_days), span);
    claim.count = static_cast<int>(stretch.count);
    left -= stretch.count;
    claim.end = SequenceEnd::none;
    if (left == 0) {
      claim.end = SequenceEnd::days_done;
    } else if (!stretch.more) {
      claim.end = last_date_end;
    }
    next_point = stretch.next;
    claim.last = claim.end != SequenceEnd::none;
    ended = claim.last;
    return true;
  }
};

DayLines::DayLines(const DaySpan& span, const Computation& computation, const LineFormat& format)
    : format_(format), planet_name_(body_name_of(span.planet)) {
  const int workers = worker_count(computation);
  // A start the theory does not cover (a typed day past its month's end) is
  // the sequence's to end.
  const std::int64_t block_days = computation.theory->block_days();
  if (workers == 0 || span.days <= block_days || !theory_covers_start(span, *computation.theory) ||
      loop_date_after(span.start, span.last)) {
    days_ = std::make_unique<DaySequence>(span, computation);
    return;
  }
  cursor_ = std::make_unique<Cursor>();
  const SpanEnd end = span_end(span, *computation.theory);
  cursor_->span = span;
  cursor_->block_days = block_days;
  cursor_->span.last = end.last;
  cursor_->span.last_second = end.last_second;
  cursor_->last_date_end =
      end.theory_limits ? SequenceEnd::theory_ended : SequenceEnd::calendar_ended;
  cursor_->left = span.days;
  cursor_->next_point = {span.start, span.start_second};
  // Everything the workers need is allocated here, before any of them starts
  // and before the caller empties a results file: where memory is short (a
  // limit on the address space) the run takes the blocks and the threads it
  // can get, down to none, rather than fail in the middle.
  // Enough blocks that every worker has one to fill while the writer copies,
  // and some in hand: on two cores the writer may wait a scheduler's slice for
  // a CPU, and the workers keep filling meanwhile. Ten or more in all.
  const int slots = std::max(workers + 4, 10);
  std::vector<DaySequence> sequences;
  try {
    for (int i = 0; i < slots; ++i) {
      blocks_.push_back(std::make_unique<Block>(format, block_days));
      blocks_.back()->state.store(2 * i, std::memory_order_relaxed);
    }
  } catch (const std::bad_alloc&) {
    // The vector's room was reserved by the blocks that made it in.
  }
  // Two blocks let one worker fill while the writer copies.
  int can_work = std::min(workers, static_cast<int>(blocks_.size()) - 1);
  try {
    sequences.reserve(static_cast<std::size_t>(std::max(can_work, 0)));
    while (static_cast<int>(sequences.size()) < can_work) {
      sequences.emplace_back(cursor_->span, computation);
    }
  } catch (const std::bad_alloc&) {
  }
  // Only the writer's thread takes signals: the workers start with all blocked.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  try {
    workers_.reserve(sequences.size());
    for (DaySequence& sequence : sequences) {
      workers_.emplace_back([this, days = std::move(sequence)]() mutable { work_with(days); });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked: those started do the work.
  } catch (const std::bad_alloc&) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (workers_.empty()) {
    blocks_.clear();
    cursor_.reset();
    days_ = std::make_unique<DaySequence>(span, computation);
  }
}

DayLines::~DayLines() {
  stop_workers();
}

void DayLines::stop_workers() {
  stopping_.store(true);
  for (auto& block : blocks_) {
    block->state.store(Block::stopped);
    block->state.notify_all();
  }
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void DayLines::work_with(DaySequence& days) {
  const auto slots = static_cast<std::int64_t>(blocks_.size());
  Cursor::Claim claim{};
  while (!stopping_.load(std::memory_order_relaxed) && cursor_->claim(claim)) {
    Block& block = *blocks_[static_cast<std::size_t>(claim.index % slots)];
    // Wait for the writer to be done with the block this slot held before.
    const std::int64_t free_for = 2 * claim.index;
    for (std::int64_t state = block.state.load(std::memory_order_acquire); state != free_for;
         state = block.state.load(std::memory_order_acquire)) {
      if (state == Block::stopped) return;
      block.state.wait(state, std::memory_order_acquire);
    }
    days.restart(claim.start, claim.count);
    std::size_t screen_used = 0;
    std::size_t file_used = 0;
    int line = 0;
    while (const Day* day = days.next()) {
      if (block.screen.size() - screen_used < max_result_line) {
        block.screen.resize(screen_used + max_result_line);
      }
      if (block.file.size() - file_used < max_result_line) {
        block.file.resize(file_used + max_result_line);
      }
      ResultLineSizes sizes =
          format_row(*day, planet_name_, format_, block.screen.data() + screen_used,
                     block.file.data() + file_used);
      screen_used += sizes.screen;
      file_used += sizes.file;
      block.screen_ends[static_cast<std::size_t>(line)] = static_cast<std::uint32_t>(screen_used);
      block.file_ends[static_cast<std::size_t>(line)] = static_cast<std::uint32_t>(file_used);
      block.julian_days[static_cast<std::size_t>(line)] = day->julian_day;
      ++line;
    }
    block.count = line;
    block.last = claim.last;
    block.end = claim.end;
    std::int64_t expected = free_for;
    if (!block.state.compare_exchange_strong(expected, free_for + 1, std::memory_order_release)) {
      return;  // stopped meanwhile
    }
    block.state.notify_all();
  }
}

// Moves the writer on to the next block: hands the one it finished back to
// the workers, then waits for the next to be filled. False after the last.
bool DayLines::next_block() {
  const auto slots = static_cast<std::int64_t>(blocks_.size());
  if (writing_ >= 0) {
    Block& done = *blocks_[static_cast<std::size_t>(writing_ % slots)];
    if (done.last) return false;
    done.state.store(2 * (writing_ + slots), std::memory_order_release);
    done.state.notify_all();
  }
  ++writing_;
  line_ = 0;
  const Block& next = writing_block();
  const std::int64_t filled = 2 * writing_ + 1;
  for (std::int64_t state = next.state.load(std::memory_order_acquire); state != filled;
       state = next.state.load(std::memory_order_acquire)) {
    next.state.wait(state, std::memory_order_acquire);
  }
  return true;
}

const DayLines::Block& DayLines::writing_block() const {
  return *blocks_[static_cast<std::size_t>(writing_ % static_cast<std::int64_t>(blocks_.size()))];
}

// The block being written while it has lines left, else the next one once a
// worker has filled it; nullptr (the end noted) once the days have ended.
const DayLines::Block* DayLines::block_with_lines() {
  if (end_ != SequenceEnd::none) return nullptr;
  if (writing_ < 0 || line_ == writing_block().count) {
    if (!next_block()) {
      end_ = writing_block().end;
      return nullptr;
    }
  }
  return &writing_block();
}

// Copies the lines of the block being written from its next one on, as many as
// go in before the buffers are due to be written out (writing them out first
// when they already are), so that they are written out exactly where line by
// line they would be. Returns the lines copied, 0 once the days have ended.
int DayLines::copy_run(platform::Screen& screen, platform::ResultsFile& results) {
  const Block* current = block_with_lines();
  if (current == nullptr) return 0;
  const Block& block = *current;
  const auto first = static_cast<std::size_t>(line_);
  const auto count = static_cast<std::size_t>(block.count);
  const std::size_t screen_from = line_start(block.screen_ends, first);
  const std::size_t file_from = line_start(block.file_ends, first);
  if (platform::flush_due(screen, results, 0, 0, max_result_line)) {
    platform::flush_output(screen, results);
  }
  std::size_t end = first + 1;
  while (end < count &&
         !platform::flush_due(screen, results, block.screen_ends[end - 1] - screen_from,
                              block.file_ends[end - 1] - file_from, max_result_line, end - first)) {
    ++end;
  }
  const std::size_t screen_size = block.screen_ends[end - 1] - screen_from;
  const std::size_t file_size = block.file_ends[end - 1] - file_from;
  std::memcpy(screen.buffer.end(), block.screen.data() + screen_from, screen_size);
  std::memcpy(results.buffer.end(), block.file.data() + file_from, file_size);
  platform::commit_lines(screen, results, block.screen_ends.data() + first,
                         block.file_ends.data() + first, end - first, screen_from, file_from);
  line_ = static_cast<int>(end);
  return static_cast<int>(end - first);
}

// Takes back the last `lines` lines copy_run copied, which lie in the block
// being written just before its next line.
void DayLines::take_back(platform::Screen& screen, platform::ResultsFile& results, int lines) {
  if (lines == 0) return;
  const Block& block = writing_block();
  const auto end = static_cast<std::size_t>(line_);
  const auto kept = static_cast<std::size_t>(line_ - lines);
  platform::take_back_lines(
      screen, results, static_cast<std::size_t>(lines),
      line_start(block.screen_ends, end) - line_start(block.screen_ends, kept),
      line_start(block.file_ends, end) - line_start(block.file_ends, kept));
  line_ = static_cast<int>(kept);
}

bool DayLines::write_next(platform::Screen& screen, platform::ResultsFile& results) {
  if (days_) {
    const Day* day = days_->next();
    if (day == nullptr) {
      end_ = days_->end();
      return false;
    }
    platform::LineRoom room = platform::reserve_line(screen, results, max_result_line);
    ResultLineSizes sizes = format_row(*day, planet_name_, format_, room.screen, room.file);
    if (format_.kind == LineKind::csv_rows && !csv_rows_.keeps(day->julian_day)) sizes.screen = 0;
    platform::commit_line(screen, results, sizes.screen, sizes.file);
    return true;
  }
  const Block* current = block_with_lines();
  if (current == nullptr) return false;
  const Block& block = *current;
  const auto i = static_cast<std::size_t>(line_++);
  const std::size_t screen_from = line_start(block.screen_ends, i);
  const std::size_t file_from = line_start(block.file_ends, i);
  std::size_t screen_size = block.screen_ends[i] - screen_from;
  if (format_.kind == LineKind::csv_rows && !csv_rows_.keeps(block.julian_days[i])) screen_size = 0;
  const std::size_t file_size = block.file_ends[i] - file_from;
  platform::LineRoom room = platform::reserve_line(screen, results, max_result_line);
  std::memcpy(room.screen, block.screen.data() + screen_from, screen_size);
  std::memcpy(room.file, block.file.data() + file_from, file_size);
  platform::commit_line(screen, results, screen_size, file_size);
  return true;
}

}  // namespace tarvo

// SPDX-License-Identifier: MIT
#include "app/day_lines.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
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

// Memory given out unwritten: the vectors of a block leave their bytes as
// they find them, for the workers to write through (Block::touch).
template <typename T>
struct Unwritten : std::allocator<T> {
  using std::allocator<T>::allocator;
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
};

template <typename T>
using UnwrittenVector = std::vector<T, Unwritten<T>>;

// Where line `line` of a block starts, from the ends of the lines before it.
std::size_t line_start(const UnwrittenVector<std::uint32_t>& ends, std::size_t line) {
  return line == 0 ? 0 : ends[line - 1];
}

// How long the worker that naps while the writer holds every block sleeps
// between its looks at the blocks given back: a few times in the writer's
// hundreds of microseconds between two writes of its buffers, and a wake-up
// costs the thread that sends it some 10 to 20 us on a virtual machine.
constexpr std::chrono::microseconds nap{50};

// The blocks a buffer's worth of lines spans, which the writer holds while
// they wait as its pieces: a file line is some 97 bytes, so a full buffer of
// them spans all but one of this many blocks. Only where the writer is the
// slower side does sparing it the copy pay for the memory; and CSV rows,
// which a day may be left without, are copied line by line.
int held_blocks(const WorkShare& share, const LineFormat& format) {
  if (format.kind == LineKind::csv_rows || !share.writer_bound) return 0;
  constexpr std::size_t usual_file_line = 96;
  return static_cast<int>(platform::output_buffer_size /
                          (static_cast<std::size_t>(share.block_days) * usual_file_line)) +
         2;
}

int cores_available() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::max(1, CPU_COUNT(&cpus));
}

}  // namespace

int worker_count(const Computation& computation, const LineFormat& format) {
  if (computation.jobs > 0) return computation.jobs == 1 ? 0 : computation.jobs;
  const int cap = computation.theory->work_share(format).worker_cap;
  const int cores = cap > 0 ? std::min(cores_available(), cap) : cores_available();
  return cores > 1 ? cores : 0;
}

// A block of days and their lines. The slot it sits in holds block k, then
// block k + slots, and so on: a worker fills block k once the writer has given
// back block k - slots (DayLines::released_), and the writer reads it once
// `filled` says k.
struct DayLines::Block {
  Block(const LineFormat& format, std::int64_t days)
      : screen(block_bytes(screen_room_per_row(format), days)),
        file(block_bytes(file_room_per_row(format), days)),
        screen_ends(static_cast<std::size_t>(days)),
        file_ends(static_cast<std::size_t>(days)),
        julian_days(format.kind == LineKind::csv_rows ? static_cast<std::size_t>(days) : 0) {}

  // Writes the block through once, so that a run's memory is the same from
  // its first block to its last. The workers do it for all the blocks as
  // they start, side by side: the first writes to fresh memory cost some
  // 3 us a page here, 7 ms for the blocks of a run on the writer's thread.
  void touch() {
    auto zero = [](auto& bytes) { std::fill(bytes.begin(), bytes.end(), 0); };
    zero(screen);
    zero(file);
    zero(screen_ends);
    zero(file_ends);
    zero(julian_days);
    touched.store(true, std::memory_order_release);
  }

  std::atomic<bool> touched{false};
  std::atomic<std::int64_t> filled{-1};  // the block whose lines it holds
  int count = 0;                         // days in it
  bool last = false;                     // no block follows
  SequenceEnd end = SequenceEnd::none;   // for the last block: why the days end there
  UnwrittenVector<char> screen;
  UnwrittenVector<char> file;
  UnwrittenVector<std::uint32_t> screen_ends;
  UnwrittenVector<std::uint32_t> file_ends;
  UnwrittenVector<double> julian_days;  // which days get a CSV row
};

// A block a worker is to fill: which, and its days.
struct DayLines::Claim {
  std::int64_t index;
  SpanPoint start;
  int count;
  bool last;
  SequenceEnd end;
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

  // With the mutex held.
  bool claim(Claim& claim) {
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
  const int workers = worker_count(computation, format);
  // A start the theory does not cover (a typed day past its month's end) is
  // the sequence's to end.
  const WorkShare share = computation.theory->work_share(format);
  const std::int64_t block_days = share.block_days;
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
  // Enough blocks that every worker has one to fill while the writer writes,
  // and some in hand: on two cores the writer may wait a scheduler's slice for
  // a CPU, and the workers keep filling meanwhile. Ten or more in all; and
  // where the lines are written out from the blocks, the blocks a buffer's
  // worth of them spans besides, which the writer holds until it writes.
  const int held = held_blocks(share, format);
  from_blocks_ = held > 0;
  const int slots = std::max(workers + 2, 10) + held;
  std::vector<DaySequence> sequences;
  try {
    for (int i = 0; i < slots; ++i) {
      blocks_.push_back(std::make_unique<Block>(format, block_days));
    }
  } catch (const std::bad_alloc&) {
    // The vector's room was reserved by the blocks that made it in.
  }
  // Two blocks let one worker fill while the writer writes.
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
  if (cursor_) {
    std::lock_guard lock(cursor_->mutex);
    stopping_.store(true);
  }
  freed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

// Hands a worker the next block to fill once the writer has given back the
// block its slot held before, and false once the days are all handed out or
// the workers are to stop. A worker that takes a block wakes the next one
// asleep when the slot after it is free too: the writer wakes one worker
// however many blocks it gives back at once, and each wake-up of a thread
// asleep on another CPU costs the one that wakes it some microseconds.
bool DayLines::claim_block(Claim& claim) {
  const auto slots = static_cast<std::int64_t>(blocks_.size());
  std::unique_lock lock(cursor_->mutex);
  auto free_next = [&] { return cursor_->next_index - slots < released_.load(); };
  auto done_waiting = [&] { return stopping_.load() || cursor_->ended || free_next(); };
  if (!done_waiting()) {
    if (!napping_.load()) {
      // One worker naps instead of sleeping, and looks again after each nap:
      // the writer then need not wake anyone when it gives blocks back.
      napping_.store(true);
      while (!freed_.wait_for(lock, nap, done_waiting)) {
      }
      napping_.store(false);
    } else {
      // Counted before the release is looked at again: either the writer
      // sees a worker asleep and wakes it, or the worker sees the release.
      sleeping_workers_.fetch_add(1);
      freed_.wait(lock, done_waiting);
      sleeping_workers_.fetch_sub(1);
    }
  }
  if (stopping_.load() || !cursor_->claim(claim)) return false;
  const bool ended = cursor_->ended;
  const bool wake = sleeping_workers_.load() > 0 && (ended || free_next());
  lock.unlock();
  // Woken after the mutex is left, so that the one woken does not wait for it.
  if (wake && ended) {
    freed_.notify_all();  // nothing left to hand out: they are done
  } else if (wake) {
    freed_.notify_one();
  }
  return true;
}

void DayLines::work_with(DaySequence& days) {
  const auto slots = static_cast<std::int64_t>(blocks_.size());
  for (std::int64_t i = next_to_touch_++; i < slots; i = next_to_touch_++) {
    blocks_[static_cast<std::size_t>(i)]->touch();
  }
  Claim claim{};
  while (claim_block(claim)) {
    Block& block = *blocks_[static_cast<std::size_t>(claim.index % slots)];
    // Another worker may still be writing the block through, the first time.
    while (!block.touched.load(std::memory_order_acquire)) std::this_thread::yield();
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
      if (!block.julian_days.empty()) {
        block.julian_days[static_cast<std::size_t>(line)] = day->julian_day;
      }
      ++line;
    }
    block.count = line;
    block.last = claim.last;
    block.end = claim.end;
    // Stored before the writer's wait is looked at: either the writer sees
    // the block filled, or this worker sees the writer waiting for it.
    block.filled.store(claim.index);
    if (awaited_.load() == claim.index) {
      { std::lock_guard lock(handover_); }
      filled_.notify_one();
    }
  }
}

// Gives the blocks before block `index` back to the workers, waking those
// that wait for one.
void DayLines::release_before(std::int64_t index) {
  if (index <= released_to_) return;
  released_to_ = index;
  released_.store(index);
  // A worker napping takes the block and wakes the next; else one asleep is
  // woken here.
  if (sleeping_workers_.load() > 0 && !napping_.load()) {
    // Taken and left, so that a worker between its look at the release and
    // its sleep is asleep before the wake-up.
    { std::lock_guard lock(cursor_->mutex); }
    freed_.notify_one();
  }
}

// Waits until a worker has filled block `index`.
void DayLines::wait_filled(std::int64_t index) {
  const Block& block =
      *blocks_[static_cast<std::size_t>(index % static_cast<std::int64_t>(blocks_.size()))];
  if (block.filled.load(std::memory_order_acquire) == index) return;
  awaited_.store(index);
  if (block.filled.load() != index) {
    std::unique_lock lock(handover_);
    filled_.wait(lock, [&] { return block.filled.load() == index; });
  }
  awaited_.store(-1, std::memory_order_relaxed);
}

// Moves the writer on to the next block: gives back the blocks none of whose
// lines still wait in the buffers' pieces, then waits for the next to be
// filled. False after the last.
bool DayLines::next_block(platform::Screen& screen, platform::ResultsFile& results) {
  if (writing_ >= 0 && writing_block().last) return false;
  const std::int64_t next = writing_ + 1;
  const auto slots = static_cast<std::int64_t>(blocks_.size());
  if (!platform::pieces_waiting(screen, results)) {
    release_before(next);
  } else if (released_to_ <= next - slots) {
    // The next block's slot still holds lines waiting to be written: where
    // the blocks are this few, the lines are copied into the buffers instead,
    // so that they are still written out where they would have been.
    platform::take_in_pieces(screen, results);
    release_before(next);
  }
  writing_ = next;
  line_ = 0;
  wait_filled(next);
  return true;
}

const DayLines::Block& DayLines::writing_block() const {
  return *blocks_[static_cast<std::size_t>(writing_ % static_cast<std::int64_t>(blocks_.size()))];
}

// The block being written while it has lines left, else the next one once a
// worker has filled it; nullptr (the end noted) once the days have ended.
const DayLines::Block* DayLines::block_with_lines(platform::Screen& screen,
                                                  platform::ResultsFile& results) {
  if (end_ != SequenceEnd::none) return nullptr;
  if (writing_ < 0 || line_ == writing_block().count) {
    if (!next_block(screen, results)) {
      end_ = writing_block().end;
      return nullptr;
    }
  }
  return &writing_block();
}

// Takes the lines of the block being written from its next one on, as many as
// go in before the buffers are due to be written out (writing them out first
// when they already are), so that they are written out exactly where line by
// line they would be. They stay in the block, as pieces of the buffers, until
// the buffers are written out; or, where the writer is not the slower side,
// they are copied in. Returns the lines taken, 0 once the days have ended.
int DayLines::take_run(platform::Screen& screen, platform::ResultsFile& results) {
  const Block* current = block_with_lines(screen, results);
  if (current == nullptr) return 0;
  const Block& block = *current;
  const auto first = static_cast<std::size_t>(line_);
  const auto count = static_cast<std::size_t>(block.count);
  const std::size_t screen_from = line_start(block.screen_ends, first);
  const std::size_t file_from = line_start(block.file_ends, first);
  if (platform::flush_due(screen, results, 0, 0, max_result_line)) {
    platform::flush_output(screen, results);
    release_before(writing_);
  }
  // The run ends at the first line before which the buffers would be due,
  // or with the block. Due stays due as the run grows, so the line is found
  // by halving, which reads few of the ends the worker wrote: each read of
  // them costs the writer a cache line from another core.
  auto due_before = [&](std::size_t line) {
    return platform::flush_due(screen, results, block.screen_ends[line - 1] - screen_from,
                               block.file_ends[line - 1] - file_from, max_result_line,
                               line - first);
  };
  std::size_t end = first + 1;
  for (std::size_t past = count; end < past;) {
    const std::size_t middle = end + (past - end) / 2;
    if (due_before(middle)) {
      past = middle;
    } else {
      end = middle + 1;
    }
  }
  if (!platform::pieces_room(screen, results)) {
    platform::take_in_pieces(screen, results);
    release_before(writing_);
  }
  platform::add_pieces(screen, results,
                       {block.screen.data() + screen_from, block.file.data() + file_from,
                        block.screen_ends.data() + first, block.file_ends.data() + first,
                        end - first, screen_from, file_from});
  if (!from_blocks_) platform::take_in_pieces(screen, results);
  line_ = static_cast<int>(end);
  return static_cast<int>(end - first);
}

// Takes back the last `lines` lines take_run took, which lie in the block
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
  const Block* current = block_with_lines(screen, results);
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

// SPDX-License-Identifier: MIT
// The lines of a run's days, in day order, into the screen and file buffers.
//
// With one job the days are computed and formatted on the caller's thread,
// straight into the buffers. With more, worker threads compute and format
// blocks of consecutive days of the same sequence, and the caller (the one
// thread that writes) takes their lines in day order: as pieces of the
// buffers that are written out from the blocks themselves, or, line by line,
// copied into the buffers. Either way the bytes are the same, written out at
// the same lines, and the caller tests its key after every line: whatever the
// workers computed beyond the line it stops at is dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "app/computation.h"
#include "app/csv_row.h"
#include "app/day.h"
#include "app/row_format.h"
#include "platform/output.h"

namespace tarvo {

// The worker threads a run gets for `computation` and rows of `format`: its
// jobs when set, else the cores this process may run on, capped where more
// stop paying. 0 means none: the caller's thread computes.
int worker_count(const Computation& computation, const LineFormat& format = {});

class DayLines {
 public:
  DayLines(const DaySpan& span, const Computation& computation, const LineFormat& format);
  ~DayLines();
  DayLines(const DayLines&) = delete;
  DayLines& operator=(const DayLines&) = delete;

  // Writes the next day's two lines into the buffers (flushing them first when
  // either is short of room; throws IoFailure as write_result_line does).
  // False, writing nothing, once the span or the calendar has ended.
  bool write_next(platform::Screen& screen, platform::ResultsFile& results);

  // Writes the lines in day order, calling `go_on()` after each one, and
  // stops after the line for which it returns false: the same lines, in the
  // same buffers and written out at the same points, as write_next line by
  // line. Lines a worker made are taken a run at a time, as pieces of the
  // buffers that stay in its block, and those taken beyond the stop taken
  // back before they are written; however it ends, what still waits in the
  // blocks is copied into the buffers on the way out. Returns true when go_on
  // stopped it, false once the days have ended.
  template <typename GoOn>
  bool write_while(platform::Screen& screen, platform::ResultsFile& results, GoOn go_on);

  // After write_next gave false: why.
  SequenceEnd end() const { return end_; }

 private:
  struct Block;
  struct Claim;
  struct Cursor;

  bool next_block(platform::Screen& screen, platform::ResultsFile& results);
  const Block& writing_block() const;
  const Block* block_with_lines(platform::Screen& screen, platform::ResultsFile& results);
  int take_run(platform::Screen& screen, platform::ResultsFile& results);
  void take_back(platform::Screen& screen, platform::ResultsFile& results, int lines);
  void release_before(std::int64_t index);
  void wait_filled(std::int64_t index);
  bool claim_block(Claim& claim);
  void work_with(DaySequence& days);
  void stop_workers();

  // One job: the sequence itself.
  std::unique_ptr<DaySequence> days_;
  LineFormat format_;
  CsvRowFilter csv_rows_;  // the writer's: which days get a row
  std::string_view planet_name_;
  SequenceEnd end_ = SequenceEnd::none;

  // More jobs: the blocks in flight, the next block to hand a worker, the
  // writer's place in the block it copies from.
  std::vector<std::unique_ptr<Block>> blocks_;
  std::unique_ptr<Cursor> cursor_;
  std::vector<std::thread> workers_;
  // The hand-over: every block before `released_` is back with the workers.
  // A side that waits sleeps on a condition variable, workers with the
  // cursor's mutex and the writer with `handover_`; the other side takes the
  // mutex to wake it only when it is asleep. Of the workers, one naps and
  // looks again every so often instead, and wakes the others.
  std::mutex handover_;
  std::condition_variable freed_;   // workers: a block given back
  std::condition_variable filled_;  // the writer: the block it waits for filled
  std::atomic<std::int64_t> released_{0};
  std::atomic<int> sleeping_workers_{0};
  std::atomic<bool> napping_{false};       // a worker naps, and wakes the others
  std::atomic<std::int64_t> awaited_{-1};  // the block the writer waits for
  std::atomic<bool> stopping_{false};
  std::atomic<std::int64_t> next_to_touch_{0};  // the next block to write through
  // The writer's own.
  bool from_blocks_ = false;      // lines written out from the blocks, not copied
  std::int64_t released_to_ = 0;  // what released_ holds
  std::int64_t writing_ = -1;     // index of the block being written
  int line_ = 0;                  // its next line
};

template <typename GoOn>
bool DayLines::write_while(platform::Screen& screen, platform::ResultsFile& results, GoOn go_on) {
  // CSV rows are filtered one by one (a repeated instant gets none).
  if (days_ || format_.kind == LineKind::csv_rows) {
    while (write_next(screen, results)) {
      if (!go_on()) return true;
    }
    return false;
  }
  // The lines wait in the blocks, which are not the caller's to keep.
  struct TakeIn {
    platform::Screen& screen;
    platform::ResultsFile& results;
    ~TakeIn() { platform::take_in_pieces(screen, results); }
  } take_in{screen, results};
  for (;;) {
    const int taken = take_run(screen, results);
    if (taken == 0) return false;
    for (int line = 1; line <= taken; ++line) {
      if (!go_on()) {
        take_back(screen, results, taken - line);
        return true;
      }
    }
  }
}

}  // namespace tarvo

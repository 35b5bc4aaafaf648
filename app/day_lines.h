// SPDX-License-Identifier: MIT
// The lines of a run's days, in day order, into the screen and file buffers.
//
// With one job the days are computed and formatted on the caller's thread,
// straight into the buffers. With more, worker threads compute and format
// blocks of consecutive days of the same sequence, and the caller (the one
// thread that writes) copies their lines into the buffers in day order. Either
// way the bytes are the same, and the caller tests its key after every line:
// whatever the workers computed beyond the line it stops at is dropped.
#pragma once

#include <atomic>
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

// The worker threads a run gets for `computation`: its jobs when set, else
// the cores this process may run on, capped where more stop paying. 0 or 1
// means none: the caller's thread computes.
int worker_count(const Computation& computation);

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
  // line. Lines a worker made are copied a run at a time, and those copied
  // beyond the stop taken back before they are written. Returns true when
  // go_on stopped it, false once the days have ended.
  template <typename GoOn>
  bool write_while(platform::Screen& screen, platform::ResultsFile& results, GoOn go_on);

  // After write_next gave false: why.
  SequenceEnd end() const { return end_; }

 private:
  struct Block;
  struct Cursor;

  bool next_block();
  const Block& writing_block() const;
  const Block* block_with_lines();
  int copy_run(platform::Screen& screen, platform::ResultsFile& results);
  void take_back(platform::Screen& screen, platform::ResultsFile& results, int lines);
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
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
  std::int64_t writing_ = -1;  // index of the block being copied
  int line_ = 0;               // its next line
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
  for (;;) {
    const int copied = copy_run(screen, results);
    if (copied == 0) return false;
    for (int line = 1; line <= copied; ++line) {
      if (!go_on()) {
        take_back(screen, results, copied - line);
        return true;
      }
    }
  }
}

}  // namespace tarvo

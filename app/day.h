// SPDX-License-Identifier: MIT
// The days of a run: their dates, what is computed for them, and their lines.
//
// Every walk of the program (the day loop, the scripted runs, the lanes check,
// the benchmarks, the tests) takes its days from one DaySequence, so what they
// measure and check is what the program does.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "app/computation.h"
#include "app/loop_calendar.h"
#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/lanes.h"
#include "astro/precise.h"
#include "astro/sun.h"
#include "platform/output.h"

namespace tarvo {

// The date being computed, the planet, and the records of one day's results:
// compute_day fills the records from the date.
struct DayState {
  std::int16_t year = 0;          // arithmetic count, as typed then stepped
  std::int16_t month = 0;         // 1..12
  std::int16_t day = 0;           // day of the month
  astro::PlanetIndex planet = 0;  // 1..7
  std::string_view planet_name;
  std::int16_t offset_hours_1 = 0;  // hours, 0 for the whole run
  std::int16_t offset_hours_2 = 0;  // hours, 0 for the whole run

  double julian_day = 0;             // days, of 0h of the date
  astro::SunPlace sun{};             // AU
  astro::ElementTables tables{};     // only the planet's slot is filled
  astro::PlanetElements elements{};  // degrees, AU: the planet's slot, copied out
  astro::ApparentPlace place{};      // hours, degrees, magnitudes, AU
};

// The day's Julian Day (0h of the date), the Sun, the planet's elements (its slot
// of the tables, then copied out) and the planet's apparent place, in that order.
// The reference: every other way of computing days must print what this prints.
void compute_day(DayState& state);

// The fastest path this CPU runs.
DayPath best_day_path();

// The dates whose places a theory gives: the whole calendar for the classical
// theory; the years of stated accuracy for the precise one.
struct TheoryRange {
  LoopDate first;
  LoopDate last;
};
TheoryRange range_of(Theory theory);

// One day as the sequence hands it out.
struct Day {
  LoopDate date;
  double julian_day;           // days, of 0h of the date (with the span's offsets)
  astro::ApparentPlace place;  // hours, degrees, magnitudes, AU
};

// The days a sequence walks: from `start`, `step` days of the loop's calendar
// apart, at most `days` of them, and never past `last` (the calendar's last
// date, or the last its theory covers).
struct DaySpan {
  astro::PlanetIndex planet = 3;  // 1..7
  LoopDate start;
  std::int64_t step = 1;  // 1 or more
  std::int64_t days = std::numeric_limits<std::int64_t>::max();
  LoopDate last = last_loop_date;
  std::int16_t offset_hours_1 = 0;  // hours: only tests set them
  std::int16_t offset_hours_2 = 0;
};

// Why a sequence has no next day.
enum class SequenceEnd {
  none,            // it has one
  days_done,       // the span's count of days is handed out
  calendar_ended,  // no later date: the span's last date is passed
  theory_ended,    // no later date the theory covers
};

// Hands out the days of a span one at a time, in order:
//
//   DaySequence days(span, computation);
//   while (const Day* day = days.next()) write(*day);
//
// How they are computed is its own affair: a batch ahead in the lanes or in
// doubles, each Julian Day carried on from the day before where that gives the
// same bits. On every path each day prints as compute_day's would. A day's
// record stays valid until the next call of next().
class DaySequence {
 public:
  DaySequence(const DaySpan& span, const Computation& computation);
  ~DaySequence();
  DaySequence(DaySequence&&) noexcept;
  DaySequence& operator=(DaySequence&&) noexcept;

  // The next day, or nullptr once the span or the calendar has ended.
  const Day* next();

  // After next() gave nullptr: why.
  SequenceEnd end() const { return end_; }

  DayPath path() const { return path_; }

  // Starts the sequence again at `start` for `days` days, the span's planet,
  // step and offsets kept: for a worker that computes one block of a longer
  // sequence after another, whose theory may keep what it has worked out.
  void restart(const LoopDate& start, std::int64_t days);

 private:
  void compute_batch();

  DaySpan span_;
  DayPath path_;
  Theory theory_;
  bool theory_limits_ = false;  // the span's last date is the theory's, not its own
  std::unique_ptr<astro::precise::Ephemeris> ephemeris_;  // for the precise theory
  std::int64_t handed_out_ = 0;                           // days given by next()
  std::array<Day, astro::lane_count> batch_{};
  int batch_size_ = 0;
  int batch_next_ = 0;        // the batch's day next() gives next
  LoopDate next_date_;        // the first date of the next batch
  bool next_date_ok_ = true;  // false once the calendar had no date to step to
  bool carried_ = false;      // whether a day before the batch's first was computed
  SequenceEnd end_ = SequenceEnd::none;
};

// Whether the span's first day lies within the theory's range: a typed day
// beyond or before its month's end may take a date of a year within the range
// out of it.
bool theory_covers_start(const DaySpan& span, Theory theory);

// The span's last date for `theory`, and whether the theory's range set it.
struct SpanEnd {
  LoopDate last;
  bool theory_limits;
};
SpanEnd span_end(const DaySpan& span, Theory theory);

// The date `step` days of the loop's calendar after `date`; false, leaving it,
// when that would pass `last`. A step of one day takes the stepper, which also
// walks on from a typed day beyond its month's end; longer steps count days.
bool step_days(LoopDate& date, std::int64_t step, const LoopDate& last);

// Writes the day's screen line and file line into the two buffers, flushing both
// first when either has less room than the longest line. Throws IoFailure.
void write_result_line(const astro::ApparentPlace& place, std::string_view planet_name,
                       const LoopDate& date, platform::Screen& screen,
                       platform::ResultsFile& results);

}  // namespace tarvo

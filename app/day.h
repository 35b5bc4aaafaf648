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
#include <optional>

#include "app/computation.h"
#include "app/loop_calendar.h"
#include "app/theory.h"
#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/lanes.h"
#include "astro/observer.h"
#include "astro/rise_set.h"

namespace tarvo {

inline constexpr std::int32_t seconds_per_day = 86400;

// Steps are counted in seconds only up to this many days, more than the whole
// calendar holds: a longer step reaches no second point either.
inline constexpr std::int64_t longest_counted_step = std::int64_t{1} << 30;

// A span's step in seconds, for counting.
inline std::int64_t step_in_seconds(std::int64_t days, std::int32_t seconds) {
  return (days < longest_counted_step ? days : longest_counted_step) * seconds_per_day + seconds;
}

// One day (or one instant of a day) as the sequence hands it out.
struct Day {
  LoopDate date;
  std::int32_t second;                    // seconds of UT since 0h of the date, 0..86399
  double julian_day;                      // days, UT (with the span's offsets)
  astro::ApparentPlace place;             // hours, degrees, magnitudes, AU (with places)
  astro::TopocentricPlace topocentric{};  // seen from the span's site (with a site and places)
  astro::HorizonDay horizon{};  // the UT day's risings, transits and settings (with events)
};

// The instants a sequence walks: from `second` of `start`, `step` days of the
// loop's calendar and `step_seconds` seconds apart, at most `days` of them,
// and never past `last_second` of `last` (the calendar's last date, or the
// last its theory covers). A span of whole days has all its seconds 0 but the
// last's, which takes the whole last day.
struct DaySpan {
  astro::PlanetIndex planet = 3;  // 1..7
  LoopDate start;
  std::int64_t step = 1;  // days; with step_seconds, 0 or more, else 1 or more
  std::int64_t days = std::numeric_limits<std::int64_t>::max();
  LoopDate last = last_loop_date;
  std::int16_t offset_hours_1 = 0;  // hours: only tests set them
  std::int16_t offset_hours_2 = 0;
  std::int32_t start_second = 0;                   // 0..86399
  std::int32_t step_seconds = 0;                   // 0..86399, on top of `step` days
  std::int32_t last_second = seconds_per_day - 1;  // 0..86399
  // Where the sky is seen from: each instant's place then has its topocentric
  // place too, and the day its events.
  std::optional<astro::Site> site = std::nullopt;
  bool places = true;   // each instant's geocentric place (and topocentric one)
  bool events = false;  // each day's risings, transits and settings, from 0h UT (with a site)
};

// Where a span stands: a date and the seconds since its 0h.
struct SpanPoint {
  LoopDate date;
  std::int32_t second = 0;
};

// The point one step of `span` after `point`; false, leaving it, when that
// would pass the span's last instant or the calendar's end. A step of one
// day takes the calendar's stepper, which also walks on from a typed day
// beyond its month's end; longer steps count days.
bool step_point(SpanPoint& point, const DaySpan& span);

// How many of `wanted` points from `from` on, one step apart, lie within the
// span, and the point after them: the one way a span is cut, into the days a
// sequence hands out and into the blocks of the workers alike. Real dates
// are counted in seconds; a typed day beyond its month's end walks on step by
// step, as step_point walks it.
struct SpanStretch {
  std::int64_t count;  // points within the span, at most `wanted`
  SpanPoint next;      // the point after them, when `more`
  bool more;           // whether a point follows them within the span
};
SpanStretch stretch_from(const SpanPoint& from, std::int64_t wanted, const DaySpan& span);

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

  DayPath path() const { return source_->path(); }

  // Starts the sequence again at `start` for `days` days, the span's planet,
  // step and offsets kept: for a worker that computes one block of a longer
  // sequence after another, whose theory may keep what it has worked out.
  void restart(const SpanPoint& start, std::int64_t days);

 private:
  void compute_batch();

  DaySpan span_;
  const Theory* theory_;
  bool theory_limits_ = false;  // the span's last date is the theory's, not its own
  std::unique_ptr<PlaceSource> source_;
  std::unique_ptr<astro::Observer> observer_;     // with a site and places
  std::unique_ptr<PlaceSource> event_places_;     // what the search asks, with events
  std::unique_ptr<astro::RiseSetSearch> search_;  // with events
  std::int64_t handed_out_ = 0;                   // days given by next()
  std::array<Day, astro::lane_count> batch_{};
  int batch_size_ = 0;
  int batch_next_ = 0;        // the batch's day next() gives next
  SpanPoint next_point_;      // the first point of the next batch
  bool next_date_ok_ = true;  // false once the calendar had no date to step to
  bool carried_ = false;      // whether a day before the batch's first was computed
  SequenceEnd end_ = SequenceEnd::none;
};

// The Julian Day (days, UT) of `second` of `date`, with the span's offsets.
double julian_day_of(const DaySpan& span, const LoopDate& date, std::int32_t second);

// Whether the span's first day lies within the theory's range: a typed day
// beyond or before its month's end may take a date of a year within the range
// out of it.
bool theory_covers_start(const DaySpan& span, const Theory& theory);

// The span's last date for `theory`, and whether the theory's range set it.
struct SpanEnd {
  LoopDate last;
  std::int32_t last_second;
  bool theory_limits;
};
SpanEnd span_end(const DaySpan& span, const Theory& theory);

// The date `step` days of the loop's calendar after `date`; false, leaving it,
// when that would pass `last`. A step of one day takes the stepper, which also
// walks on from a typed day beyond its month's end; longer steps count days.
bool step_days(LoopDate& date, std::int64_t step, const LoopDate& last);

}  // namespace tarvo

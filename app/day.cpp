// SPDX-License-Identifier: MIT
#include "app/day.h"

#include <algorithm>
#include <cstddef>

#include "app/result_line.h"
#include "astro/calendar.h"

namespace tarvo {

namespace {

double julian_day_of(const DaySpan& span, const LoopDate& date) {
  return astro::julian_day(0, 0, span.offset_hours_1, span.offset_hours_2, date.day, date.month,
                           date.year, 0);
}

// The Julian Day of `date`, the day after `previous` whose Julian Day is
// `previous_jd`. Within a month the formula's terms for the year and the month
// stay, so the next day's Julian Day is one more, exactly (0h of a date is a
// whole number and a half, far below 2^52), and one addition is much cheaper
// than the formula's divisions, floor and truncations. Computed in full
// elsewhere: on the first of a month (where the loop's calendar and the Julian
// Day's can part, as after 29 February 1900), in October 1582 (the reform's jump
// lies within that month), and for a time of day other than 0h, whose fraction
// is rounded into the sum.
double julian_day_after(const DaySpan& span, const LoopDate& previous, double previous_jd,
                        const LoopDate& date) {
  const bool same_month =
      date.year == previous.year && date.month == previous.month && date.day == previous.day + 1;
  const bool reform_month = date.year == 1582 && date.month == 10;
  const bool midnight = span.offset_hours_1 == 0 && span.offset_hours_2 == 0;
  return same_month && !reform_month && midnight ? previous_jd + 1 : julian_day_of(span, date);
}

// The day's records from its Julian Day, already in `state.julian_day`.
void compute_place(DayState& state) {
  state.sun = astro::solar_position(state.julian_day);
  astro::mean_elements(state.julian_day, state.planet, state.tables);
  state.elements = astro::planet_slot(state.tables, state.planet);
  state.place = astro::apparent_place(state.elements, state.julian_day, state.sun, state.planet);
}

}  // namespace

bool step_days(LoopDate& date, std::int64_t step, const LoopDate& last) {
  if (step == 1) {
    LoopDate next = date;
    if (!step_date(next) || loop_date_after(next, last)) return false;
    date = next;
    return true;
  }
  const std::int64_t next = loop_day_number(date) + step;
  if (next > loop_day_number(last)) return false;
  date = loop_date_of(next);
  return true;
}

void compute_day(DayState& state) {
  state.julian_day = astro::julian_day(0, 0, state.offset_hours_1, state.offset_hours_2, state.day,
                                       state.month, state.year, 0);
  compute_place(state);
}

TheoryRange range_of(Theory theory) {
  if (theory == Theory::precise) {
    return {{astro::precise::first_year, 1, 1}, {astro::precise::last_year, 12, 31}};
  }
  return {first_loop_date, last_loop_date};
}

bool theory_covers_start(const DaySpan& span, Theory theory) {
  if (theory != Theory::precise) return true;
  return astro::precise::covers(julian_day_of(span, span.start)) &&
         !loop_date_after(span.start, range_of(theory).last);
}

SpanEnd span_end(const DaySpan& span, Theory theory) {
  const LoopDate theory_last = range_of(theory).last;
  if (loop_date_after(span.last, theory_last)) return {theory_last, true};
  return {span.last, false};
}

DayPath best_day_path() {
  return astro::lanes_available() ? DayPath::lanes : DayPath::doubles;
}

DaySequence::DaySequence(const DaySpan& span, const Computation& computation)
    : span_(span),
      path_(computation.path.value_or(best_day_path())),
      theory_(computation.theory),
      next_date_(span.start) {
  if (path_ == DayPath::lanes && !astro::lanes_available()) path_ = DayPath::doubles;
  const SpanEnd end = span_end(span, theory_);
  span_.last = end.last;
  theory_limits_ = end.theory_limits;
  if (theory_ == Theory::precise) {
    ephemeris_ = std::make_unique<astro::precise::Ephemeris>(span.planet);
  }
}

DaySequence::~DaySequence() = default;
DaySequence::DaySequence(DaySequence&&) noexcept = default;
DaySequence& DaySequence::operator=(DaySequence&&) noexcept = default;

void DaySequence::restart(const LoopDate& start, std::int64_t days) {
  span_.start = start;
  span_.days = days;
  handed_out_ = 0;
  batch_size_ = 0;
  batch_next_ = 0;
  next_date_ = start;
  next_date_ok_ = true;
  carried_ = false;
  end_ = SequenceEnd::none;
}

const Day* DaySequence::next() {
  if (end_ != SequenceEnd::none) return nullptr;
  if (handed_out_ == span_.days) {
    end_ = SequenceEnd::days_done;
    return nullptr;
  }
  if (batch_next_ == batch_size_) {
    if (!next_date_ok_ || (handed_out_ == 0 && loop_date_after(next_date_, span_.last))) {
      end_ = theory_limits_ ? SequenceEnd::theory_ended : SequenceEnd::calendar_ended;
      return nullptr;
    }
    compute_batch();
    if (batch_size_ == 0) {
      end_ = SequenceEnd::theory_ended;
      return nullptr;
    }
  }
  ++handed_out_;
  return &batch_[static_cast<std::size_t>(batch_next_++)];
}

// The batch from next_date_: as many days as the lanes hold, fewer where the
// span's count or the calendar ends first. The Julian Day of its first day is
// carried on from the last day of the batch before, when there was one.
void DaySequence::compute_batch() {
  const std::int64_t left = span_.days - handed_out_;
  const int wanted = static_cast<int>(std::min<std::int64_t>(left, astro::lane_count));
  // Only consecutive days carry a Julian Day; a longer step works each out.
  const bool consecutive = span_.step == 1;
  LoopDate previous =
      carried_ ? batch_[static_cast<std::size_t>(batch_size_ - 1)].date : LoopDate{};
  double previous_jd = carried_ ? batch_[static_cast<std::size_t>(batch_size_ - 1)].julian_day : 0;
  batch_size_ = 0;
  batch_next_ = 0;
  LoopDate date = next_date_;
  for (;;) {
    Day& day = batch_[static_cast<std::size_t>(batch_size_)];
    day.date = date;
    day.julian_day = consecutive && (batch_size_ > 0 || carried_)
                         ? julian_day_after(span_, previous, previous_jd, date)
                         : julian_day_of(span_, date);
    previous = date;
    previous_jd = day.julian_day;
    ++batch_size_;
    next_date_ok_ = step_days(date, span_.step, span_.last);
    if (!next_date_ok_ || batch_size_ == wanted) break;
  }
  next_date_ = date;
  carried_ = true;

  if (ephemeris_) {
    // The precise theory keeps its own state from day to day (the segments it
    // interpolates), so each day asks it in turn.
    for (int i = 0; i < batch_size_; ++i) {
      Day& day = batch_[static_cast<std::size_t>(i)];
      if (!astro::precise::covers(day.julian_day)) {
        // Before the range's first day: a typed day before its month's start.
        // The sequence ends rather than print a place the theory does not hold.
        batch_size_ = i;
        next_date_ok_ = false;
        return;
      }
      day.place = ephemeris_->place(day.julian_day);
    }
    return;
  }

  if (path_ == DayPath::doubles) {
    DayState one;
    one.planet = span_.planet;
    for (int i = 0; i < batch_size_; ++i) {
      Day& day = batch_[static_cast<std::size_t>(i)];
      // The Julian Day worked out above, not a second time.
      one.julian_day = day.julian_day;
      compute_place(one);
      day.place = one.place;
    }
    return;
  }

  // Lanes past the batch's end repeat its last day; their places are dropped.
  std::array<double, astro::lane_count> julian_days{};
  for (std::size_t i = 0; i < julian_days.size(); ++i) {
    julian_days[i] = batch_[std::min(i, static_cast<std::size_t>(batch_size_ - 1))].julian_day;
  }
  const std::array<astro::ApparentPlace, astro::lane_count> places =
      astro::apparent_places_in_lanes(julian_days, span_.planet);
  for (int i = 0; i < batch_size_; ++i) {
    batch_[static_cast<std::size_t>(i)].place = places[static_cast<std::size_t>(i)];
  }
}

void write_result_line(const astro::ApparentPlace& place, std::string_view planet_name,
                       const LoopDate& date, platform::Screen& screen,
                       platform::ResultsFile& results) {
  platform::LineRoom room = platform::reserve_line(screen, results, max_result_line);
  ResultLineSizes sizes = format_result_lines(place, planet_name, date.day, date.month, date.year,
                                              room.screen, room.file);
  platform::commit_line(screen, results, sizes.screen, sizes.file);
}

}  // namespace tarvo

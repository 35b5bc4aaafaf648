// SPDX-License-Identifier: MIT
#include "app/day.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "astro/calendar.h"

namespace tarvo {

namespace {

// Whether `point` comes after `second` of `date`.
bool point_after(const SpanPoint& point, const LoopDate& date, std::int32_t second) {
  if (loop_date_after(point.date, date)) return true;
  return !loop_date_after(date, point.date) && point.second > second;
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
  return same_month && !reform_month && midnight ? previous_jd + 1 : julian_day_of(span, date, 0);
}

}  // namespace

double julian_day_of(const DaySpan& span, const LoopDate& date, std::int32_t second) {
  if (second == 0) {
    return astro::julian_day(0, 0, span.offset_hours_1, span.offset_hours_2, date.day, date.month,
                             date.year, 0);
  }
  return astro::julian_day(static_cast<std::int16_t>(second / 3600),
                           static_cast<std::int16_t>(second / 60 % 60), span.offset_hours_1,
                           span.offset_hours_2, date.day, date.month, date.year, second % 60);
}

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

bool step_point(SpanPoint& point, const DaySpan& span) {
  std::int32_t second = point.second + span.step_seconds;
  std::int64_t days = span.step;
  if (second >= seconds_per_day) {
    second -= seconds_per_day;
    ++days;
  }
  LoopDate date = point.date;
  if (days > 0 && !step_days(date, days, span.last)) return false;
  const SpanPoint next{date, second};
  if (point_after(next, span.last, span.last_second)) return false;
  point = next;
  return true;
}

SpanStretch stretch_from(const SpanPoint& from, std::int64_t wanted, const DaySpan& span) {
  if (is_real_date(from.date)) {
    // Counted in seconds: a real date and the points after it are whole
    // numbers of steps apart.
    const std::int64_t step = step_in_seconds(span.step, span.step_seconds);
    const std::int64_t first = loop_day_number(from.date) * seconds_per_day + from.second;
    const std::int64_t last = loop_day_number(span.last) * seconds_per_day + span.last_second;
    const std::int64_t within = first > last ? 0 : (last - first) / step + 1;
    SpanStretch stretch{std::min(wanted, within), from, false};
    stretch.more = stretch.count < within;
    if (stretch.more) {
      const std::int64_t next = first + stretch.count * step;
      stretch.next = {loop_date_of(next / seconds_per_day),
                      static_cast<std::int32_t>(next % seconds_per_day)};
    }
    return stretch;
  }
  // A typed day beyond its month's end (or before its start) walks on as the
  // stepper walks it, step by step.
  SpanStretch stretch{0, from, true};
  while (stretch.count < wanted && stretch.more) {
    ++stretch.count;
    stretch.more = step_point(stretch.next, span);
  }
  return stretch;
}

bool theory_covers_start(const DaySpan& span, const Theory& theory) {
  return theory.covers(julian_day_of(span, span.start, span.start_second)) &&
         !loop_date_after(span.start, theory.range().last);
}

SpanEnd span_end(const DaySpan& span, const Theory& theory) {
  const LoopDate theory_last = theory.range().last;
  if (loop_date_after(span.last, theory_last)) return {theory_last, seconds_per_day - 1, true};
  return {span.last, span.last_second, false};
}

DaySequence::DaySequence(const DaySpan& span, const Computation& computation)
    : span_(span),
      theory_(computation.theory),
      source_(computation.theory->places(span.planet, computation.path)),
      next_point_{span.start, span.start_second} {
  const SpanEnd end = span_end(span, *computation.theory);
  span_.last = end.last;
  span_.last_second = end.last_second;
  theory_limits_ = end.theory_limits;
  const Theory& theory = *computation.theory;
  if (span.site && span.places) {
    observer_ = std::make_unique<astro::Observer>(*span.site, theory.equator());
  }
  if (span.site && span.events) {
    // The search samples the places around each day on its own track, so it
    // has a source of its own.
    event_places_ = theory.places(span.planet, DayPath::doubles);
    PlaceSource* source = event_places_.get();
    search_ = std::make_unique<astro::RiseSetSearch>(
        *span.site, theory.equator(),
        [source](double julian_day) {
          astro::ApparentPlace place{};
          source->compute(std::span(&julian_day, 1), std::span(&place, 1));
          return place;
        },
        astro::planet_track_spacing, theory.first_instant(), theory.last_instant());
  }
}

DaySequence::~DaySequence() = default;
DaySequence::DaySequence(DaySequence&&) noexcept = default;
DaySequence& DaySequence::operator=(DaySequence&&) noexcept = default;

void DaySequence::restart(const SpanPoint& start, std::int64_t days) {
  span_.start = start.date;
  span_.start_second = start.second;
  span_.days = days;
  handed_out_ = 0;
  batch_size_ = 0;
  batch_next_ = 0;
  next_point_ = start;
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
    if (!next_date_ok_ ||
        (handed_out_ == 0 && point_after(next_point_, span_.last, span_.last_second))) {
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

// The batch from next_point_: as many days as the lanes hold, fewer where the
// span's count or the calendar ends first, or where the theory stops. The
// Julian Day of its first day is carried on from the last day of the batch
// before, when there was one.
void DaySequence::compute_batch() {
  const std::int64_t left = span_.days - handed_out_;
  const int wanted = static_cast<int>(std::min<std::int64_t>(left, astro::lane_count));
  // Only consecutive midnights carry a Julian Day; other steps work each out.
  const bool consecutive = span_.step == 1 && span_.step_seconds == 0 && span_.start_second == 0;
  LoopDate previous =
      carried_ ? batch_[static_cast<std::size_t>(batch_size_ - 1)].date : LoopDate{};
  double previous_jd = carried_ ? batch_[static_cast<std::size_t>(batch_size_ - 1)].julian_day : 0;
  batch_size_ = 0;
  batch_next_ = 0;
  std::array<double, astro::lane_count> julian_days{};
  SpanPoint point = next_point_;
  for (;;) {
    Day& day = batch_[static_cast<std::size_t>(batch_size_)];
    day.date = point.date;
    day.second = point.second;
    day.julian_day = consecutive && (batch_size_ > 0 || carried_)
                         ? julian_day_after(span_, previous, previous_jd, point.date)
                         : julian_day_of(span_, point.date, point.second);
    julian_days[static_cast<std::size_t>(batch_size_)] = day.julian_day;
    previous = point.date;
    previous_jd = day.julian_day;
    ++batch_size_;
    next_date_ok_ = step_point(point, span_);
    if (!next_date_ok_ || batch_size_ == wanted) break;
  }
  next_point_ = point;
  carried_ = true;

  const auto count = static_cast<std::size_t>(batch_size_);
  std::size_t filled = count;
  if (span_.places) {
    std::array<astro::ApparentPlace, astro::lane_count> places{};
    filled =
        source_->compute(std::span(julian_days.data(), count), std::span(places.data(), count));
    for (std::size_t i = 0; i < filled; ++i) batch_[i].place = places[i];
    if (observer_) {
      for (std::size_t i = 0; i < filled; ++i) {
        batch_[i].topocentric = observer_->place(batch_[i].place, batch_[i].julian_day);
      }
    }
  }
  if (search_) {
    for (std::size_t i = 0; i < filled; ++i) {
      if (!theory_->covers(batch_[i].julian_day)) {
        filled = i;
        break;
      }
      batch_[i].horizon = search_->day(batch_[i].julian_day);
    }
  }
  if (filled < count) {
    // Before the range's first day: a typed day before its month's start. The
    // sequence ends rather than print a place the theory does not hold.
    batch_size_ = static_cast<int>(filled);
    next_date_ok_ = false;
  }
}

}  // namespace tarvo

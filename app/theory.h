// SPDX-License-Identifier: MIT
// A theory, as the program holds it: what it is called, which dates it covers,
// how its days are computed, and how a run on threads cuts them into blocks.
// The program asks the theory it holds and never asks which one it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "app/loop_calendar.h"
#include "app/planets.h"
#include "astro/apparent.h"
#include "astro/elements.h"
#include "astro/observer.h"
#include "astro/search.h"
#include "astro/sky.h"

namespace tarvo {

struct LineFormat;  // row_format.h

// How the classical theory's days are computed: one by one in doubles, the
// reference, or a dozen at a time in the lanes of AVX2.
enum class DayPath { doubles, lanes };

// The fastest path this CPU runs.
DayPath best_day_path();

// The dates whose places a theory gives.
struct TheoryRange {
  LoopDate first;
  LoopDate last;
};

// Where a sequence's places come from: one body, by one theory, on one
// path. Each sequence (and so each worker thread) has its own; it may keep
// what it worked out for the days before (segments, a carried state).
class PlaceSource {
 public:
  virtual ~PlaceSource() = default;
  // The path the places are computed on.
  virtual DayPath path() const = 0;
  // Fills `places[i]` for the instants `julian_days[i]` (days, UT), in order,
  // and returns how many it filled: fewer where an instant lies outside the
  // theory, after which it fills none.
  virtual std::size_t compute(std::span<const double> julian_days,
                              std::span<astro::ApparentPlace> places) = 0;
  // Whether the theory has the equation of the equinoxes at hand from its
  // own nutation, and its value (radians) at the instant `julian_day` (UT):
  // what the apparent sidereal time adds to the mean one.
  virtual bool has_equation_of_the_equinoxes() const { return false; }
  virtual double equation_of_the_equinoxes(double /*julian_day*/) { return 0; }
  // The same places with what an observer looks up besides them
  // (astro/sky.h) in `sky[i]`; what the theory has not is left NaN.
  virtual std::size_t compute_sky(std::span<const double> julian_days,
                                  std::span<astro::ApparentPlace> places,
                                  std::span<astro::SkyQuantities> sky) = 0;
};

// What a search for one body's events takes from a theory, for one run on
// one thread: the body's apparent places, the Sun's, and the obliquity of the
// ecliptic the places are referred to, from one chain where the theory has
// one, so that the Earth and the nutation are computed once for the body and
// the Sun.
class EventPlaces {
 public:
  virtual ~EventPlaces() = default;
  // The body's place at the instant `julian_day` (days, UT), as places() gives it.
  virtual astro::ApparentPlace body(double julian_day) = 0;
  // The Sun's place at that instant, of the same equator and equinox.
  virtual astro::ApparentPlace sun(double julian_day) = 0;
  // Whether the theory has the obliquity of its ecliptic at hand; its value
  // (radians) and rate (radians per day) at `julian_day`. Without it the
  // search computes its own.
  virtual bool has_obliquity() const { return false; }
  virtual astro::search::Slope obliquity(double /*julian_day*/) { return {0, 0}; }
};

// How a run on threads shares out a theory's days: blocks of `block_days`
// for the workers, as many workers as the cores up to `worker_cap` (0: the
// cores are the limit), and whether what stops more workers from paying is
// the one writer, which takes and writes every line.
struct WorkShare {
  std::int64_t block_days;
  int worker_cap;
  bool writer_bound;
};

class Theory {
 public:
  virtual ~Theory() = default;
  // The word of -t and of a file that says what it holds: "classic", "precise".
  virtual std::string_view name() const = 0;
  // The title's words for it: "o teorie clasica", "o teorie precisa".
  virtual std::string_view title_words() const = 0;
  // The notices' words for it: "teoria clasica", "teoria precisa".
  virtual std::string_view notice_name() const = 0;
  // The dates it gives places for, in the loop's calendar.
  virtual TheoryRange range() const = 0;
  // Whether it gives the place at the instant `julian_day` (days, UT).
  virtual bool covers(double julian_day) const = 0;
  // The first and last instants it may be asked (days, UT): a search for
  // events samples the places around a day, and no further than these.
  virtual double first_instant() const = 0;
  virtual double last_instant() const = 0;
  // The equator and equinox its places are referred to, which tells the
  // sidereal time their hour angles are measured by.
  virtual astro::Equator equator() const = 0;
  // Whether its places are corrected for the light time, so that it has an
  // astrometric place and a light time to give.
  virtual bool has_light_time() const = 0;
  // How a run on threads shares out its days with rows of `format`.
  virtual WorkShare work_share(const LineFormat& format) const = 0;
  // Whether it gives the places of `body` (a planet, the Sun, the Moon).
  virtual bool has(Body body) const = 0;
  // The places of `body`, one it has; `path` chooses the classical theory's
  // path (nullopt: the fastest here), which another theory may not have.
  virtual std::unique_ptr<PlaceSource> places(Body body, std::optional<DayPath> path) const = 0;
  // What a search for the events of `body` (one it has) takes from it.
  virtual std::unique_ptr<EventPlaces> event_places(Body body) const = 0;
};

// The classical low-precision theory, the default, and the precise one.
const Theory& classic_theory();
const Theory& precise_theory();

// The theory -t names (either word, in any letter case), or nullptr.
const Theory* theory_named(std::string_view word);

}  // namespace tarvo

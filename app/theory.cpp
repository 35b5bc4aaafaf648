// SPDX-License-Identifier: MIT
#include "app/theory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "app/row_format.h"
#include "astro/delta_t.h"
#include "astro/lanes.h"
#include "astro/moon.h"
#include "astro/precise.h"
#include "astro/sun.h"
#include "astro/sun_apparent.h"

namespace tarvo {
namespace {

// Whether the rows are the classical result lines alone, whose days the
// lanes compute: a CSV run takes the doubles, and a site or the day's events
// cost many times the place of the day.
bool lines_in_lanes(const LineFormat& format) {
  return format.kind == LineKind::result_lines && format.places && !format.site && !format.events;
}

bool same_letters(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

// The classical theory's place of one instant, in doubles: the Sun, the
// planet's elements (its slot of the tables, then copied out) and its
// apparent place, in that order.
astro::ApparentPlace classical_place(double julian_day, astro::PlanetIndex planet) {
  const astro::SunPlace sun = astro::solar_position(julian_day);
  astro::ElementTables tables{};
  astro::mean_elements(julian_day, planet, tables);
  const astro::PlanetElements elements = astro::planet_slot(tables, planet);
  return astro::apparent_place(elements, julian_day, sun, planet);
}

class ClassicalPlaces final : public PlaceSource {
 public:
  ClassicalPlaces(astro::PlanetIndex planet, DayPath path) : planet_(planet), path_(path) {}
  DayPath path() const override { return path_; }

  std::size_t compute(std::span<const double> julian_days,
                      std::span<astro::ApparentPlace> places) override {
    const std::size_t count = julian_days.size();
    if (path_ == DayPath::doubles || count == 0) {
      for (std::size_t i = 0; i < count; ++i) places[i] = classical_place(julian_days[i], planet_);
      return count;
    }
    // A dozen at a time; lanes past the end repeat the last instant, and
    // their places are dropped.
    constexpr auto lanes_held = static_cast<std::size_t>(astro::lane_count);
    for (std::size_t first = 0; first < count; first += lanes_held) {
      std::array<double, astro::lane_count> lanes{};
      const std::size_t in_lanes = std::min(count - first, lanes_held);
      for (std::size_t i = 0; i < lanes.size(); ++i) {
        lanes[i] = julian_days[first + std::min(i, in_lanes - 1)];
      }
      const std::array<astro::ApparentPlace, astro::lane_count> computed =
          astro::apparent_places_in_lanes(lanes, planet_);
      std::copy_n(computed.begin(), in_lanes, places.begin() + static_cast<std::ptrdiff_t>(first));
    }
    return count;
  }

  // In doubles, whatever the path: a CSV row, the one that shows these, takes
  // the doubles.
  std::size_t compute_sky(std::span<const double> julian_days,
                          std::span<astro::ApparentPlace> places,
                          std::span<astro::SkyQuantities> sky) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      const double julian_day = julian_days[i];
      const astro::SunPlace sun = astro::solar_position(julian_day);
      astro::ElementTables tables{};
      astro::mean_elements(julian_day, planet_, tables);
      const astro::PlanetElements elements = astro::planet_slot(tables, planet_);
      places[i] = astro::apparent_place(elements, julian_day, sun, planet_);
      sky[i] = astro::classical_sky(places[i], sun, julian_day, planet_);
    }
    return julian_days.size();
  }

 private:
  astro::PlanetIndex planet_;
  DayPath path_;
};

// The classical Sun (astro/sun.h): its right ascension, declination and
// radius vector, of the mean equator and equinox of date; seen full, with the
// magnitude of its distance.
class ClassicalSunPlaces final : public PlaceSource {
 public:
  DayPath path() const override { return DayPath::doubles; }
  std::size_t compute(std::span<const double> julian_days,
                      std::span<astro::ApparentPlace> places) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      places[i] = place_of(astro::solar_theory(julian_days[i]));
    }
    return julian_days.size();
  }
  std::size_t compute_sky(std::span<const double> julian_days,
                          std::span<astro::ApparentPlace> places,
                          std::span<astro::SkyQuantities> sky) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      const astro::SolarTheory sun = astro::solar_theory(julian_days[i]);
      places[i] = place_of(sun);
      sky[i] = astro::classical_sun_sky(places[i], sun.obliquity, julian_days[i]);
    }
    return julian_days.size();
  }

 private:
  static astro::ApparentPlace place_of(const astro::SolarTheory& sun) {
    constexpr double hours_per_radian = 12 / 3.141592653589793238462643;
    constexpr double degrees_per_radian = 180 / 3.141592653589793238462643;
    return {sun.right_ascension * hours_per_radian, sun.declination * degrees_per_radian, 0,
            astro::precise::sun_magnitude(sun.radius_vector), sun.radius_vector};
  }
};

// The place of one instant from a source.
astro::ApparentPlace place_at(PlaceSource& source, double julian_day) {
  astro::ApparentPlace place{};
  source.compute(std::span<const double>(&julian_day, 1),
                 std::span<astro::ApparentPlace>(&place, 1));
  return place;
}

// The classical theory's events: the body's places in doubles, one instant at
// a time as the search asks them, and the Sun of the classical theory's
// rectangular coordinates (astro::sun_apparent::classical_place), of the mean
// equator of date, whose ecliptic the search takes by the mean obliquity.
class ClassicalEventPlaces final : public EventPlaces {
 public:
  explicit ClassicalEventPlaces(std::unique_ptr<PlaceSource> body) : body_(std::move(body)) {}
  astro::ApparentPlace body(double julian_day) override { return place_at(*body_, julian_day); }
  astro::ApparentPlace sun(double julian_day) override {
    return astro::sun_apparent::classical_place(julian_day);
  }

 private:
  std::unique_ptr<PlaceSource> body_;
};

class Classical final : public Theory {
 public:
  std::string_view name() const override { return "classic"; }
  std::string_view title_words() const override { return "o teorie clasica"; }
  std::string_view notice_name() const override { return "teoria clasica"; }
  TheoryRange range() const override { return {first_loop_date, last_loop_date}; }
  bool covers(double) const override { return true; }
  double first_instant() const override { return -std::numeric_limits<double>::infinity(); }
  double last_instant() const override { return std::numeric_limits<double>::infinity(); }
  // Its places are of the mean equator and equinox of date: no nutation.
  astro::Equator equator() const override { return astro::Equator::mean_of_date; }
  bool has_light_time() const override { return false; }
  // The result lines come in blocks of a whole number of lane batches, so
  // that a block's days meet the lanes in the groups of a run on one thread,
  // and enough that a block (some 250 µs of work) outweighs handing it over.
  // A worker computes a day in the lanes and formats its two lines in some
  // 175 ns, and the writer takes and writes them in some 30: eight workers
  // make a day every 22 ns, a little faster than the writer takes them, and
  // two more keep it fed when other work on the machine slows them down (on
  // a loaded machine ten took 0.64 times the time of eight); more only add
  // to the memory and to the strain on the caches the writer reads through.
  // Any other row (a CSV row, in doubles with every double in full; what a
  // site sees; the day's events) costs its worker 0.8 to 4 µs a day, five to
  // twenty times as much, and the writer little more than a result line: the
  // cores are the limit, and a quarter as many days make a block's work.
  WorkShare work_share(const LineFormat& format) const override {
    if (lines_in_lanes(format)) return {160 * astro::lane_count, 10, true};
    return {40 * astro::lane_count, 0, false};
  }
  // The planets and the Sun; its Moon would be arcminutes off, not worth a place.
  bool has(Body body) const override { return is_planet(body) || body == sun_body; }
  std::unique_ptr<PlaceSource> places(Body planet, std::optional<DayPath> path) const override {
    if (planet == sun_body) return std::make_unique<ClassicalSunPlaces>();
    DayPath taken = path.value_or(best_day_path());
    if (taken == DayPath::lanes && !astro::lanes_available()) taken = DayPath::doubles;
    return std::make_unique<ClassicalPlaces>(planet, taken);
  }
  std::unique_ptr<EventPlaces> event_places(Body body) const override {
    return std::make_unique<ClassicalEventPlaces>(places(body, DayPath::doubles));
  }
};

// The precise theory keeps its own state from instant to instant (the
// segments it interpolates), so each instant asks it in turn.
class PrecisePlaces final : public PlaceSource {
 public:
  explicit PrecisePlaces(astro::PlanetIndex planet) : planet_(planet), ephemeris_(planet) {}
  DayPath path() const override { return DayPath::doubles; }

  std::size_t compute(std::span<const double> julian_days,
                      std::span<astro::ApparentPlace> places) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      if (!astro::precise::covers(julian_days[i])) return i;
      places[i] = ephemeris_.place(julian_days[i]);
    }
    return julian_days.size();
  }

  // From the nutation segments the places are computed with (without the
  // complementary terms, under 3 milliarcseconds).
  bool has_equation_of_the_equinoxes() const override { return true; }
  double equation_of_the_equinoxes(double julian_day) override {
    const double tt =
        julian_day + astro::delta_t_seconds(astro::decimal_year(julian_day)) / 86400.0;
    return ephemeris_.nutation(tt).equation_of_the_equinoxes();
  }

  std::size_t compute_sky(std::span<const double> julian_days,
                          std::span<astro::ApparentPlace> places,
                          std::span<astro::SkyQuantities> sky) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      if (!astro::precise::covers(julian_days[i])) return i;
      const astro::precise::Sighting sighted = ephemeris_.sighting(julian_days[i]);
      places[i] = sighted.apparent.place;
      sky[i] = astro::precise::sky_quantities(sighted, planet_);
    }
    return julian_days.size();
  }

 private:
  astro::PlanetIndex planet_;
  astro::precise::Ephemeris ephemeris_;
};

class PreciseSunPlaces final : public PlaceSource {
 public:
  DayPath path() const override { return DayPath::doubles; }
  std::size_t compute(std::span<const double> julian_days,
                      std::span<astro::ApparentPlace> places) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      if (!astro::precise::covers(julian_days[i])) return i;
      places[i] = sun_.place(julian_days[i]);
    }
    return julian_days.size();
  }
  std::size_t compute_sky(std::span<const double> julian_days,
                          std::span<astro::ApparentPlace> places,
                          std::span<astro::SkyQuantities> sky) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      if (!astro::precise::covers(julian_days[i])) return i;
      const astro::precise::Sighting sighted = sun_.sighting(julian_days[i]);
      places[i] = sighted.apparent.place;
      sky[i] = astro::precise::sun_sky_quantities(sighted);
    }
    return julian_days.size();
  }

 private:
  astro::precise::SunEphemeris sun_;
};

// The Moon of ELP 2000-82B on its segments (astro/moon.h), its apparent place
// of date from the Earth's centre, reduced with the precise chain's tracks.
class PreciseMoonPlaces final : public PlaceSource {
 public:
  DayPath path() const override { return DayPath::doubles; }
  std::size_t compute(std::span<const double> julian_days,
                      std::span<astro::ApparentPlace> places) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      if (!astro::precise::covers(julian_days[i])) return i;
      const astro::moon::MoonPlace moon = moon_.place_at_ut(julian_days[i]);
      places[i] = {moon.right_ascension, moon.declination, moon.phase_angle, moon.magnitude,
                   moon.geocentric_distance};
    }
    return julian_days.size();
  }
  std::size_t compute_sky(std::span<const double> julian_days,
                          std::span<astro::ApparentPlace> places,
                          std::span<astro::SkyQuantities> sky) override {
    for (std::size_t i = 0; i < julian_days.size(); ++i) {
      if (!astro::precise::covers(julian_days[i])) return i;
      const astro::moon::MoonPlace moon = moon_.place_at_ut(julian_days[i]);
      places[i] = {moon.right_ascension, moon.declination, moon.phase_angle, moon.magnitude,
                   moon.geocentric_distance};
      sky[i] = astro::moon::sky_quantities(moon);
    }
    return julian_days.size();
  }

 private:
  astro::moon::Ephemeris moon_;
};

astro::search::Slope slope_of(const astro::precise::Obliquity& obliquity) {
  return {obliquity.value, obliquity.rate};
}

// A planet's events by the precise theory: the planet, the Sun and the
// obliquity all from the planet's one Ephemeris, so that its Earth and its
// nutation serve the three.
class PrecisePlanetEventPlaces final : public EventPlaces {
 public:
  explicit PrecisePlanetEventPlaces(astro::PlanetIndex planet) : ephemeris_(planet) {}
  astro::ApparentPlace body(double julian_day) override { return ephemeris_.place(julian_day); }
  astro::ApparentPlace sun(double julian_day) override { return ephemeris_.sun_place(julian_day); }
  bool has_obliquity() const override { return true; }
  astro::search::Slope obliquity(double julian_day) override {
    return slope_of(ephemeris_.obliquity(julian_day));
  }

 private:
  astro::precise::Ephemeris ephemeris_;
};

// The Sun's or the Moon's events by the precise theory: the Sun and the
// obliquity from one SunEphemeris, the Moon from its own source.
class PreciseSunEventPlaces final : public EventPlaces {
 public:
  explicit PreciseSunEventPlaces(std::unique_ptr<PlaceSource> moon) : moon_(std::move(moon)) {}
  astro::ApparentPlace body(double julian_day) override {
    return moon_ ? place_at(*moon_, julian_day) : sun_.place(julian_day);
  }
  astro::ApparentPlace sun(double julian_day) override { return sun_.place(julian_day); }
  bool has_obliquity() const override { return true; }
  astro::search::Slope obliquity(double julian_day) override {
    return slope_of(sun_.obliquity(julian_day));
  }

 private:
  astro::precise::SunEphemeris sun_;
  std::unique_ptr<PlaceSource> moon_;  // null for the Sun's own events
};

class Precise final : public Theory {
 public:
  std::string_view name() const override { return "precise"; }
  std::string_view title_words() const override { return "o teorie precisa"; }
  std::string_view notice_name() const override { return "teoria precisa"; }
  TheoryRange range() const override {
    return {{astro::precise::first_year, 1, 1}, {astro::precise::last_year, 12, 31}};
  }
  bool covers(double julian_day) const override { return astro::precise::covers(julian_day); }
  double first_instant() const override { return astro::precise::first_julian_day; }
  double last_instant() const override { return astro::precise::last_julian_day + 1; }
  astro::Equator equator() const override { return astro::Equator::true_of_date; }
  bool has_light_time() const override { return true; }
  // A precise day costs some eight times a classical one, so its blocks are
  // shorter, and long enough that the segments a worker fits for a block
  // (the planet's, the Earth's, the nutation's) mostly serve days of its
  // own: the first line of a run, which waits for a whole block, comes in
  // about 5 ms. The writer is far from busy; but each worker fits the
  // segments of its own blocks, and past eleven workers (248 to 258 ns a
  // day on 11 to 14, 311 on 8, 1341 on one thread) more only take memory,
  // some 0.7 MB each.
  WorkShare work_share(const LineFormat&) const override {
    return {84 * astro::lane_count, 11, false};
  }
  bool has(Body body) const override { return body >= 1 && body <= last_body; }
  std::unique_ptr<PlaceSource> places(Body planet, std::optional<DayPath>) const override {
    if (planet == sun_body) return std::make_unique<PreciseSunPlaces>();
    if (planet == moon_body) return std::make_unique<PreciseMoonPlaces>();
    return std::make_unique<PrecisePlaces>(planet);
  }
  std::unique_ptr<EventPlaces> event_places(Body body) const override {
    if (body == sun_body) return std::make_unique<PreciseSunEventPlaces>(nullptr);
    if (body == moon_body) {
      return std::make_unique<PreciseSunEventPlaces>(std::make_unique<PreciseMoonPlaces>());
    }
    return std::make_unique<PrecisePlanetEventPlaces>(body);
  }
};

}  // namespace

DayPath best_day_path() {
  return astro::lanes_available() ? DayPath::lanes : DayPath::doubles;
}

const Theory& classic_theory() {
  static const Classical theory;
  return theory;
}

const Theory& precise_theory() {
  static const Precise theory;
  return theory;
}

const Theory* theory_named(std::string_view word) {
  if (same_letters(word, "classic") || same_letters(word, "clasica")) return &classic_theory();
  if (same_letters(word, "precise") || same_letters(word, "precisa")) return &precise_theory();
  return nullptr;
}

}  // namespace tarvo

// SPDX-License-Identifier: MIT
#include "astro/phenomena.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "astro/delta_t.h"
#include "astro/search.h"

namespace astro::phenomena {

namespace {

using Vector = std::array<double, 3>;

constexpr double pi = M_PI;
constexpr double seconds_per_day = 86400;
constexpr double radians_per_degree = pi / 180;
constexpr double radians_per_hour = pi / 12;

constexpr double sample_step = 1;            // days: see planet_events
constexpr double crossing_tolerance = 1e-6;  // days, 0.09 s
constexpr double turn_tolerance = 1e-5;      // days, 0.9 s: an extremum is flat
constexpr int most_polishing_steps = 6;

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double norm(const Vector& a) {
  return std::sqrt(dot(a, a));
}

// An angle (radians) brought within -pi..pi.
double wrapped(double angle) {
  return std::remainder(angle, 2 * pi);
}

// A vector of the ecliptic of date with its rate per day.
struct Motion {
  Vector position;  // AU
  Vector rate;      // AU/day
};

// The ecliptic longitude of `v`, radians, -pi..pi.
double longitude(const Vector& v) {
  return std::atan2(v[1], v[0]);
}

// Its rate, radians per day.
double longitude_rate(const Motion& m) {
  const Vector& v = m.position;
  const Vector& r = m.rate;
  return (v[0] * r[1] - v[1] * r[0]) / (v[0] * v[0] + v[1] * v[1]);
}

// The longitude of `body` less the longitude of `sun`, radians, -pi..pi,
// from the vectors themselves (no difference of two arctangents).
double longitude_difference(const Vector& body, const Vector& sun) {
  return std::atan2(sun[0] * body[1] - sun[1] * body[0], sun[0] * body[0] + sun[1] * body[1]);
}

// The angle between two directions, radians, 0..pi (well conditioned at both
// ends).
double angle_between(const Vector& a, const Vector& b) {
  const Vector cross{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                     a[0] * b[1] - a[1] * b[0]};
  return std::atan2(norm(cross), dot(a, b));
}

// The rate of the cosine of the angle between two moving directions, per day:
// d/dt (a.b / |a||b|), each unit vector's rate being its vector's rate less
// the part along it.
double cosine_rate(const Motion& a, const Motion& b) {
  const double na = norm(a.position);
  const double nb = norm(b.position);
  Vector ua{}, ub{}, ra{}, rb{};
  for (std::size_t c = 0; c < 3; ++c) {
    ua[c] = a.position[c] / na;
    ub[c] = b.position[c] / nb;
  }
  const double along_a = dot(ua, a.rate);
  const double along_b = dot(ub, b.rate);
  for (std::size_t c = 0; c < 3; ++c) {
    ra[c] = (a.rate[c] - ua[c] * along_a) / na;
    rb[c] = (b.rate[c] - ub[c] * along_b) / nb;
  }
  return dot(ra, ub) + dot(ua, rb);
}

// The rate of the distance, AU/day.
double distance_rate(const Motion& m) {
  return dot(m.position, m.rate) / norm(m.position);
}

// The obliquity's track: the nutation's shortest terms (5.6 to 13.7 days)
// want 24 nodes over 40 days, within 0.5 milliarcsecond of the series.
constexpr TrackSpacing obliquity_spacing{40, 24};

// A body's place, from its theory directly or through a track of the theory's
// equatorial vectors of date at nodes.
class BodyTrack {
 public:
  BodyTrack(const PlaceFunction& place, const SearchSetup& setup, TrackSpacing spacing)
      : place_(place),
        track_([this](double t) { return equatorial(place_(t)); }, spacing, setup.theory_first,
               setup.theory_last) {}
  BodyTrack(const BodyTrack&) = delete;
  BodyTrack& operator=(const BodyTrack&) = delete;

  // The equatorial vector of date (AU) of a place.
  static Vector equatorial(const ApparentPlace& p) {
    const double ra = p.right_ascension * radians_per_hour;
    const double dec = p.declination * radians_per_degree;
    const double d = p.geocentric_distance;
    return Vector{d * std::cos(dec) * std::cos(ra), d * std::cos(dec) * std::sin(ra),
                  d * std::sin(dec)};
  }
  // The theory's own place at `t` (days, UT).
  ApparentPlace exact(double t) const { return place_(t); }
  // The interpolated equatorial vector and its rate at `t`.
  Motion at(double t) {
    Motion m{};
    track_.at(t, m.position, &m.rate);
    return m;
  }

 private:
  const PlaceFunction& place_;
  PlaceTrack track_;
};

// What every body's search shares: the obliquity of date, the Sun's track,
// and the turn of equatorial vectors onto the ecliptic.
class Sky {
 public:
  Sky(const PlaceFunction& sun_place, const SearchSetup& setup)
      : given_obliquity_(setup.obliquity),
        obliquity_(
            [equator = setup.equator](double t) {
              return Vector{obliquity_of_date(t, equator), 0, 0};
            },
            obliquity_spacing, setup.theory_first, setup.theory_last),
        sun_(sun_place, setup, setup.sun_spacing) {}

  // The obliquity (radians) and its rate (radians per day) at `t`: the
  // body's and the Sun's turn at one instant take one, kept.
  search::Slope obliquity(double t) {
    if (t == obliquity_at_) return obliquity_kept_;
    if (given_obliquity_) {
      obliquity_kept_ = given_obliquity_(t);
    } else {
      Vector eps{}, eps_rate{};
      obliquity_.at(t, eps, &eps_rate);
      obliquity_kept_ = {eps[0], eps_rate[0]};
    }
    obliquity_at_ = t;
    return obliquity_kept_;
  }

  // The ecliptic vector of date and its rate at `t` of the equatorial `m`
  // (the turn's own rate, from the obliquity's, included: the nutation's
  // fortnightly term turns the ecliptic by 0.05" a day, which would move a
  // station of Neptune by a minute).
  Motion ecliptic(const Motion& m, double t) {
    const search::Slope eps = obliquity(t);
    const double c = std::cos(eps.value);
    const double s = std::sin(eps.value);
    const Vector& p = m.position;
    const Vector& r = m.rate;
    const double w = eps.rate;  // radians per day
    const double y = p[1] * c + p[2] * s;
    const double z = -p[1] * s + p[2] * c;
    return Motion{{p[0], y, z}, {r[0], r[1] * c + r[2] * s + w * z, -r[1] * s + r[2] * c - w * y}};
  }
  // The ecliptic vector of date (AU) of a place of the theory at `t`.
  Vector ecliptic(const ApparentPlace& place, double t) {
    return ecliptic_vector(place, obliquity(t).value);
  }
  Motion body_at(BodyTrack& body, double t) { return ecliptic(body.at(t), t); }
  Motion sun_at(double t) { return body_at(sun_, t); }

  // The theories' own places at `t`, as ecliptic vectors.
  struct Exact {
    ApparentPlace place;
    Vector position;  // AU, ecliptic of date
  };
  Exact exact(const BodyTrack& body, double t) {
    const ApparentPlace p = body.exact(t);
    return Exact{p, ecliptic(p, t)};
  }
  Exact sun_exact(double t) { return exact(sun_, t); }

 private:
  std::function<search::Slope(double)> given_obliquity_;
  PlaceTrack obliquity_;
  double obliquity_at_ = std::numeric_limits<double>::quiet_NaN();  // the instant kept
  search::Slope obliquity_kept_{0, 0};
  BodyTrack sun_;
};

// A crossing of `target` (radians) by an angle sampled as `a` then `b`
// (radians) that moves less than a quarter turn between the samples: the
// two differences from the target, brought within -pi..pi, are within a
// quarter turn and of opposite signs (a zero counts with the positive side,
// so a root on a sample is found once, in one of its two steps).
bool crosses(double a, double b, double target) {
  const double from_a = wrapped(a - target);
  const double from_b = wrapped(b - target);
  return std::abs(from_a) < pi / 2 && std::abs(from_b) < pi / 2 && (from_a < 0) != (from_b < 0);
}

bool changes_sign(double a, double b) {
  return (a < 0) != (b < 0);
}

// The instant within [ta, tb] where `angle_at(t)` (radians, with its rate per
// day, from the tracks) passes `target`, the bracket found by crosses(); then
// Newton's steps on `exact_angle_at(t)` (the theories' own angle) with the
// tracks' rate, so that the instant is the theories' and not the
// interpolation's.
template <class AngleAt, class ExactAngleAt>
double crossing(AngleAt&& angle_at, ExactAngleAt&& exact_angle_at, double ta, double tb,
                double target) {
  const auto offset = [&](double t) {
    const search::Slope s = angle_at(t);
    return search::Slope{wrapped(s.value - target), s.rate};
  };
  const search::Slope a = offset(ta);
  const search::Slope b = offset(tb);
  const double span = tb - ta;
  const double guess =
      ta + span * search::cubic_root(a.value, a.rate * span, b.value, b.rate * span);
  double t =
      search::find_root_with_rate(offset, ta, a.value, tb, b.value, guess, crossing_tolerance);
  for (int i = 0; i < most_polishing_steps; ++i) {
    const double step = wrapped(exact_angle_at(t) - target) / angle_at(t).rate;
    t -= step;
    if (std::abs(step) < crossing_tolerance) break;
  }
  return t;
}

// The root within [ta, tb] of `rate_at` (a rate from the tracks), whose
// values there, ra and rb, differ in sign: an extremum.
template <class RateAt>
double turn(RateAt&& rate_at, double ta, double ra, double tb, double rb) {
  return search::find_root(rate_at, ta, ra, tb, rb, turn_tolerance);
}

// The event of `kind` at `t` with the body's place there by the theories.
Event event_at(EventKind kind, double t, const Sky::Exact& body, const Sky::Exact& sun) {
  double lon = longitude(body.position) / radians_per_degree;
  if (lon < 0) lon += 360;
  return Event{kind,
               t,
               angle_between(body.position, sun.position) / radians_per_degree,
               lon,
               body.place.geocentric_distance,
               body.place.magnitude};
}

// The sampled instants from first to last, a step apart, last the last.
template <class Visit>
void for_each_step(double first, double last, Visit&& visit) {
  const double steps = std::ceil((last - first) / sample_step);
  double previous = first;
  for (double i = 1; i <= steps; ++i) {
    const double next = i == steps ? last : first + i * sample_step;
    visit(previous, next);
    previous = next;
  }
}

void in_time_order(std::vector<Event>& events, double first, double last) {
  std::erase_if(events,
                [&](const Event& e) { return !(e.julian_day >= first && e.julian_day <= last); });
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.julian_day < b.julian_day; });
}

// What the samples hold of a body and the Sun at one instant.
struct PairSample {
  double difference;      // radians, the body's longitude less the Sun's
  double longitude_rate;  // radians per day, the body's
  double cosine_rate;     // per day, of the cosine of the elongation
  double distance_rate;   // AU per day, the body's
};

PairSample pair_sample(const Motion& body, const Motion& sun) {
  return PairSample{longitude_difference(body.position, sun.position), longitude_rate(body),
                    cosine_rate(body, sun), distance_rate(body)};
}

}  // namespace

std::string_view event_name(EventKind kind) {
  switch (kind) {
    case EventKind::conjunction:
      return "conjunction";
    case EventKind::inferior_conjunction:
      return "inferior_conjunction";
    case EventKind::superior_conjunction:
      return "superior_conjunction";
    case EventKind::opposition:
      return "opposition";
    case EventKind::greatest_elongation_east:
      return "greatest_elongation_east";
    case EventKind::greatest_elongation_west:
      return "greatest_elongation_west";
    case EventKind::station_retrograde:
      return "station_retrograde";
    case EventKind::station_direct:
      return "station_direct";
    case EventKind::closest_approach:
      return "closest_approach";
    case EventKind::new_moon:
      return "new_moon";
    case EventKind::first_quarter:
      return "first_quarter";
    case EventKind::full_moon:
      return "full_moon";
    case EventKind::last_quarter:
      return "last_quarter";
    case EventKind::perigee:
      return "perigee";
    case EventKind::apogee:
      return "apogee";
    case EventKind::march_equinox:
      return "march_equinox";
    case EventKind::june_solstice:
      return "june_solstice";
    case EventKind::september_equinox:
      return "september_equinox";
    case EventKind::december_solstice:
      return "december_solstice";
  }
  return "";
}

double obliquity_of_date(double julian_day_ut, Equator equator) {
  const double tt = julian_day_ut + delta_t_seconds(decimal_year(julian_day_ut)) / seconds_per_day;
  const double mean = eraObl06(tt, 0);
  if (equator == Equator::mean_of_date) return mean;
  double dpsi = 0, deps = 0;
  eraNut00b(tt, 0, &dpsi, &deps);
  return mean + deps;
}

std::array<double, 3> ecliptic_vector(const ApparentPlace& place, double obliquity) {
  const double ra = place.right_ascension * radians_per_hour;
  const double dec = place.declination * radians_per_degree;
  const double d = place.geocentric_distance;
  const double x = d * std::cos(dec) * std::cos(ra);
  const double y = d * std::cos(dec) * std::sin(ra);
  const double z = d * std::sin(dec);
  const double c = std::cos(obliquity);
  const double s = std::sin(obliquity);
  return {x, y * c + z * s, -y * s + z * c};
}

std::vector<std::vector<Event>> planets_events(std::span<const PlanetPlaces> planets,
                                               const PlaceFunction& sun_place,
                                               const SearchSetup& setup, double first,
                                               double last) {
  std::vector<std::vector<Event>> found(planets.size());
  if (!(first <= last) || planets.empty()) return found;
  Sky sky(sun_place, setup);

  // One planet's search: its track, its events, its last sample.
  struct Search {
    PlanetIndex planet;
    bool inner;
    BodyTrack body;
    std::vector<Event>& events;
    PairSample previous;
  };
  std::vector<std::unique_ptr<Search>> searches;
  for (std::size_t i = 0; i < planets.size(); ++i) {
    const PlanetIndex planet = planets[i].planet;
    searches.push_back(std::unique_ptr<Search>(
        new Search{planet,
                   planet == 1 || planet == 2,
                   BodyTrack(planets[i].place, setup, planet_search_spacing),
                   found[i],
                   {}}));
  }

  Motion sun = sky.sun_at(first);
  for (auto& search : searches)
    search->previous = pair_sample(sky.body_at(search->body, first), sun);
  for_each_step(first, last, [&](double ta, double tb) {
    sun = sky.sun_at(tb);
    for (auto& search : searches) {
      BodyTrack& body = search->body;
      const PairSample a = search->previous;
      const PairSample b = pair_sample(sky.body_at(body, tb), sun);
      search->previous = b;
      std::vector<Event>& events = search->events;

      const auto difference_at = [&](double t) {
        const Motion p = sky.body_at(body, t);
        const Motion s = sky.sun_at(t);
        return search::Slope{longitude_difference(p.position, s.position),
                             longitude_rate(p) - longitude_rate(s)};
      };
      const auto exact_difference_at = [&](double t) {
        return longitude_difference(sky.exact(body, t).position, sky.sun_exact(t).position);
      };
      const auto add = [&](EventKind kind, double t) {
        events.push_back(event_at(kind, t, sky.exact(body, t), sky.sun_exact(t)));
      };

      if (crosses(a.difference, b.difference, 0)) {
        const double t = crossing(difference_at, exact_difference_at, ta, tb, 0);
        const Sky::Exact p = sky.exact(body, t);
        const Sky::Exact s = sky.sun_exact(t);
        EventKind kind = EventKind::conjunction;
        if (search->inner) {
          kind = p.place.geocentric_distance < s.place.geocentric_distance
                     ? EventKind::inferior_conjunction
                     : EventKind::superior_conjunction;
        }
        events.push_back(event_at(kind, t, p, s));
      }
      if (!search->inner && crosses(a.difference, b.difference, pi)) {
        add(EventKind::opposition, crossing(difference_at, exact_difference_at, ta, tb, pi));
      }
      if (changes_sign(a.longitude_rate, b.longitude_rate)) {
        const double t = turn([&](double u) { return longitude_rate(sky.body_at(body, u)); }, ta,
                              a.longitude_rate, tb, b.longitude_rate);
        add(b.longitude_rate < 0 ? EventKind::station_retrograde : EventKind::station_direct, t);
      }
      // The cosine of the elongation least: the elongation greatest.
      if (search->inner && a.cosine_rate < 0 && b.cosine_rate >= 0) {
        const double t =
            turn([&](double u) { return cosine_rate(sky.body_at(body, u), sky.sun_at(u)); }, ta,
                 a.cosine_rate, tb, b.cosine_rate);
        add(difference_at(t).value > 0 ? EventKind::greatest_elongation_east
                                       : EventKind::greatest_elongation_west,
            t);
      }
      if (a.distance_rate < 0 && b.distance_rate >= 0) {
        add(EventKind::closest_approach,
            turn([&](double u) { return distance_rate(sky.body_at(body, u)); }, ta, a.distance_rate,
                 tb, b.distance_rate));
      }
    }
  });
  for (std::vector<Event>& events : found) in_time_order(events, first, last);
  return found;
}

std::vector<Event> planet_events(PlanetIndex planet, const PlaceFunction& planet_place,
                                 const PlaceFunction& sun_place, const SearchSetup& setup,
                                 double first, double last) {
  const PlanetPlaces one[] = {{planet, planet_place}};
  return std::move(planets_events(one, sun_place, setup, first, last).front());
}

std::vector<Event> moon_events(const PlaceFunction& moon_place, const PlaceFunction& sun_place,
                               const SearchSetup& setup, double first, double last) {
  std::vector<Event> events;
  if (!(first <= last)) return events;
  Sky sky(sun_place, setup);
  BodyTrack moon(moon_place, setup, moon_track_spacing);

  const auto difference_at = [&](double t) {
    const Motion m = sky.body_at(moon, t);
    const Motion s = sky.sun_at(t);
    return search::Slope{longitude_difference(m.position, s.position),
                         longitude_rate(m) - longitude_rate(s)};
  };
  const auto exact_difference_at = [&](double t) {
    return longitude_difference(sky.exact(moon, t).position, sky.sun_exact(t).position);
  };
  const auto distance_rate_at = [&](double t) { return distance_rate(moon.at(t)); };
  const auto add = [&](EventKind kind, double t) {
    events.push_back(event_at(kind, t, sky.exact(moon, t), sky.sun_exact(t)));
  };
  constexpr std::array<EventKind, 4> quarters{EventKind::new_moon, EventKind::first_quarter,
                                              EventKind::full_moon, EventKind::last_quarter};

  double a_difference = difference_at(first).value;
  double a_distance_rate = distance_rate_at(first);
  for_each_step(first, last, [&](double ta, double tb) {
    const double b_difference = difference_at(tb).value;
    const double b_distance_rate = distance_rate_at(tb);
    for (std::size_t q = 0; q < quarters.size(); ++q) {
      const double target = static_cast<double>(q) * pi / 2;
      if (crosses(a_difference, b_difference, target)) {
        add(quarters[q], crossing(difference_at, exact_difference_at, ta, tb, target));
      }
    }
    if (changes_sign(a_distance_rate, b_distance_rate)) {
      const double t = turn(distance_rate_at, ta, a_distance_rate, tb, b_distance_rate);
      add(b_distance_rate >= 0 ? EventKind::perigee : EventKind::apogee, t);
    }
    a_difference = b_difference;
    a_distance_rate = b_distance_rate;
  });
  in_time_order(events, first, last);
  return events;
}

std::vector<Event> sun_events(const PlaceFunction& sun_place, const SearchSetup& setup,
                              double first, double last) {
  std::vector<Event> events;
  if (!(first <= last)) return events;
  Sky sky(sun_place, setup);

  const auto longitude_at = [&](double t) {
    const Motion s = sky.sun_at(t);
    return search::Slope{longitude(s.position), longitude_rate(s)};
  };
  const auto exact_longitude_at = [&](double t) { return longitude(sky.sun_exact(t).position); };
  constexpr std::array<EventKind, 4> seasons{EventKind::march_equinox, EventKind::june_solstice,
                                             EventKind::september_equinox,
                                             EventKind::december_solstice};

  double a_longitude = longitude_at(first).value;
  for_each_step(first, last, [&](double ta, double tb) {
    const double b_longitude = longitude_at(tb).value;
    for (std::size_t q = 0; q < seasons.size(); ++q) {
      const double target = static_cast<double>(q) * pi / 2;
      if (crosses(a_longitude, b_longitude, target)) {
        const double t = crossing(longitude_at, exact_longitude_at, ta, tb, target);
        const Sky::Exact s = sky.sun_exact(t);
        events.push_back(event_at(seasons[q], t, s, s));
      }
    }
    a_longitude = b_longitude;
  });
  in_time_order(events, first, last);
  return events;
}

}  // namespace astro::phenomena

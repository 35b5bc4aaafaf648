// SPDX-License-Identifier: MIT
#include "astro/rise_set.h"

#include <cmath>
#include <limits>
#include <utility>

#include "astro/search.h"

namespace astro {

namespace {

constexpr int steps_per_day = 6;           // samples 4 h apart
constexpr double event_tolerance = 1e-6;   // days, 0.09 s
constexpr double turn_tolerance = 1e-5;    // days, 0.9 s: a culmination's altitude is flat
// How far from the horizon's altitude (in the sine of the altitude) a cubic
// through two samples must keep its extreme value for the culmination between
// them to be left unsearched. Over 4 h of a motion that turns once a day the
// cubic errs by 3e-3 at most (the fourth derivative's bound, (2 pi)^4 h^4 / 384).
constexpr double clear_margin = 0.01;
constexpr double radians_per_hour = pi / 12;

// The extreme value within [0, 1] of the cubic through (0, fa) and (1, fb)
// with slopes ma and mb (per unit of s) of opposite signs (Hermite's form):
// its derivative, a quadratic, has one root in between, taken in the form
// that does not cancel (Press et al., Numerical Recipes, 3rd ed., 5.6.4).
double cubic_extremum(double fa, double ma, double fb, double mb) {
  const double a = 6 * (fa - fb) + 3 * (ma + mb);
  const double b = 6 * (fb - fa) - 4 * ma - 2 * mb;
  const double c = ma;
  const double root = std::sqrt(std::fmax(b * b - 4 * a * c, 0.0));
  const double q = -(b + std::copysign(root, b)) / 2;
  double s = 0.5;
  if (q != 0) {
    const double first = c / q;
    const double second = a != 0 ? q / a : first;
    s = first >= 0 && first <= 1 ? first : second;
  }
  s = std::fmin(std::fmax(s, 0.0), 1.0);
  const double s2 = s * s;
  const double s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * fa + (s3 - 2 * s2 + s) * ma + (-2 * s3 + 3 * s2) * fb +
         (s3 - s2) * mb;
}

void add(HorizonDay& day, HorizonEventKind kind, double t, const Horizontal& seen) {
  if (day.count < HorizonDay::capacity) {
    day.events[static_cast<std::size_t>(day.count)] = {kind, t, seen.azimuth, seen.altitude};
    ++day.count;
  }
}

}  // namespace

RiseSetSearch::RiseSetSearch(const Site& site, Equator equator, PlaceFunction place,
                             TrackSpacing spacing, double first, double last)
    : site_(site_geometry(site)),
      clock_(equator),
      theory_(std::move(place)),
      track_(
          [this](double t) {
            // The right ascension counted from where the mean sidereal time
            // counts it: the equinox of date less the equation of the equinoxes.
            const ApparentPlace p = theory_(t);
            const double ra =
                p.right_ascension * radians_per_hour - clock_.equation_of_the_equinoxes_at(t);
            const double dec = rad(p.declination);
            const double across = p.geocentric_distance * std::cos(dec);
            return std::array<double, 3>{across * std::cos(ra), across * std::sin(ra),
                                         p.geocentric_distance * std::sin(dec)};
          },
          spacing, first, last) {
  for (Sample& known : recent_) known.t = std::numeric_limits<double>::quiet_NaN();
}

void RiseSetSearch::begin_day(double day_start) {
  if (day_start == day_start_) return;
  for (Sample& known : recent_) known.t = std::numeric_limits<double>::quiet_NaN();
  day_start_ = day_start;
  sidereal_start_ = mean_sidereal_time(day_start) + site_.longitude;
  const double end = mean_sidereal_time(day_start + 1) + site_.longitude;
  // A day is a little more than a turn: the difference of the two ends,
  // which mod 2 pi is near 0.0172, put back on the turn it left out.
  sidereal_rate_ =
      earth_rotation_rate + std::remainder(end - sidereal_start_ - earth_rotation_rate, 2 * pi);
}

RiseSetSearch::Sample RiseSetSearch::sample(double t) {
  for (const Sample& known : recent_) {
    if (known.t == t) return known;
  }
  std::array<double, 3> g{};     // AU
  std::array<double, 3> rate{};  // AU per day
  track_.at(t, g, &rate);
  const double theta = sidereal_start_ + sidereal_rate_ * (t - day_start_);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // Into the meridian frame, which turns with the Earth.
  const double x = g[0] * c + g[1] * s;
  const double y = -g[0] * s + g[1] * c;
  const double z = g[2];
  const double x_rate = rate[0] * c + rate[1] * s + sidereal_rate_ * y;
  const double y_rate = -rate[0] * s + rate[1] * c - sidereal_rate_ * x;
  const double z_rate = rate[2];

  double distance = 0;
  const MeridianDirection d = seen_from_site(site_, x, y, z, distance);
  const double up = d.x * site_.cos_latitude + d.z * site_.sin_latitude;

  // The rate of sin(altitude) = n.r / |r|, r the vector from the site.
  const double rx = x - site_.axis_distance;
  const double rz = z - site_.axial_height;
  const double along = rx * x_rate + y * y_rate + rz * z_rate;  // r . dr/dt
  const double up_rate = x_rate * site_.cos_latitude + z_rate * site_.sin_latitude;
  const double up_vector = rx * site_.cos_latitude + rz * site_.sin_latitude;
  const double cube = distance * distance * distance;
  const double climb = up_rate / distance - up_vector * along / cube;
  const double meridian_rate = -(y_rate / distance - y * along / cube);

  newest_ = 1 - newest_;
  recent_[static_cast<std::size_t>(newest_)] = Sample{t, up - horizon_sine_, climb, -d.y, meridian_rate, d, distance};
  return recent_[static_cast<std::size_t>(newest_)];
}

HorizonDay RiseSetSearch::day(double day_start, double horizon) {
  begin_day(day_start);
  const double horizon_sine = std::sin(rad(horizon));
  if (horizon_sine != horizon_sine_) {
    horizon_sine_ = horizon_sine;
    for (Sample& known : recent_) known.t = std::numeric_limits<double>::quiet_NaN();
  }
  HorizonDay day;
  bool crossed = false;

  const auto height_at = [this](double t) {
    const Sample s = sample(t);
    return search::Slope{s.height, s.climb};
  };
  const auto climb_at = [this](double t) { return sample(t).climb; };
  const auto meridian_at = [this](double t) {
    const Sample s = sample(t);
    return search::Slope{s.meridian, s.meridian_rate};
  };

  // A crossing between two samples where the altitude is monotonic.
  const auto crossing = [&](const Sample& a, const Sample& b) {
    if ((a.height > 0) == (b.height > 0)) return;
    const double span = b.t - a.t;
    const double guess =
        a.t + span * search::cubic_root(a.height, a.climb * span, b.height, b.climb * span);
    const double t =
        search::find_root_with_rate(height_at, a.t, a.height, b.t, b.height, guess, event_tolerance);
    add(day, b.height > 0 ? HorizonEventKind::rise : HorizonEventKind::set, t,
        horizontal(site_, sample(t).direction));
    crossed = true;
  };

  Sample previous = sample(day_start);
  const bool up_at_start = previous.height > 0;
  for (int i = 1; i <= steps_per_day; ++i) {
    const Sample next = sample(day_start + static_cast<double>(i) / steps_per_day);

    if (previous.meridian < 0 && next.meridian >= 0) {
      const double span = next.t - previous.t;
      const double guess =
          previous.t + span * search::cubic_root(previous.meridian, previous.meridian_rate * span,
                                                 next.meridian, next.meridian_rate * span);
      const double t = search::find_root_with_rate(meridian_at, previous.t, previous.meridian,
                                                   next.t, next.meridian, guess, event_tolerance);
      const Sample at = sample(t);
      if (at.direction.x > 0) add(day, HorizonEventKind::transit, t, horizontal(site_, at.direction));
    }

    const bool same_side = (previous.height > 0) == (next.height > 0);
    if ((previous.climb > 0) == (next.climb > 0) || !same_side) {
      // Monotonic, or with an odd number of crossings about one culmination,
      // which is then one.
      crossing(previous, next);
    } else {
      const double span = next.t - previous.t;
      const double extreme =
          cubic_extremum(previous.height, previous.climb * span, next.height, next.climb * span);
      const bool clear = (extreme > 0) == (previous.height > 0) && std::abs(extreme) > clear_margin;
      if (!clear) {
        const double t = search::find_root(climb_at, previous.t, previous.climb, next.t,
                                           next.climb, turn_tolerance);
        const Sample turn = sample(t);
        crossing(previous, turn);
        crossing(turn, next);
      }
    }
    previous = next;
  }

  // Found interval by interval, a transit before a crossing of the same
  // interval: a few events put in time order.
  for (int i = 1; i < day.count; ++i) {
    for (int j = i; j > 0; --j) {
      auto& earlier = day.events[static_cast<std::size_t>(j - 1)];
      auto& later = day.events[static_cast<std::size_t>(j)];
      if (earlier.julian_day <= later.julian_day) break;
      std::swap(earlier, later);
    }
  }
  if (!crossed) {
    day.up_all_day = up_at_start;
    day.down_all_day = !up_at_start;
  }
  return day;
}

TopocentricPlace RiseSetSearch::place(double day_start, double julian_day_ut) {
  begin_day(day_start);
  const Sample at = sample(julian_day_ut);
  const MeridianDirection& d = at.direction;
  const Horizontal seen = horizontal(site_, d);
  const double hour_angle = std::atan2(-d.y, d.x);
  const double local = sidereal_start_ + sidereal_rate_ * (julian_day_ut - day_start_) +
                       clock_.equation_of_the_equinoxes_at(julian_day_ut);
  double ra = std::fmod(local - hour_angle, 2 * pi);
  if (ra < 0) ra += 2 * pi;
  if (ra >= 2 * pi) ra = 0;
  return TopocentricPlace{
      ra / radians_per_hour,
      deg(std::atan2(d.z, std::hypot(d.x, d.y))),
      at.distance,
      hour_angle / radians_per_hour,
      seen.altitude,
      seen.azimuth,
      seen.altitude + refraction(seen.altitude),
  };
}

}  // namespace astro

// SPDX-License-Identifier: MIT
#include "astro/place_track.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

#include "astro/precise.h"
#include "astro/rise_set.h"
#include "astro/sun.h"

namespace {

constexpr double arcseconds_per_radian = 180 / M_PI * 3600;

std::array<double, 3> vector_of(const astro::ApparentPlace& p) {
  double v[3];
  eraS2p(p.right_ascension * M_PI / 12, p.declination * M_PI / 180, p.geocentric_distance, v);
  return {v[0], v[1], v[2]};
}

// The planets' spacing against the precise theory's own places, for Mercury,
// the quickest: within a milliarcsecond where it is more than 10 degrees from
// the Sun, within 1.5" down to a degree from it (the light deflection's
// steep rise), as planet_track_spacing says. Every 0.3 day over 20 years.
TEST(PlaceTrack, PlanetSpacingFollowsMercuryWithinAMilliarcsecond) {
  astro::precise::Ephemeris ephemeris(1);
  astro::precise::Ephemeris reference(1);
  astro::PlaceTrack track([&](double jd) { return vector_of(ephemeris.place(jd)); },
                          astro::planet_track_spacing);
  double far_worst = 0, near_worst = 0;
  for (double jd = 2451545.0 - 3652; jd < 2451545.0 + 3652; jd += 0.3) {
    std::array<double, 3> interpolated{};
    track.at(jd, interpolated, nullptr);
    std::array<double, 3> exact = vector_of(reference.place(jd));
    const astro::SunPlace sun = astro::solar_position(jd);
    double sun_vector[3] = {sun.x, sun.y, sun.z};
    const double elongation = eraSepp(sun_vector, exact.data()) * 180 / M_PI;
    const double error = eraSepp(interpolated.data(), exact.data()) * arcseconds_per_radian;
    if (elongation > 10) far_worst = std::fmax(far_worst, error);
    if (elongation > 1) near_worst = std::fmax(near_worst, error);
  }
  EXPECT_LT(far_worst, 0.001);
  EXPECT_LT(near_worst, 1.5);
}

// The rate is the interpolating polynomial's own derivative.
TEST(PlaceTrack, RateIsTheDerivativeOfTheValue) {
  const auto f = [](double t) {
    const double days = t - 2451545.0;
    return std::array<double, 3>{std::sin(days / 30), std::cos(days / 50), days * days / 1000};
  };
  astro::PlaceTrack track(f, {8, 8});
  const double t = 2451550.3, h = 1e-3;
  std::array<double, 3> value{}, rate{}, before{}, after{};
  track.at(t, value, &rate);
  track.at(t - h, before, nullptr);
  track.at(t + h, after, nullptr);
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(rate[c], (after[c] - before[c]) / (2 * h), 1e-8) << c;
    EXPECT_NEAR(value[c], f(t)[c], 1e-10) << c;
  }
}

// A segment that would reach past the span is moved inside it: the source is
// asked nothing outside, and its values at the span's ends come out right.
TEST(PlaceTrack, AsksTheSourceNothingOutsideTheSpan) {
  const double first = 2451545.0 + 3.25, last = 2451545.0 + 40.5;
  double earliest = INFINITY, latest = -INFINITY;
  astro::PlaceTrack track(
      [&](double t) {
        earliest = std::fmin(earliest, t);
        latest = std::fmax(latest, t);
        return std::array<double, 3>{t - 2451545.0, 1, 2};
      },
      {8, 8}, first, last);
  std::array<double, 3> value{};
  for (double t = first; t <= last; t += 0.25) {
    track.at(t, value, nullptr);
    EXPECT_NEAR(value[0], t - 2451545.0, 1e-9) << t;
  }
  EXPECT_GE(earliest, first);
  EXPECT_LE(latest, last);
}

}  // namespace

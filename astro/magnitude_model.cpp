// SPDX-License-Identifier: MIT
#include "astro/magnitude_model.h"

#include <algorithm>
#include <cmath>

namespace astro {

namespace {

// Computes a planet's visual magnitude as a distance term plus a brightness curve fitted per
// planet, with the phase angle in degrees. visual_magnitude forms the distance term and picks the
// curve by index; Saturn and Uranus also need the Sun's and Earth's latitudes, and Neptune the
// year.
constexpr double radians_per_degree = M_PI / 180;

double mercury(double a) {
  return -0.613 +
         a * (6.3280e-02 +
              a * (-1.6336e-03 +
                   a * (3.3644e-05 + a * (-3.4265e-07 + a * (1.6893e-09 + a * -3.0334e-12)))));
}

double venus(double a) {
  constexpr double limit = 163.7;  // degrees
  if (a < limit) {
    return -4.384 + a * (-1.044e-03 + a * (3.687e-04 + a * (-2.814e-06 + a * 8.938e-09)));
  }
  return 236.05828 + a * (-2.81914 + a * 8.39034e-03);
}

// The two branches nearly meet at the limit: at 50 degrees the first gives about -0.793 and the
// second about -0.792.
double mars(double a) {
  constexpr double limit = 50;  // degrees
  if (a <= limit) {
    return -1.601 + a * (2.267e-02 + a * -1.302e-04);
  }
  return -0.367 + a * (-0.02573 + a * 3.445e-04);
}

double jupiter(double a) {
  constexpr double limit = 12;  // degrees
  if (a <= limit) {
    return -9.395 + a * (-3.7e-04 + a * 6.16e-04);
  }
  // The polynomial is in fractions of 180 degrees. At f = 1 it still leaves 0.001 for the
  // logarithm, which adds 7.5 magnitudes.
  const double f = a / 180;
  return -9.428 -
         2.5 *
             std::log10(1 + f * (-1.507 + f * (-0.363 + f * (-0.062 + f * (2.809 + f * -1.876)))));
}

double saturn(double a, double sun_latitude, double earth_latitude) {
  const double product = sun_latitude * earth_latitude;        // degrees squared
  // The tilt is the geometric mean of the latitudes, 10 for 20 and 5. With opposite signs, or a
  // zero, it is 0, which drops both terms in s and avoids the root of a negative number.
  const double tilt = product > 0 ? std::sqrt(product) : 0.0;  // degrees
  const double s = std::sin(std::abs(tilt) * radians_per_degree);
  return -8.914 - 1.825 * s + 0.026 * a - 0.378 * s * std::exp(-2.25 * a);
}

double uranus(double a, double sun_latitude, double earth_latitude) {
  constexpr double flattening = 0.0229;
  const auto planetographic = [](double latitude) {  // degrees, absolute
    const double tangent = std::tan(std::abs(latitude) * radians_per_degree);
    // Flattening pushes the latitude outwards: 45 degrees becomes about 46.3.
    return std::atan(tangent / ((1 - flattening) * (1 - flattening))) / radians_per_degree;
  };
  const double mean_latitude = (planetographic(sun_latitude) + planetographic(earth_latitude)) / 2;
  constexpr double limit = 3.1;  // degrees
  const double phase = a > limit ? a * (6.587e-3 + a * 1.045e-4) : 0.0;
  return -7.110 - 8.4e-04 * mean_latitude + phase;
}

double neptune(double a, double year) {
  // Stays at -6.89 up to 1980, brightens by 0.0054 a year (-6.944 in 1990) and stops at -7.00
  // during 2000.
  const double unit = std::clamp(-6.89 - 0.0054 * (year - 1980), -7.00, -6.89);
  constexpr double limit = 1.9;  // degrees
  const double phase = (a > limit && year >= 2000) ? a * (7.944e-3 + a * 9.617e-5) : 0.0;
  return unit + phase;
}

}  // namespace

double visual_magnitude(PlanetIndex planet, const Illumination& sight) {
  const double distance = 5 * std::log10(sight.sun_distance * sight.earth_distance);
  const double a = sight.phase_angle;
  switch (planet) {
    case 1:
      return distance + mercury(a);
    case 2:
      return distance + venus(a);
    case 3:
      return distance + mars(a);
    case 4:
      return distance + jupiter(a);
    case 5:
      return distance + saturn(a, sight.sun_latitude, sight.earth_latitude);
    case 6:
      return distance + uranus(a, sight.sun_latitude, sight.earth_latitude);
    case 7:
      return distance + neptune(a, sight.year);
    // Any other index gets the bare distance term, with no error raised.
    default:
      return distance;
  }
}

}  // namespace astro

#include "astro/sun.h"

#include <cmath>
#include <numbers>

namespace astro {

namespace {

constexpr double pi = std::numbers::pi;

// degrees -> radians
constexpr double rad(double degrees) {
  return degrees * pi / 180;
}

}  // namespace

SolarTheory solar_theory(double julian_day) {
  // Julian centuries from 1900 January 0.5, the epoch of the theory's polynomials.
  constexpr double epoch_1900 = 2415020;      // days
  constexpr double days_per_century = 36525;  // days
  const double t = (julian_day - epoch_1900) / days_per_century;
  const double t2 = t * t;
  const double t3 = t2 * t;

  // Mean longitude and mean anomaly, degrees; eccentricity of the Earth's orbit.
  const double mean_longitude = 279.69668 + 36000.76892 * t + 0.0003025 * t2;
  const double mean_anomaly = 358.47583 + 35999.04975 * t - 0.00015 * t2 - 0.0000033 * t3;
  const double eccentricity = 0.01675104 - 0.0000418 * t - 0.000000126 * t2;

  // Equation of the centre, degrees, to the third multiple of the mean anomaly.
  const double m = rad(mean_anomaly);
  const double centre = (1.91946 - 0.004789 * t - 0.000014 * t2) * std::sin(m) +
                        (0.020094 - 0.0001 * t) * std::sin(2 * m) + 0.000293 * std::sin(3 * m);

  const double true_longitude = mean_longitude + centre;  // degrees
  const double true_anomaly = mean_anomaly + centre;      // degrees

  // Radius vector, AU; 1.0000002 is the semi-major axis of the Earth's orbit.
  double radius = 1.0000002 * (1 - eccentricity * eccentricity) /
                  (1 + eccentricity * std::cos(rad(true_anomaly)));

  // The Moon's ascending node drives the main nutation terms, degrees.
  const double node = 259.18 - 1934.142 * t;

  // Apparent longitude, degrees: aberration (-0.00569) and nutation in longitude.
  double lambda = true_longitude - 0.00569 - 0.00479 * std::sin(rad(node));

  // Arguments of the main planetary and lunar perturbations, degrees (d is the
  // Moon's mean elongation). Left unreduced: d passes 400000 within a century.
  const double arg_a = 153.23 + 22518.7541 * t;
  const double arg_b = 216.57 + 45037.5082 * t;
  const double arg_c = 312.69 + 32964.3577 * t;
  const double arg_d = 350.74 + 445267.1142 * t - 0.00144 * t2;
  const double arg_e = 231.19 + 20.2 * t;
  const double arg_h = 353.4 + 65928.7155 * t;

  lambda = lambda + 0.00134 * std::cos(rad(arg_a)) + 0.00154 * std::cos(rad(arg_b)) +
           0.002 * std::cos(rad(arg_c)) + 0.00179 * std::sin(rad(arg_d)) +
           0.00178 * std::sin(rad(arg_e));
  radius = radius + 0.00000543 * std::sin(rad(arg_a)) + 0.00001575 * std::sin(rad(arg_b)) +
           0.00001627 * std::sin(rad(arg_c)) + 0.00003076 * std::cos(rad(arg_d)) +
           0.00000927 * std::sin(rad(arg_h));

  // Obliquity of the ecliptic with the nutation in obliquity, degrees.
  const double obliquity = 23.452294 - 0.0130125 * t - 0.00000164 * t2 + 0.000000503 * t3 +
                           0.00256 * std::cos(rad(node));

  // Ecliptic (lambda, latitude 0) to equatorial, radians.
  const double l = rad(lambda);
  const double k = rad(obliquity);
  const double alpha0 = std::atan(std::cos(k) * std::sin(l) / std::cos(l));
  const double s = std::sin(k) * std::sin(l);
  const double declination = std::atan(s / std::sqrt(1 - s * s));

  // The principal arctangent loses the quadrant; the sign of q (that of sin alpha)
  // and the sign of alpha0 (that of tan alpha) restore it, giving 0 up to 2 pi.
  const double q = std::cos(k) * std::sin(l) / std::cos(alpha0);
  const double sign_q = q < 0 ? -1 : 1;
  const double sign_alpha0 = alpha0 < 0 ? -1 : 1;
  const double right_ascension = alpha0 + pi - (sign_q + sign_alpha0) * pi / 2;

  const SunPlace place{
      radius * std::cos(right_ascension) * std::cos(declination),
      radius * std::sin(right_ascension) * std::cos(declination),
      radius * std::sin(declination),
  };
  return SolarTheory{lambda, radius, obliquity, right_ascension, declination, place};
}

SunPlace solar_position(double julian_day) {
  return solar_theory(julian_day).place;
}

}  // namespace astro

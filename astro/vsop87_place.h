// SPDX-License-Identifier: MIT
// How the sums of one body's VSOP87 series become its place, exactly as
// libnova 0.16's ln_get_*_helio_coords form it, in libnova's operations and
// order, so that the same sums give the same bits. Shared by the program
// (astro/vsop87.cpp) and by the generator that takes the tables from libnova
// at build time (tools/vsop87_tables.cpp), whose check of its sums against
// libnova's places thereby checks this file too.
#pragma once

#include <array>
#include <cmath>

#include "astro/vsop87.h"

namespace astro::vsop87::detail {

inline constexpr double j2000 = 2451545.0;               // days, TDB
inline constexpr double days_per_millennium = 365250.0;  // the series' time unit
inline constexpr double days_per_century = 36525.0;

// The series of each coordinate: longitude, latitude, radius, each the series
// of t^0, t^1, ..., in this order.
using SeriesCounts = std::array<int, 3>;

// An angle reduced to 0 up to 360 degrees, as libnova's ln_range_degrees
// reduces it: whole turns counted by truncation to an int, one more below 0.
//   angle   degrees; beyond 2^31 turns (7.7e11 degrees), where libnova's
//           conversion to an int is undefined, reduced by floor instead
inline double range_degrees(double angle) {
  if (angle >= 0.0 && angle < 360.0) {
    return angle;
  }
  const double turns = angle / 360;
  double whole = 0;
  if (std::abs(turns) < 2147483647.0) {
    whole = static_cast<int>(turns);
    if (angle < 0.0) {
      whole -= 1;
    }
  } else {
    whole = std::floor(turns);
  }
  return angle - whole * 360.0;
}

// A VSOP87 place (mean ecliptic and equinox of J2000, the dynamical frame)
// turned onto the FK5 equinox, as libnova's ln_vsop87_to_fk5:
//   L' = L - 0.09033" + 0.03916" (cos L1 + sin L1) tan B
//   B' = B + 0.03916" (cos L1 - sin L1)
//   L1 = L - 1.397 T - 0.00031 T^2 (degrees), T Julian centuries from J2000.
//   place        degrees, degrees, AU
//   julian_day   days, TDB
// Reference: Meeus, Astronomical Algorithms, 2nd ed. (1998), eq. 32.3.
inline Spherical to_fk5(const Spherical& place, double julian_day) {
  constexpr double radians_per_degree = 0.017453292519943295;  // libnova's D2R
  const double t = (julian_day - j2000) / days_per_century;
  const double mean = (place.longitude + (-1.397 - 0.00031 * t) * t) * radians_per_degree;
  const double cosine = std::cos(mean);
  const double sine = std::sin(mean);
  const double latitude = place.latitude * radians_per_degree;
  const double delta_longitude =
      (-0.09033 / 3600.0) + (0.03916 / 3600.0) * (cosine + sine) * std::tan(latitude);
  const double delta_latitude = (0.03916 / 3600.0) * (cosine - sine);
  return Spherical{place.longitude + delta_longitude, place.latitude + delta_latitude,
                   place.radius};
}

// A place from the sums of its series: each coordinate ((S0 + S1 t) + S2 t^2)
// + ..., the powers t^(k+1) = t^k t; longitude and latitude turned into
// degrees, the longitude reduced to 0..360; then onto the FK5 equinox.
//   counts       the series of each coordinate
//   sums         one per series, longitude's first, in the tables' order
//   t            Julian millennia from J2000 (TDB)
//   julian_day   the same instant, days
inline Spherical place_from_sums(const SeriesCounts& counts, const double* sums, double t,
                                 double julian_day) {
  constexpr double degrees_per_radian = 57.29577951308232;  // libnova's R2D
  std::array<double, 3> coordinates{};
  int series = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    double value = 0;
    double power = 1;
    for (int i = 0; i < counts[k]; ++i, ++series) {
      if (i == 0) {
        value = sums[series];
      } else {
        power *= t;
        value += sums[series] * power;
      }
    }
    coordinates[k] = value;
  }
  const Spherical vsop{range_degrees(coordinates[0] * degrees_per_radian),
                       coordinates[1] * degrees_per_radian, coordinates[2]};
  return to_fk5(vsop, julian_day);
}

}  // namespace astro::vsop87::detail

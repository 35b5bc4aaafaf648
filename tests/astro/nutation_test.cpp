// SPDX-License-Identifier: MIT
#include "astro/nutation.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The series summed term by term (in long double, the phases unreduced).
long double sum(const std::vector<astro::cosine_series::Term>& terms, double centuries) {
  long double total = 0;
  for (const astro::cosine_series::Term& term : terms) {
    total += static_cast<long double>(term.amplitude) *
             std::cos(static_cast<long double>(term.phase) +
                      static_cast<long double>(term.frequency) * centuries);
  }
  return total;
}

// The series are ERFA's eraNut00b, within 1e-15 radian (0.2 microarcsecond)
// over the years 1000 to 3000 and at J2000: what ERFA's arguments round to at a
// millennium from J2000, where l is 1.7e10 arcseconds, while a coefficient
// copied a unit of 0.1 microarcsecond wrong is 4.8e-13 radian, a multiple of an
// argument arcseconds.
TEST(Iau2000b, SeriesAreErfasNutation) {
  const std::vector<std::vector<astro::cosine_series::Term>> series =
      astro::nutation::iau2000b_series();
  ASSERT_EQ(series.size(), 4U);
  std::vector<double> days = {2451545.0, 2086307.5, 2816787.5, 2460676.87, 2305447.625};
  for (double day = 2086307.5 + 17.3; day < 2816787.5; day += 7304.871 * 1.37) {
    days.push_back(day);
  }
  for (const double day : days) {
    const double centuries = (day - 2451545.0) / 36525;
    const double dpsi =
        static_cast<double>(sum(series[0], centuries) + centuries * sum(series[1], centuries)) +
        astro::nutation::offset_in_longitude;
    const double deps =
        static_cast<double>(sum(series[2], centuries) + centuries * sum(series[3], centuries)) +
        astro::nutation::offset_in_obliquity;
    double erfa_dpsi = 0, erfa_deps = 0;
    eraNut00b(day, 0, &erfa_dpsi, &erfa_deps);
    EXPECT_NEAR(dpsi, erfa_dpsi, 1e-15) << day;
    EXPECT_NEAR(deps, erfa_deps, 1e-15) << day;
  }
}

}  // namespace

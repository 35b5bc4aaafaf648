// SPDX-License-Identifier: MIT
// A stand-in for libnova's ln_get_lunar_geo_posn, preloaded into the ELP
// 2000-82B table generator (tests/tools/elp82b_tables_run.sh): libnova's own
// position (the next definition) moved by 1 m in X, as a libnova whose series
// differ from the arrays the generator read would give it. The generator must
// refuse to write its tables.
#include <dlfcn.h>
#include <libnova/lunar.h>

extern "C" void ln_get_lunar_geo_posn(double JD, ln_rect_posn* moon, double precision) {
  using Function = void (*)(double, ln_rect_posn*, double);
  static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "ln_get_lunar_geo_posn"));
  next(JD, moon, precision);
  moon->X += 0.001;  // km
}

// SPDX-License-Identifier: MIT
// Writes the ELP 2000-82B series libnova sums into a C++ source of constant
// data, run by the build (astro/CMakeLists.txt) before the program is compiled:
//
//   tarvo_elp82b_tables SYMBOLS OUTPUT.cpp
//
// libnova keeps its lunar series in static arrays of its lunar.o, local
// symbols with their sizes. The build takes lunar.o out of Debian's
// libnova.a, makes a copy whose arrays are global and whose functions are
// local (binutils' objcopy; tools/elp82b_extract.cmake), and links that copy
// into this program for its data alone: nothing of libnova is overridden, and
// the positions it is checked against are those of the shared libnova's
// ln_get_lunar_geo_posn. SYMBOLS lists each array's name and size in bytes as
// the copy holds them; each must be its series' published term count times
// the size of libnova 0.16's record.
//
// From the arrays it forms the program's tables (astro/elp82b.h): the main
// problem's amplitudes corrected to DE200/LE200, the other series' arguments
// at J2000 and their rates a century. It sums them as the program's reference
// does (astro/elp82b_place.h) and compares with libnova's positions at 403
// instants: 400 spread over the years 1000 to 2999, J2000, and the ends of
// the years 1000 and 2999, with every term and at three truncations. Where
// every one is within 5e-11 of the distance (2 cm; they agree to 1.5e-11) it writes the source;
// otherwise it writes nothing, says why in one line on standard error and ends with status 1, which
// stops the build.
#include <libnova/libnova.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "astro/elp82b.h"
#include "astro/elp82b_place.h"

namespace {

// libnova 0.16's records (src/lunar.c): the main problem's, ELP1-3; the
// Earth figure, tidal, Moon figure, relativistic and solar-eccentricity
// series', ELP4-9 and 22-36; the planetary series', ELP10-21.
struct LibnovaMain {
  int ilu[4];  // multipliers of D, l', l, F
  double A;    // arcseconds or km
  double B[5];
};
struct LibnovaEarth {
  int iz;      // multiplier of zeta
  int ilu[4];  // of D, l', l, F
  double O;    // phase, degrees
  double A;    // amplitude, arcseconds or km
  double P;    // period, years
};
struct LibnovaPlanet {
  int ipla[11];  // multipliers of the planets' longitudes and of Delaunay's arguments
  double theta;  // phase, degrees
  double O;      // amplitude, arcseconds or km
  double P;      // period, years
};
static_assert(sizeof(LibnovaMain) == 64 && sizeof(LibnovaEarth) == 48 &&
              sizeof(LibnovaPlanet) == 72);

}  // namespace

// The arrays of the copy of libnova's lunar.o linked in.
extern "C" {
extern const LibnovaMain main_elp1[], main_elp2[], main_elp3[];
extern const LibnovaEarth earth_pert_elp4[], earth_pert_elp5[], earth_pert_elp6[],
    earth_pert_elp7[], earth_pert_elp8[], earth_pert_elp9[];
extern const LibnovaPlanet plan_pert_elp10[], plan_pert_elp11[], plan_pert_elp12[],
    plan_pert_elp13[], plan_pert_elp14[], plan_pert_elp15[], plan_pert_elp16[], plan_pert_elp17[],
    plan_pert_elp18[], plan_pert_elp19[], plan_pert_elp20[], plan_pert_elp21[];
extern const LibnovaEarth tidal_effects_elp22[], tidal_effects_elp23[], tidal_effects_elp24[],
    tidal_effects_elp25[], tidal_effects_elp26[], tidal_effects_elp27[], moon_pert_elp28[],
    moon_pert_elp29[], moon_pert_elp30[], rel_pert_elp31[], rel_pert_elp32[], rel_pert_elp33[],
    plan_sol_pert_elp34[], plan_sol_pert_elp35[], plan_sol_pert_elp36[];
}

namespace {

namespace d = astro::elp82b::detail;
using astro::elp82b::MainTerm;
using astro::elp82b::Term;

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "tarvo_elp82b_tables: " << why << '\n';
  std::exit(1);
}

enum class Kind { main, earth, planets1, planets2 };

// One of the 36 series: its array, the published count of its terms, its
// coordinate (0 longitude, 1 latitude, 2 distance) and power of t.
struct Source {
  const char* symbol;
  const void* data;
  Kind kind;
  int count;
  int coordinate;
  int power;
};

const std::array<Source, 36> sources = {{
    {"main_elp1", main_elp1, Kind::main, 1023, 0, 0},
    {"main_elp2", main_elp2, Kind::main, 918, 1, 0},
    {"main_elp3", main_elp3, Kind::main, 704, 2, 0},
    {"earth_pert_elp4", earth_pert_elp4, Kind::earth, 347, 0, 0},
    {"earth_pert_elp5", earth_pert_elp5, Kind::earth, 316, 1, 0},
    {"earth_pert_elp6", earth_pert_elp6, Kind::earth, 237, 2, 0},
    {"earth_pert_elp7", earth_pert_elp7, Kind::earth, 14, 0, 1},
    {"earth_pert_elp8", earth_pert_elp8, Kind::earth, 11, 1, 1},
    {"earth_pert_elp9", earth_pert_elp9, Kind::earth, 8, 2, 1},
    {"plan_pert_elp10", plan_pert_elp10, Kind::planets1, 14328, 0, 0},
    {"plan_pert_elp11", plan_pert_elp11, Kind::planets1, 5233, 1, 0},
    {"plan_pert_elp12", plan_pert_elp12, Kind::planets1, 6631, 2, 0},
    {"plan_pert_elp13", plan_pert_elp13, Kind::planets1, 4384, 0, 1},
    {"plan_pert_elp14", plan_pert_elp14, Kind::planets1, 833, 1, 1},
    {"plan_pert_elp15", plan_pert_elp15, Kind::planets1, 1715, 2, 1},
    {"plan_pert_elp16", plan_pert_elp16, Kind::planets2, 170, 0, 0},
    {"plan_pert_elp17", plan_pert_elp17, Kind::planets2, 150, 1, 0},
    {"plan_pert_elp18", plan_pert_elp18, Kind::planets2, 114, 2, 0},
    {"plan_pert_elp19", plan_pert_elp19, Kind::planets2, 226, 0, 1},
    {"plan_pert_elp20", plan_pert_elp20, Kind::planets2, 188, 1, 1},
    {"plan_pert_elp21", plan_pert_elp21, Kind::planets2, 169, 2, 1},
    {"tidal_effects_elp22", tidal_effects_elp22, Kind::earth, 3, 0, 0},
    {"tidal_effects_elp23", tidal_effects_elp23, Kind::earth, 2, 1, 0},
    {"tidal_effects_elp24", tidal_effects_elp24, Kind::earth, 2, 2, 0},
    {"tidal_effects_elp25", tidal_effects_elp25, Kind::earth, 6, 0, 1},
    {"tidal_effects_elp26", tidal_effects_elp26, Kind::earth, 4, 1, 1},
    {"tidal_effects_elp27", tidal_effects_elp27, Kind::earth, 5, 2, 1},
    {"moon_pert_elp28", moon_pert_elp28, Kind::earth, 20, 0, 0},
    {"moon_pert_elp29", moon_pert_elp29, Kind::earth, 12, 1, 0},
    {"moon_pert_elp30", moon_pert_elp30, Kind::earth, 14, 2, 0},
    {"rel_pert_elp31", rel_pert_elp31, Kind::earth, 11, 0, 0},
    {"rel_pert_elp32", rel_pert_elp32, Kind::earth, 4, 1, 0},
    {"rel_pert_elp33", rel_pert_elp33, Kind::earth, 10, 2, 0},
    {"plan_sol_pert_elp34", plan_sol_pert_elp34, Kind::earth, 28, 0, 2},
    {"plan_sol_pert_elp35", plan_sol_pert_elp35, Kind::earth, 13, 1, 2},
    {"plan_sol_pert_elp36", plan_sol_pert_elp36, Kind::earth, 19, 2, 2},
}};

std::size_t record_size(Kind kind) {
  switch (kind) {
    case Kind::main:
      return sizeof(LibnovaMain);
    case Kind::earth:
      return sizeof(LibnovaEarth);
    default:
      return sizeof(LibnovaPlanet);
  }
}

// Each array's size in the copy of lunar.o must be its count of records.
void check_sizes(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("could not read the list of libnova's lunar arrays, " + path + ".");
  std::map<std::string, unsigned long long> sizes;
  std::string name;
  unsigned long long bytes = 0;
  while (in >> name >> bytes) sizes[name] = bytes;
  for (const Source& source : sources) {
    const auto found = sizes.find(source.symbol);
    const unsigned long long expected =
        static_cast<unsigned long long>(source.count) * record_size(source.kind);
    if (found == sizes.end()) {
      fail(std::string("libnova's lunar.o has no array ") + source.symbol +
           ": another libnova, whose lunar series this program does not know how to read.");
    }
    if (found->second != expected) {
      fail(std::string("libnova's ") + source.symbol + " holds " + std::to_string(found->second) +
           " bytes where ELP 2000-82B's " + std::to_string(source.count) + " terms in libnova " +
           "0.16's records take " + std::to_string(expected) +
           ": another libnova, whose lunar series this program does not know how to read.");
    }
  }
}

std::int8_t small(int multiplier) {
  if (multiplier < -128 || multiplier > 127) fail("a multiplier of an argument is out of range.");
  return static_cast<std::int8_t>(multiplier);
}

struct Taken {
  std::array<std::vector<MainTerm>, 3> main;
  std::array<std::array<std::vector<Term>, 3>, 3> others;
};

// The terms of every series, as the program holds them.
Taken take() {
  Taken taken;
  for (const Source& source : sources) {
    const auto c = static_cast<std::size_t>(source.coordinate);
    const auto n = static_cast<std::size_t>(source.power);
    for (int j = 0; j < source.count; ++j) {
      const auto at = static_cast<std::size_t>(j);
      if (source.kind == Kind::main) {
        const LibnovaMain& row = static_cast<const LibnovaMain*>(source.data)[at];
        taken.main[c].push_back(
            {{small(row.ilu[0]), small(row.ilu[1]), small(row.ilu[2]), small(row.ilu[3])},
             d::corrected_main_amplitude(row.A, row.B),
             std::abs(row.A)});
        continue;
      }
      double amplitude = 0, phase = 0, frequency = 0;
      if (source.kind == Kind::earth) {
        const LibnovaEarth& row = static_cast<const LibnovaEarth*>(source.data)[at];
        amplitude = row.A;
        phase = row.O * d::radians_per_degree + row.iz * d::zeta[0];
        frequency = row.iz * d::zeta[1];
        for (std::size_t i = 0; i < 4; ++i) {
          phase += row.ilu[i] * d::delaunay[i][0];
          frequency += row.ilu[i] * d::delaunay[i][1];
        }
      } else {
        const LibnovaPlanet& row = static_cast<const LibnovaPlanet*>(source.data)[at];
        amplitude = row.O;
        phase = row.theta * d::radians_per_degree;
        // Table 1 (ELP10-15): the eight planets, then D, l, F; table 2
        // (ELP16-21): Mercury to Uranus, then D, l', l, F.
        const bool first = source.kind == Kind::planets1;
        const std::size_t planets = first ? 8 : 7;
        for (std::size_t i = 0; i < planets; ++i) {
          phase += row.ipla[i] * d::planets[i][0];
          frequency += row.ipla[i] * d::planets[i][1];
        }
        // The slot of each of D, l', l, F among the multipliers (none: -1).
        const std::array<int, 4> slots =
            first ? std::array<int, 4>{8, -1, 9, 10} : std::array<int, 4>{7, 8, 9, 10};
        for (std::size_t i = 0; i < 4; ++i) {
          if (slots[i] < 0) continue;
          const int multiplier = row.ipla[static_cast<std::size_t>(slots[i])];
          phase += multiplier * d::delaunay[i][0];
          frequency += multiplier * d::delaunay[i][1];
        }
      }
      if (!std::isfinite(amplitude) || !std::isfinite(phase) || !std::isfinite(frequency)) {
        fail(std::string("a term of ") + source.symbol + " is not a finite number.");
      }
      taken.others[c][n].push_back({amplitude, phase, frequency});
    }
  }
  for (auto& main : taken.main) {
    std::stable_sort(main.begin(), main.end(),
                     [](const MainTerm& a, const MainTerm& b) { return a.size > b.size; });
  }
  for (auto& coordinate : taken.others) {
    for (auto& terms : coordinate) {
      std::stable_sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) {
        return std::abs(a.amplitude) > std::abs(b.amplitude);
      });
    }
  }
  return taken;
}

astro::elp82b::Tables view(const Taken& taken) {
  astro::elp82b::Tables tables{};
  for (std::size_t c = 0; c < 3; ++c) {
    tables.main[c] = taken.main[c];
    for (std::size_t n = 0; n < 3; ++n) tables.others[c][n] = taken.others[c][n];
  }
  return tables;
}

// The largest difference from libnova's positions over the check's instants,
// relative to the distance, at each truncation; fails beyond the tolerance.
double check(const Taken& taken) {
  constexpr double tolerance = 5e-11;
  const astro::elp82b::Tables tables = view(taken);
  std::vector<double> days;
  for (int k = 0; k < 400; ++k) days.push_back(2086308.5 + 1826.2137 * k);  // 1000 to 2999
  days.push_back(2451545.0);
  days.push_back(2086307.5);
  days.push_back(2816787.5);
  const std::array<double, 4> truncations = {0, 1e-8, 3e-8, 1e-7};
  double largest = 0;
  for (const double truncation : truncations) {
    for (const double day : days) {
      const std::array<double, 3> own = d::geocentric_from(tables, day, truncation);
      ln_rect_posn theirs{};
      ln_get_lunar_geo_posn(day, &theirs, truncation);
      const double dx = own[0] - theirs.X, dy = own[1] - theirs.Y, dz = own[2] - theirs.Z;
      const double r = std::sqrt(theirs.X * theirs.X + theirs.Y * theirs.Y + theirs.Z * theirs.Z);
      const double off = std::sqrt(dx * dx + dy * dy + dz * dz) / r;
      if (!(off <= tolerance)) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "the series taken from libnova miss its ln_get_lunar_geo_posn at Julian "
                      "day %.6f (truncation %.0e) by %.3g of the distance (at most %.0e allowed).",
                      day, truncation, off, tolerance);
        fail(line);
      }
      largest = std::max(largest, off);
    }
  }
  return largest;
}

std::string literal(double value) {
  std::array<char, 32> text{};
  const std::to_chars_result result = std::to_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{}) fail("a coefficient could not be written.");
  return std::string(text.data(), result.ptr);
}

const std::array<const char*, 3> coordinate_names = {"longitude", "latitude", "distance"};

void write_source(const std::string& path, const Taken& taken, double largest) {
  std::size_t total = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    total += taken.main[c].size();
    for (const auto& terms : taken.others[c]) total += terms.size();
  }
  const std::string temporary = path + ".part";
  std::ofstream out(temporary);
  char agreement[64];
  std::snprintf(agreement, sizeof agreement, "%.1e", largest);
  out << R"(// SPDX-License-Identifier: LGPL-2.0-or-later
// Generated at build time by tarvo's tools/elp82b_tables.cpp from the installed
// libnova (its ln_get_version() says )"
      << ln_get_version() << R"(); not to be edited, and not kept in
// tarvo's repository.
//
// The lunar solution ELP 2000-82B of M. Chapront-Touze and J. Chapront (A&A
// 124, 50, 1983; the files of the Bureau des Longitudes), as libnova 0.16
// ships it: libnova's coefficient tables, data under libnova's licence, the GNU
// LGPL version 2 or later, in the program's form (astro/elp82b.h): the main
// problem's amplitudes corrected to DE200/LE200, the other series' arguments
// at J2000 (radians) and their rates (radians a Julian century), each series
// in order of decreasing size.
//
// Checked when written: summed term after term, the tables gave libnova's own
// positions at 403 instants over 1000-2999, with every term and at the
// truncations 1e-8, 3e-8 and 1e-7, within )"
      << agreement << " of the distance. " << total << R"( terms.
#include "astro/elp82b.h"

namespace astro::elp82b {

namespace {
)";
  std::string main_list, others_list;
  for (std::size_t c = 0; c < 3; ++c) {
    const std::string name = std::string("main_") + coordinate_names[c];
    out << "\n// The main problem, " << coordinate_names[c] << ": " << taken.main[c].size()
        << " terms.\nconstexpr MainTerm " << name << "[] = {\n";
    for (const MainTerm& term : taken.main[c]) {
      out << "    {{" << int{term.multipliers[0]} << ", " << int{term.multipliers[1]} << ", "
          << int{term.multipliers[2]} << ", " << int{term.multipliers[3]} << "}, "
          << literal(term.amplitude) << ", " << literal(term.size) << "},\n";
    }
    out << "};\n";
    main_list += "     " + name + ",\n";
    others_list += "     {{\n";
    for (std::size_t n = 0; n < 3; ++n) {
      const std::string series = std::string(coordinate_names[c]) + "_t" + std::to_string(n);
      out << "\n// " << coordinate_names[c] << ", t^" << n << ": " << taken.others[c][n].size()
          << " terms.\nconstexpr Term " << series << "[] = {\n";
      for (const Term& term : taken.others[c][n]) {
        out << "    {" << literal(term.amplitude) << ", " << literal(term.phase) << ", "
            << literal(term.frequency) << "},\n";
      }
      out << "};\n";
      others_list += "         " + series + ",\n";
    }
    others_list += "     }},\n";
  }
  out << "\n}  // namespace\n\nconstinit const Tables tables = {\n    {{\n"
      << main_list << "    }},\n    {{\n"
      << others_list << "    }},\n};\n\n}  // namespace astro::elp82b\n";
  out.close();
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    fail("could not write " + path + ".");
  }
  std::cout << "tarvo_elp82b_tables: " << total << " terms of 36 series from libnova, its "
            << "positions reproduced within " << agreement << " of the distance\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tarvo_elp82b_tables SYMBOLS OUTPUT.cpp\n";
    return 2;
  }
  check_sizes(argv[1]);
  const Taken taken = take();
  const double largest = check(taken);
  write_source(argv[2], taken, largest);
  return 0;
}

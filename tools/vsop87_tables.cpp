// SPDX-License-Identifier: MIT
// Writes the VSOP87 series libnova sums into a C++ source of constant data,
// run by the build (astro/CMakeLists.txt) before the program is compiled:
//
//   tarvo_vsop87_tables OUTPUT.cpp
//
// libnova's body functions (ln_get_earth_helio_coords ...) hand each series to
// its exported ln_calc_series(table, terms, t), called through libnova's
// procedure linkage table. This program defines that function too, exported
// (the link option beside it), so libnova's calls come here: it notes which
// table each call passes, in which order, and has libnova's own ln_calc_series
// (the next definition, dlsym RTLD_NEXT) sum it, so libnova's places stay
// libnova's. This happens only here, once, at build time: the program itself
// carries the tables written out and never meets libnova.
//
// With the tables copied, it sums them as the program does (term after term
// with the C library's cosine, then astro/vsop87_place.h) and compares with
// libnova's places at 403 instants: 400 spread over the years 1000 to 2999,
// J2000, and two 3000 years beyond, where the powers of t weigh most. Where
// every one is within 1e-11 radian and AU it writes the source; otherwise (a
// libnova whose calls it does not see: linked statically, built with
// -Bsymbolic or its sums inlined; another count of series; a sum that misses)
// it writes nothing, says why on standard error and ends with status 1, which
// stops the build.
#include <dlfcn.h>
#include <libnova/libnova.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "astro/vsop87_place.h"

namespace {

using astro::vsop87::Spherical;
using astro::vsop87::detail::SeriesCounts;

// The calls of ln_calc_series seen while `recording` is set: each table and its
// length. One thread only.
struct Seen {
  const ln_vsop* terms;
  int count;
};
std::vector<Seen>* recording = nullptr;

using SeriesSum = double (*)(const ln_vsop*, int, double);
SeriesSum libnova_series_sum = nullptr;

using HelioFunction = void (*)(double, ln_helio_posn*);

struct Body {
  const char* name;  // the name of the source's arrays
  HelioFunction function;
  // The series libnova 0.16 sums for the body, per coordinate (longitude,
  // latitude, radius; t^0, t^1, ... each), in the order of its calls.
  SeriesCounts counts;
};

// Index 0 the Earth, 1 Mercury .. 7 Neptune (astro/vsop87.h's body numbers).
const std::array<Body, astro::vsop87::body_count> bodies = {{
    {"earth", ln_get_earth_helio_coords, {6, 6, 6}},
    {"mercury", ln_get_mercury_helio_coords, {6, 6, 6}},
    {"venus", ln_get_venus_helio_coords, {6, 6, 6}},
    {"mars", ln_get_mars_helio_coords, {6, 6, 6}},
    {"jupiter", ln_get_jupiter_helio_coords, {6, 6, 6}},
    {"saturn", ln_get_saturn_helio_coords, {6, 6, 6}},
    {"uranus", ln_get_uranus_helio_coords, {5, 4, 5}},
    {"neptune", ln_get_neptune_helio_coords, {4, 4, 5}},
}};

const std::array<const char*, 3> coordinate_names = {"longitude", "latitude", "radius"};

struct Term {
  double a;  // radians, or AU
  double b;  // radians
  double c;  // radians per Julian millennium
};

using Table = std::vector<Term>;

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "tarvo_vsop87_tables: " << why << '\n';
  std::exit(1);
}

// Copies body `index`'s tables from one call of its libnova function, as the
// ln_calc_series below sees them.
std::vector<Table> take_tables(std::size_t index) {
  const Body& body = bodies[index];
  std::vector<Seen> seen;
  ln_helio_posn place{};
  // A call at the instant libnova remembers for the body sums nothing; the
  // second of two different instants always sums.
  recording = &seen;
  body.function(2451545.0, &place);
  seen.clear();
  body.function(2451546.0, &place);
  recording = nullptr;
  if (seen.empty()) {
    fail(std::string("libnova's ln_get_") + body.name +
         "_helio_coords summed its series without calling the exported ln_calc_series, so "
         "its tables cannot be read (a libnova linked statically or with -Bsymbolic, or whose "
         "sums are inlined). The precise theory needs a shared libnova whose functions call "
         "ln_calc_series through the procedure linkage table, as Debian's libnova-0.16-0 does.");
  }
  const int expected = body.counts[0] + body.counts[1] + body.counts[2];
  if (static_cast<int>(seen.size()) != expected) {
    fail(std::string("libnova summed ") + std::to_string(seen.size()) + " series for " + body.name +
         ", where libnova 0.16 sums " + std::to_string(expected) +
         ": another libnova, whose tables this program does not know how to combine.");
  }
  std::vector<Table> tables;
  for (const Seen& call : seen) {
    if (call.terms == nullptr || call.count <= 0) {
      fail(std::string("libnova passed an empty series for ") + body.name + ".");
    }
    Table table;
    for (int i = 0; i < call.count; ++i) {
      const ln_vsop& term = call.terms[i];
      if (!std::isfinite(term.A) || !std::isfinite(term.B) || !std::isfinite(term.C)) {
        fail(std::string("a term of ") + body.name + "'s series is not a finite number.");
      }
      table.push_back({term.A, term.B, term.C});
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

// The place from the copied tables, summed term after term as libnova does.
Spherical own_place(const std::vector<Table>& tables, const SeriesCounts& counts,
                    double julian_day) {
  const double t =
      (julian_day - astro::vsop87::detail::j2000) / astro::vsop87::detail::days_per_millennium;
  std::array<double, 18> sums{};
  for (std::size_t s = 0; s < tables.size(); ++s) {
    double sum = 0;
    for (const Term& term : tables[s]) {
      sum += term.a * std::cos(term.b + term.c * t);
    }
    sums[s] = sum;
  }
  return astro::vsop87::detail::place_from_sums(counts, sums.data(), t, julian_day);
}

struct Agreement {
  int places = 0;
  int bit_for_bit = 0;
};

// Compares the copied tables' places with libnova's at the check's instants.
Agreement check(std::size_t index, const std::vector<Table>& tables) {
  constexpr double tolerance = 1e-11;  // radians, AU
  constexpr double radians_per_degree = M_PI / 180;
  std::vector<double> days;
  for (int k = 0; k < 400; ++k) {
    days.push_back(2086308.5 + 1826.2137 * k);  // 1000 to 2999, at hours that vary
  }
  days.push_back(2451545.0);
  days.push_back(1000000.5);
  days.push_back(3500000.25);
  const Body& body = bodies[index];
  Agreement agreement;
  for (const double day : days) {
    const Spherical own = own_place(tables, body.counts, day);
    ln_helio_posn theirs{};
    body.function(day, &theirs);
    const double longitude =
        std::abs(std::remainder(own.longitude - theirs.L, 360.0)) * radians_per_degree;
    const double latitude = std::abs(own.latitude - theirs.B) * radians_per_degree;
    const double radius = std::abs(own.radius - theirs.R);
    if (!(longitude <= tolerance && latitude <= tolerance && radius <= tolerance)) {
      char line[256];
      std::snprintf(line, sizeof line,
                    "the tables taken from libnova miss its ln_get_%s_helio_coords at Julian day "
                    "%.6f by %.3g rad in longitude, %.3g rad in latitude, %.3g AU in radius "
                    "(at most %.0e allowed).",
                    body.name, day, longitude, latitude, radius, tolerance);
      fail(line);
    }
    ++agreement.places;
    if (own.longitude == theirs.L && own.latitude == theirs.B && own.radius == theirs.R) {
      ++agreement.bit_for_bit;
    }
  }
  return agreement;
}

// The shortest decimal that reads back as the same double: the coefficients
// as libnova's source writes them.
std::string literal(double value) {
  std::array<char, 32> text{};
  const std::to_chars_result result = std::to_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{}) {
    fail("a coefficient could not be written.");
  }
  return std::string(text.data(), result.ptr);
}

// One series' groups of Four (astro/vsop87_sum.h): A, B and C of four
// consecutive terms a group, the last group filled with zero terms.
void write_series(std::ostream& out, const Table& table) {
  for (std::size_t g = 0; g < table.size(); g += 4) {
    std::array<std::string, 3> fields;  // A, B, C
    for (std::size_t i = g; i < g + 4; ++i) {
      const Term term = i < table.size() ? table[i] : Term{0, 0, 0};
      const std::string separator = i + 1 < g + 4 ? ", " : "";
      fields[0] += literal(term.a) + separator;
      fields[1] += literal(term.b) + separator;
      fields[2] += literal(term.c) + separator;
    }
    out << "    {{" << fields[0] << "},\n     {" << fields[1] << "},\n     {" << fields[2]
        << "}},\n";
  }
}

void write_source(const std::string& path, const std::vector<std::vector<Table>>& all,
                  const std::vector<Agreement>& agreements) {
  std::vector<std::size_t> body_terms(all.size(), 0);
  std::size_t total = 0;
  int places = 0;
  int bit_for_bit = 0;
  for (std::size_t b = 0; b < all.size(); ++b) {
    for (const Table& table : all[b]) {
      body_terms[b] += table.size();
    }
    total += body_terms[b];
    places += agreements[b].places;
    bit_for_bit += agreements[b].bit_for_bit;
  }
  const std::string temporary = path + ".part";
  std::ofstream out(temporary);
  out << R"(// SPDX-License-Identifier: LGPL-2.0-or-later
// Generated at build time by tarvo's tools/vsop87_tables.cpp from the installed
// libnova (its ln_get_version() says )"
      << ln_get_version() << R"(); not to be edited, and not kept in
// tarvo's repository.
//
// The VSOP87 series of P. Bretagnon and G. Francou, "Planetary theories in
// rectangular and spherical variables: VSOP87 solutions", Astron. Astrophys.
// 202, 309 (1988), version B: heliocentric longitude, latitude and radius,
// mean ecliptic and equinox of J2000; as libnova 0.16 ships them. These are
// libnova's coefficient tables, data under libnova's licence, the GNU LGPL
// version 2 or later, copied term for term in libnova's order of summation.
// Each term is A cos(B + C t): A radians or AU, B radians, C radians per Julian
// millennium, t Julian millennia from J2000 (TDB).
//
// Checked when written: summed term after term, the tables gave libnova's own
// )" << places
      << " places (the bodies at " << places / static_cast<int>(all.size())
      << " instants each) within 1e-11 radian and AU,\n// " << bit_for_bit
      << " of them bit for bit. " << total << R"( terms.
#include "astro/vsop87_tables.h"

namespace astro::vsop87::detail {

namespace {
)";
  // Each body's series in one array, in the order they are summed, so that a
  // place reads its terms from one stretch of memory front to back.
  for (std::size_t b = 0; b < all.size(); ++b) {
    const Body& body = bodies[b];
    const std::string terms_name = std::string(body.name) + "_terms";
    std::string series_list;
    std::size_t s = 0;
    std::size_t offset = 0;  // groups
    out << "\nconstexpr Four " << terms_name << "[] = {\n";
    for (std::size_t k = 0; k < 3; ++k) {
      for (int power = 0; power < body.counts[k]; ++power, ++s) {
        const Table& table = all[b][s];
        const std::size_t groups = (table.size() + 3) / 4;
        out << "    // " << body.name << ", " << coordinate_names[k] << ", t^" << power << ": "
            << table.size() << " terms\n";
        write_series(out, table);
        series_list += "    {" + terms_name + " + " + std::to_string(offset) + ", " +
                       std::to_string(groups) + ", " + std::to_string(table.size()) + "},  // " +
                       coordinate_names[k] + ", t^" + std::to_string(power) + "\n";
        offset += groups;
      }
    }
    out << "};\n\nconstexpr Series " << body.name << "[] = {\n" << series_list << "};\n";
  }
  out << "\n}  // namespace\n\nconstinit const BodySeries body_series[body_count] = {\n";
  for (std::size_t b = 0; b < all.size(); ++b) {
    const Body& body = bodies[b];
    out << "    {{" << body.counts[0] << ", " << body.counts[1] << ", " << body.counts[2] << "}, "
        << body.name << ", " << body_terms[b] << "},\n";
  }
  out << "};\n\n}  // namespace astro::vsop87::detail\n";
  out.close();
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    fail("could not write " + path + ".");
  }
  std::cout << "tarvo_vsop87_tables: " << total << " terms of " << all.size()
            << " bodies from libnova, " << places << " of its places reproduced (" << bit_for_bit
            << " bit for bit)\n";
}

}  // namespace

// libnova sums each series through this function, which it exports and calls
// through its procedure linkage table; this definition, exported from this
// program, comes first, so libnova's calls come here. libnova's own definition,
// the next one, sums.
extern "C" double ln_calc_series(const ln_vsop* data, int terms, double t) {
  if (recording != nullptr) {
    recording->push_back({data, terms});
  }
  return libnova_series_sum(data, terms, t);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tarvo_vsop87_tables OUTPUT.cpp\n";
    return 2;
  }
  libnova_series_sum = reinterpret_cast<SeriesSum>(dlsym(RTLD_NEXT, "ln_calc_series"));
  if (libnova_series_sum == nullptr || libnova_series_sum == &ln_calc_series) {
    fail(
        "libnova's own ln_calc_series was not found after this program's: the tables cannot "
        "be read from a libnova that does not export it from a shared library.");
  }
  std::vector<std::vector<Table>> all;
  std::vector<Agreement> agreements;
  for (std::size_t b = 0; b < bodies.size(); ++b) {
    all.push_back(take_tables(b));
    agreements.push_back(check(b, all.back()));
  }
  write_source(argv[1], all, agreements);
  return 0;
}

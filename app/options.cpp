// SPDX-License-Identifier: MIT
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/day.h"
#include "app/planets.h"
#include "tarvo/version.h"

namespace tarvo {

const std::string_view usage_text =
    "Utilizare:\n"
    "  tarvo [--site=LOC] [-t TEORIE] [-j N]\n"
    "                        programul interactiv: data si planeta se tasteaza,\n"
    "                        rezultatele merg in fisierul tarvo.dat\n"
    "  tarvo -p PLANETA -d DATA [-n ZILE | -u DATA] [-s PAS] [-o FISIER]\n"
    "        [--csv [--columns=LISTA]] [--site=LOC [--rise-set [--local]]]\n"
    "        [-t TEORIE] [-j N]\n"
    "  tarvo -p PLANETA -d DATA -n ZILE | -u DATA --events [-o FISIER] [--csv]\n"
    "        [-t TEORIE]\n"
    "  tarvo --columns=help\n"
    "  tarvo -h | --help\n"
    "  tarvo -V | --version\n"
    "\n"
    "Cu -p si -d programul scrie liniile zilelor fara titlu si fara dialog:\n"
    "  -p, --planet=PLANETA  1 la 7, sau numele in romana ori in engleza, cu orice\n"
    "                        fel de litere: Mercur (Mercury), Venus, Marte (Mars),\n"
    "                        Jupiter, Saturn, Uranus, Neptun (Neptune), Soare\n"
    "                        (Sun), Luna (Moon, doar cu teoria precisa)\n"
    "  -d, --date=DATA       ziua de start, AN-LL-ZZ (-0044-03-15) sau Z.L.AN,\n"
    "                        anul de la -32768 la 32767, fiecare al patrulea bisect;\n"
    "                        cu ora in TU: AN-LL-ZZTHH:MM[:SS][Z], liniile arata ora\n"
    "  -n, --days=ZILE       numarul de linii, 1 sau mai multe\n"
    "  -u, --until=DATA      ultima zi (sau clipa, cu ora), inclusiv\n"
    "                        fara -n si -u merge pina la apasarea unei taste\n"
    "  -s, --step=PAS        o linie la fiecare PAS zile (implicit 1), sau cu\n"
    "                        unitatea d, h, m ori s: 10m, 1h, 30s\n"
    "  -o, --output=FISIER   fisierul de rezultate; fara -o nu se creeaza si nu se\n"
    "                        schimba niciun fisier\n"
    "      --csv             pe iesirea standard un tabel CSV in locul liniilor\n"
    "                        in calendarul civil (iulian pina la 4.10.1582, apoi\n"
    "                        gregorian), cel mult un rind pe zi civila, in ordine\n"
    "                        right_ascension_h si declination_deg pe ecuatorul si\n"
    "                        echinoctiul mediu al datei (classic) sau adevarat al\n"
    "                        datei (precise)\n"
    "      --columns=LISTA   cu --csv: coloanele tabelului si ordinea lor, numele\n"
    "                        despartite prin virgula (lista lor mai jos)\n"
    "      --site=LAT,LON[,H] locul observatorului: latitudinea si longitudinea\n"
    "                        geodezice in grade (nord, est pozitive), inaltimea in\n"
    "                        metri peste elipsoidul WGS84; fiecare linie arata si\n"
    "                        altitudinea (cu refractia) si azimutul, CSV-ul si locul\n"
    "                        topocentric, unghiul orar, altitudinea fara refractie;\n"
    "                        in programul interactiv fiecare zi arata si rasaritul,\n"
    "                        culminatia si apusul, in TU\n"
    "      --rise-set        cu --site: pentru fiecare zi TU rasaritul si apusul\n"
    "                        (centrul la -0 34' fara refractie, ca USNO) si\n"
    "                        culminatia; cu --csv un rind pe eveniment\n"
    "      --local           cu --rise-set: orele in fusul orar din TZ, cu ora\n"
    "                        de vara\n"
    "      --events          in locul zilelor, evenimentele planetei din interval\n"
    "                        (-n ZILE sau pina la -u), in TU: conjunctii, opozitii,\n"
    "                        elongatii maxime, stationari, apropierea maxima; cu\n"
    "                        --csv rinduri time,event,value\n"
    "\n"
    "Pentru ambele feluri:\n"
    "  -t, --theory=TEORIE   classic (clasica), implicit, sau precise (precisa),\n"
    "                        cu orice fel de litere; locurile celei clasice sint pe\n"
    "                        ecuatorul si echinoctiul mediu al datei, ale celei\n"
    "                        precise pe cel adevarat al datei; cea precisa\n"
    "                        acopera anii 1000 - 2999: fata de DE431 sub 0.5\"\n"
    "                        (Mercur - Saturn) si 2.2\" (Uranus, Neptun) in\n"
    "                        1900 - 2099, pina la 20\" spre capete\n"
    "  -j, --jobs=N          firele de calcul, de la 1 la 256 (implicit dupa\n"
    "                        nucleele pe care poate rula programul)\n"
    "  -h, --help            acest text\n"
    "  -V, --version         versiunea\n";

const std::string_view version_text =
    "tarvo " TARVO_VERSION
    "\n"
    "teorie clasica de precizie redusa: Soarele din 1900, elementele orbitale medii J2000.0\n"
    "teorie precisa: seriile VSOP87 din libnova, locul aparent dupa ERFA IAU 2006/2000\n";

// After the version, as GNU programs give them: who holds the copyright, the
// licence, and what it allows.
const std::string_view licence_text =
    "Copyright (C) 2026 the tarvo developers\n"
    "Licenta MIT <https://opensource.org/licenses/MIT>.\n"
    "Acesta este software liber: sunteti liber sa il modificati si sa il redistribuiti.\n"
    "Nu exista NICIO GARANTIE, in limitele permise de lege.\n";

namespace {

constexpr int csv_option = 256;  // the long options with no short form
constexpr int site_option = 257;
constexpr int rise_set_option = 258;
constexpr int local_option = 259;
constexpr int columns_option = 260;
constexpr int events_option = 261;

constexpr std::array<option, 17> long_options{{
    {"planet", required_argument, nullptr, 'p'},
    {"date", required_argument, nullptr, 'd'},
    {"days", required_argument, nullptr, 'n'},
    {"until", required_argument, nullptr, 'u'},
    {"step", required_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'},
    {"csv", no_argument, nullptr, csv_option},
    {"site", required_argument, nullptr, site_option},
    {"rise-set", no_argument, nullptr, rise_set_option},
    {"local", no_argument, nullptr, local_option},
    {"columns", required_argument, nullptr, columns_option},
    {"events", no_argument, nullptr, events_option},
    {"theory", required_argument, nullptr, 't'},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// '+': the options end at the first argument that is not one, as POSIX has it;
// ':': a missing value is told apart from an unknown option.
constexpr const char* short_options = "+:p:d:n:u:s:o:t:j:hV";

// A value read from an option's argument, or why the argument is not one.
template <typename T>
struct Reading {
  T value{};
  std::string reason;  // empty when the value is good
};

template <typename T>
Reading<T> refused(std::string reason) {
  return {T{}, std::move(reason)};
}

std::string quoted(std::string_view text) {
  std::string result(1, '\'');
  result.append(text);
  result.push_back('\'');
  return result;
}

// The option as the user wrote it: its long name when the argument was one.
std::string spelled(int value, bool as_long) {
  for (const option& o : long_options) {
    if (o.name != nullptr && o.val == value && (as_long || value >= csv_option)) {
      return std::string("--") + o.name;
    }
  }
  return std::string("-") + static_cast<char>(value);
}

// getopt answers '?' alike for a long name that matches no option and for one
// that abbreviates several; the words differ.
bool abbreviates_several(std::string_view argument) {
  std::string_view name = argument.substr(2, argument.find('=') - 2);
  int matches = 0;
  for (const option& o : long_options) {
    if (o.name != nullptr && std::string_view(o.name).starts_with(name)) ++matches;
  }
  return matches > 1;
}

// Reads an optionally signed run of decimal digits at the front of `text`,
// leaving the rest in it. Values beyond any field saturate, so that they are
// still out of range rather than wrapped into it.
std::optional<std::int64_t> take_integer(std::string_view& text, bool allow_sign) {
  bool negative = allow_sign && !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::size_t digits = 0;
  std::int64_t value = 0;
  constexpr std::int64_t saturated = std::int64_t{1} << 40;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + (text[digits] - '0');
    if (value > saturated) value = saturated;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return negative ? -value : value;
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

// Takes `separator` from the front of `text`; false when it is not there.
bool take(std::string_view& text, char separator) {
  if (text.empty() || text.front() != separator) return false;
  text.remove_prefix(1);
  return true;
}

struct DateFields {
  std::int64_t year, month, day;
};

// YEAR-MM-DD, or D.M.YYYY with blanks before each number as the lines write it.
std::optional<DateFields> date_fields(std::string_view rest) {
  if (rest.find('.') == std::string_view::npos) {
    auto year = take_integer(rest, true);
    if (!year || !take(rest, '-')) return std::nullopt;
    auto month = take_integer(rest, false);
    if (!month || !take(rest, '-')) return std::nullopt;
    auto day = take_integer(rest, false);
    if (!day || !rest.empty()) return std::nullopt;
    return DateFields{*year, *month, *day};
  }
  skip_blanks(rest);
  auto day = take_integer(rest, false);
  if (!day || !take(rest, '.')) return std::nullopt;
  skip_blanks(rest);
  auto month = take_integer(rest, false);
  if (!month || !take(rest, '.')) return std::nullopt;
  skip_blanks(rest);
  auto year = take_integer(rest, true);
  if (!year || !rest.empty()) return std::nullopt;
  return DateFields{*year, *month, *day};
}

// A date the day loop itself can print.
Reading<LoopDate> read_date_only(std::string_view text) {
  std::optional<DateFields> fields = date_fields(text);
  if (!fields)
    return refused<LoopDate>("data se scrie AN-LL-ZZ sau Z.L.AN, ora AN-LL-ZZTHH:MM[:SS]");
  if (fields->year < std::numeric_limits<std::int16_t>::min() ||
      fields->year > std::numeric_limits<std::int16_t>::max()) {
    return refused<LoopDate>("anul trebuie sa fie intre -32768 si 32767");
  }
  if (fields->month < 1 || fields->month > 12) {
    return refused<LoopDate>("luna trebuie sa fie intre 1 si 12");
  }
  LoopDate date{static_cast<std::int16_t>(fields->year), static_cast<std::int16_t>(fields->month),
                1};
  std::int16_t length = month_length(date.month, leap_year_of(date.year));
  if (fields->day < 1 || fields->day > length) {
    return refused<LoopDate>("ziua trebuie sa fie intre 1 si " + std::to_string(length));
  }
  date.day = static_cast<std::int16_t>(fields->day);
  return {date, {}};
}

// A date, and in the ISO form a time of day of UT after a 'T': HH:MM or
// HH:MM:SS, a 'Z' after it allowed.
struct Instant {
  LoopDate date;
  std::int32_t second = 0;  // of UT, 0..86399
  bool timed = false;       // whether a time was given
};

Reading<Instant> read_instant(std::string_view text) {
  const std::size_t t = text.find('T');
  if (t == std::string_view::npos) {
    Reading<LoopDate> date = read_date_only(text);
    return {{date.value, 0, false}, date.reason};
  }
  std::string_view clock = text.substr(t + 1);
  if (text.find('.') != std::string_view::npos) {
    return refused<Instant>("ora se da dupa data AN-LL-ZZ: AN-LL-ZZTHH:MM[:SS]");
  }
  Reading<LoopDate> date = read_date_only(text.substr(0, t));
  if (!date.reason.empty()) return {{}, date.reason};
  if (clock.ends_with('Z')) clock.remove_suffix(1);
  const char* form = "ora se scrie HH:MM sau HH:MM:SS, in TU";
  auto two_digits = [&clock]() -> std::optional<int> {
    if (clock.size() < 2 || clock[0] < '0' || clock[0] > '9' || clock[1] < '0' || clock[1] > '9') {
      return std::nullopt;
    }
    const int value = (clock[0] - '0') * 10 + (clock[1] - '0');
    clock.remove_prefix(2);
    return value;
  };
  const std::optional<int> hour = two_digits();
  if (!hour || !take(clock, ':')) return refused<Instant>(form);
  const std::optional<int> minute = two_digits();
  if (!minute) return refused<Instant>(form);
  std::optional<int> second = 0;
  if (take(clock, ':')) {
    second = two_digits();
    if (!second) return refused<Instant>(form);
  }
  if (!clock.empty()) return refused<Instant>(form);
  if (*hour > 23) return refused<Instant>("ora trebuie sa fie intre 0 si 23");
  if (*minute > 59) return refused<Instant>("minutul trebuie sa fie intre 0 si 59");
  if (*second > 59) return refused<Instant>("secunda trebuie sa fie intre 0 si 59");
  return {{date.value, *hour * 3600 + *minute * 60 + *second, true}, {}};
}

bool same_letters(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

Reading<astro::PlanetIndex> read_planet(std::string_view text) {
  const char* why =
      "1 la 7, sau Mercur, Venus, Marte, Jupiter, Saturn, Uranus, Neptun, Soare, Luna";
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc{} && end == text.data() + text.size()) {
    if (number < astro::first_planet || number > astro::last_planet) {
      return refused<astro::PlanetIndex>(why);
    }
    return {static_cast<astro::PlanetIndex>(number), {}};
  }
  for (std::size_t i = 0; i < body_names.size(); ++i) {
    if (same_letters(text, body_names[i]) || same_letters(text, body_english_names[i])) {
      return {static_cast<astro::PlanetIndex>(i + 1), {}};
    }
  }
  return refused<astro::PlanetIndex>(why);
}

// -n and -s: a run of more days than the calendar holds ends at its end.
constexpr std::int64_t largest_count = std::numeric_limits<std::int64_t>::max();

// A whole number from 1 up to `largest`, digits only; the complaint names both ends.
Reading<std::int64_t> read_count(std::string_view text, std::int64_t largest) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc{} ||
      end != text.data() + text.size() || value < 1 || value > largest) {
    return refused<std::int64_t>("un numar intreg de la 1 la " + std::to_string(largest));
  }
  return {value, {}};
}

Reading<int> read_jobs(std::string_view text) {
  Reading<std::int64_t> count = read_count(text, most_jobs);
  return {static_cast<int>(count.value), count.reason};
}

// -s: a whole count of days, or of the unit after it: d, h, m or s.
struct Step {
  std::int64_t days = 1;
  std::int32_t seconds = 0;  // 0..86399, on top of the days
  bool of_day = true;        // days, or a bare count
};

Reading<Step> read_step(std::string_view text) {
  std::int64_t unit = 0;  // seconds; 0 for days
  if (!text.empty()) {
    switch (text.back()) {
      case 'd':
        text.remove_suffix(1);
        break;
      case 'h':
        unit = 3600;
        break;
      case 'm':
        unit = 60;
        break;
      case 's':
        unit = 1;
        break;
      default:
        break;
    }
    if (unit != 0) text.remove_suffix(1);
  }
  const Reading<std::int64_t> count =
      read_count(text, largest_count / std::max<std::int64_t>(unit, 1));
  if (!count.reason.empty()) {
    return refused<Step>(count.reason + ", zile sau cu unitatea d, h, m ori s");
  }
  if (unit == 0) return {{count.value, 0, true}, {}};
  const std::int64_t seconds = count.value * unit;
  return {{seconds / 86400, static_cast<std::int32_t>(seconds % 86400), false}, {}};
}

// --site=LAT,LON[,HEIGHT]: degrees north and east, metres above the ellipsoid.
Reading<astro::Site> read_site(std::string_view text) {
  const char* form = "LAT,LON[,INALTIME]: grade nord si est, metri";
  std::array<double, 3> values{0, 0, 0};
  std::size_t fields = 0;
  for (;;) {
    const std::size_t comma = text.find(',');
    std::string_view field = text.substr(0, comma);
    if (fields == values.size() || field.empty()) return refused<astro::Site>(form);
    double value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size() || !std::isfinite(value)) {
      return refused<astro::Site>(form);
    }
    values[fields++] = value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (fields < 2) return refused<astro::Site>(form);
  if (values[0] < -90 || values[0] > 90) {
    return refused<astro::Site>("latitudinea trebuie sa fie intre -90 si 90 de grade");
  }
  if (values[1] < -180 || values[1] > 180) {
    return refused<astro::Site>("longitudinea trebuie sa fie intre -180 si 180 de grade");
  }
  return {{values[0], values[1], values[2]}, {}};
}

Reading<const Theory*> read_theory(std::string_view text) {
  if (const Theory* theory = theory_named(text)) return {theory, {}};
  return refused<const Theory*>("classic (clasica) sau precise (precisa)");
}

Reading<std::vector<Column>> read_columns(std::string_view text) {
  std::string reason;
  std::vector<Column> chosen = columns_named(text, reason);
  if (chosen.empty()) return refused<std::vector<Column>>(reason);
  return {std::move(chosen), {}};
}

Reading<std::string> read_file_name(std::string_view text) {
  if (text.empty()) return refused<std::string>("numele fisierului lipseste");
  return {std::string(text), {}};
}

// The options read so far, each as it was written, to name it in a complaint
// about another, and the first complaint.
struct Seen {
  std::string planet, date, days, until, other;
  std::string site, rise_set, local, step, step_text, columns, events;
  bool columns_help = false;
  Instant start, last;
  std::string date_text, until_text;
  bool help = false, version = false;
  std::string complaint;

  void complain(std::string text) {
    if (complaint.empty()) complaint = std::move(text);
  }

  // Keeps a good value in `field`; otherwise the complaint names the option and its value.
  template <typename T, typename Field>
  void keep(Field& field, Reading<T> reading, const std::string& name, std::string_view text) {
    if (reading.reason.empty()) {
      field = std::move(reading.value);
    } else {
      complain("tarvo: valoare gresita pentru " + name + ": " + quoted(text) + " (" +
               reading.reason + ")\n");
    }
  }
};

CommandLine complaint(std::string text) {
  CommandLine line;
  line.command = Command::bad_argument;
  line.complaint = std::move(text);
  return line;
}

// What the options read ask for, once all of them are read.
CommandLine command_of(CommandLine line, const Seen& seen) {
  if (seen.help || seen.version) {
    line.command = seen.help ? Command::help : Command::version;
    return line;
  }
  if (seen.columns_help) {
    line.command = Command::columns_help;
    return line;
  }
  if (!seen.complaint.empty()) return complaint(seen.complaint);
  if (seen.planet.empty() && seen.date.empty()) {
    std::string first = !seen.days.empty()    ? seen.days
                        : !seen.until.empty() ? seen.until
                                              : seen.other;
    if (first.empty()) return line;  // the interactive program
    return complaint("tarvo: optiunea " + first + " cere optiunile -p si -d\n");
  }
  if (seen.date.empty()) {
    return complaint("tarvo: optiunea " + seen.planet + " cere si optiunea -d\n");
  }
  if (seen.planet.empty()) {
    return complaint("tarvo: optiunea " + seen.date + " cere si optiunea -p\n");
  }
  if (!seen.days.empty() && !seen.until.empty()) {
    return complaint("tarvo: optiunile " + seen.days + " si " + seen.until + " nu merg impreuna\n");
  }
  ScriptedRun& run = line.run;
  run.site = line.site;
  if (run.rise_set && !run.site) {
    return complaint("tarvo: optiunea " + seen.rise_set + " cere si optiunea --site\n");
  }
  if (run.local_time && !run.rise_set) {
    return complaint("tarvo: optiunea " + seen.local + " cere si optiunea --rise-set\n");
  }
  if (!run.columns.empty()) {
    if (!run.csv) return complaint("tarvo: optiunea " + seen.columns + " cere si optiunea --csv\n");
    if (run.rise_set) {
      return complaint("tarvo: optiunile " + seen.columns + " si " + seen.rise_set +
                       " nu merg impreuna: rindurile evenimentelor au coloanele lor\n");
    }
    const std::string refused =
        refused_column(run.columns, *line.computation.theory, run.site.has_value());
    if (!refused.empty()) return complaint("tarvo: " + refused + "\n");
  }
  run.start = seen.start.date;
  run.start_second = seen.start.second;
  run.timed = run.timed || seen.start.timed || seen.last.timed;
  if (!seen.until.empty()) {
    run.until = seen.last.date;
    run.until_second = seen.last.timed ? seen.last.second : seconds_per_day - 1;
  }
  if (run.events) {
    if (seen.days.empty() && seen.until.empty()) {
      return complaint("tarvo: optiunea " + seen.events + " cere si optiunea -n sau -u\n");
    }
    for (const std::string* other : {&seen.step, &seen.site, &seen.rise_set}) {
      if (!other->empty()) {
        return complaint("tarvo: optiunile " + seen.events + " si " + *other +
                         " nu merg impreuna\n");
      }
    }
  }
  if (run.rise_set && run.timed) {
    return complaint("tarvo: optiunea " + seen.rise_set +
                     " da evenimentele fiecarei zile TU: -d, -u si -s se dau in zile\n");
  }
  if (run.until && loop_day_number(*run.until) * seconds_per_day + run.until_second <
                       loop_day_number(run.start) * seconds_per_day + run.start_second) {
    return complaint("tarvo: valoare gresita pentru " + seen.until + ": " +
                     quoted(seen.until_text) + " (ultima zi este inaintea datei de start)\n");
  }
  if (!line.computation.theory->has(run.planet)) {
    return complaint("tarvo: optiunea " + seen.planet + " cere " +
                     std::string(body_name_of(run.planet)) + ", pe care " +
                     std::string(line.computation.theory->notice_name()) +
                     " nu o calculeaza; teoria precisa o calculeaza (-t precise)\n");
  }
  if (const TheoryRange range = line.computation.theory->range();
      loop_date_after(range.first, line.run.start) || loop_date_after(line.run.start, range.last)) {
    return complaint("tarvo: valoare gresita pentru " + seen.date + ": " + quoted(seen.date_text) +
                     " (" + std::string(line.computation.theory->notice_name()) + " acopera anii " +
                     std::to_string(range.first.year) + " - " + std::to_string(range.last.year) +
                     ")\n");
  }
  line.command = Command::scripted;
  return line;
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine line;
  ScriptedRun& run = line.run;
  Seen seen;
  optind = 0;  // a fresh start for getopt, also when called again
  opterr = 0;  // the complaints are ours, in the program's language
  for (;;) {
    // The argument this option stands in: getopt moves on from it only once it
    // has read all of it, and no argument is moved ('+').
    int index = optind > 0 ? optind : 1;
    std::string_view argument = index < argc ? argv[index] : "";
    int value = getopt_long(argc, argv, short_options, long_options.data(), nullptr);
    if (value == -1) break;
    bool as_long = argument.starts_with("--");
    std::string name = spelled(value == '?' || value == ':' ? optopt : value, as_long);
    std::string_view text = optarg != nullptr ? std::string_view(optarg) : std::string_view();
    switch (value) {
      case '?':
        if (as_long && optopt != 0) {
          seen.complain("tarvo: optiunea " + name + " nu primeste valoare: " + quoted(argument) +
                        "\n");
        } else if (as_long && abbreviates_several(argument)) {
          seen.complain("tarvo: optiune ambigua: " + quoted(argument) + "\n");
        } else {
          seen.complain("tarvo: optiune necunoscuta: " + quoted(as_long ? argument : name) + "\n");
        }
        break;
      case ':':
        seen.complain("tarvo: optiunea " + name + " cere o valoare\n");
        break;
      case 'h':
        seen.help = true;
        break;
      case 'V':
        seen.version = true;
        break;
      case 'p':
        seen.planet = name;
        seen.keep(run.planet, read_planet(text), name, text);
        break;
      case 'd':
        seen.date = name;
        seen.date_text = text;
        seen.keep(seen.start, read_instant(text), name, text);
        break;
      case 'u': {
        seen.until = name;
        seen.until_text = text;
        std::optional<Instant> last;
        seen.keep(last, read_instant(text), name, text);
        if (last) seen.last = *last;
        break;
      }
      case 'n':
        seen.days = name;
        seen.keep(run.lines, read_count(text, largest_count), name, text);
        break;
      case 's': {
        seen.other = name;
        seen.step = name;
        seen.step_text = text;
        Step step;
        seen.keep(step, read_step(text), name, text);
        run.step = step.days;
        run.step_seconds = step.seconds;
        if (!step.of_day) run.timed = true;
        break;
      }
      case 'o':
        seen.other = name;
        seen.keep(run.results_path, read_file_name(text), name, text);
        break;
      case csv_option:
        run.csv = true;
        seen.other = name;
        break;
      case site_option:
        seen.site = name;
        seen.keep(line.site, read_site(text), name, text);
        break;
      case rise_set_option:
        run.rise_set = true;
        seen.rise_set = name;
        seen.other = name;
        break;
      case local_option:
        run.local_time = true;
        seen.local = name;
        seen.other = name;
        break;
      case columns_option:
        seen.columns = name;
        seen.other = name;
        if (text == "help") {
          seen.columns_help = true;
        } else {
          seen.keep(run.columns, read_columns(text), name, text);
        }
        break;
      case events_option:
        run.events = true;
        seen.events = name;
        seen.other = name;
        break;
      case 't':
        seen.keep(line.computation.theory, read_theory(text), name, text);
        break;
      case 'j':
        seen.keep(line.computation.jobs, read_jobs(text), name, text);
        break;
    }
  }
  if (optind < argc) seen.complain("tarvo: argument neasteptat: " + quoted(argv[optind]) + "\n");
  return command_of(std::move(line), seen);
}

}  // namespace tarvo

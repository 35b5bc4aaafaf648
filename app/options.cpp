// SPDX-License-Identifier: MIT
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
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
    "  tarvo [-t TEORIE] [-j N]\n"
    "                        programul interactiv: data si planeta se tasteaza,\n"
    "                        rezultatele merg in fisierul tarvo.dat\n"
    "  tarvo -p PLANETA -d DATA [-n ZILE | -u DATA] [-s PAS] [-o FISIER] [--csv]\n"
    "        [-t TEORIE] [-j N]\n"
    "  tarvo -h | --help\n"
    "  tarvo -V | --version\n"
    "\n"
    "Cu -p si -d programul scrie liniile zilelor fara titlu si fara dialog:\n"
    "  -p, --planet=PLANETA  1 la 7, sau numele in romana ori in engleza, cu orice\n"
    "                        fel de litere: Mercur (Mercury), Venus, Marte (Mars),\n"
    "                        Jupiter, Saturn, Uranus, Neptun (Neptune)\n"
    "  -d, --date=DATA       ziua de start, AN-LL-ZZ (-0044-03-15) sau Z.L.AN,\n"
    "                        anul de la -32768 la 32767, fiecare al patrulea bisect\n"
    "  -n, --days=ZILE       numarul de linii, 1 sau mai multe\n"
    "  -u, --until=DATA      ultima zi, inclusiv\n"
    "                        fara -n si -u merge pina la apasarea unei taste\n"
    "  -s, --step=PAS        o linie la fiecare PAS zile (implicit 1)\n"
    "  -o, --output=FISIER   fisierul de rezultate; fara -o nu se creeaza si nu se\n"
    "                        schimba niciun fisier\n"
    "      --csv             pe iesirea standard un tabel CSV in locul liniilor\n"
    "                        in calendarul civil (iulian pina la 4.10.1582, apoi\n"
    "                        gregorian), cel mult un rind pe zi civila, in ordine\n"
    "\n"
    "Pentru ambele feluri:\n"
    "  -t, --theory=TEORIE   classic (clasica), implicit, sau precise (precisa),\n"
    "                        cu orice fel de litere; cea precisa acopera anii\n"
    "                        1000 - 2999: fata de DE431 sub 0.5\" (Mercur - Saturn)\n"
    "                        si 2.2\" (Uranus, Neptun) in 1900 - 2099, pina la 20\"\n"
    "                        spre capete\n"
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

constexpr int csv_option = 256;  // --csv has no short form

constexpr std::array<option, 12> long_options{{
    {"planet", required_argument, nullptr, 'p'},
    {"date", required_argument, nullptr, 'd'},
    {"days", required_argument, nullptr, 'n'},
    {"until", required_argument, nullptr, 'u'},
    {"step", required_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'},
    {"csv", no_argument, nullptr, csv_option},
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
    if (o.name != nullptr && o.val == value && (as_long || value == csv_option)) {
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
Reading<LoopDate> read_date(std::string_view text) {
  std::optional<DateFields> fields = date_fields(text);
  if (!fields) return refused<LoopDate>("data se scrie AN-LL-ZZ sau Z.L.AN");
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

bool same_letters(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

Reading<astro::PlanetIndex> read_planet(std::string_view text) {
  const char* why = "1 la 7, sau Mercur, Venus, Marte, Jupiter, Saturn, Uranus, Neptun";
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc{} && end == text.data() + text.size()) {
    if (number < astro::first_planet || number > astro::last_planet) {
      return refused<astro::PlanetIndex>(why);
    }
    return {static_cast<astro::PlanetIndex>(number), {}};
  }
  for (std::size_t i = 0; i < planet_names.size(); ++i) {
    if (same_letters(text, planet_names[i]) || same_letters(text, planet_english_names[i])) {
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

Reading<Theory> read_theory(std::string_view text) {
  if (same_letters(text, "classic") || same_letters(text, "clasica")) return {Theory::classic, {}};
  if (same_letters(text, "precise") || same_letters(text, "precisa")) return {Theory::precise, {}};
  return refused<Theory>("classic (clasica) sau precise (precisa)");
}

Reading<std::string> read_file_name(std::string_view text) {
  if (text.empty()) return refused<std::string>("numele fisierului lipseste");
  return {std::string(text), {}};
}

// The options read so far, each as it was written, to name it in a complaint
// about another, and the first complaint.
struct Seen {
  std::string planet, date, days, until, other;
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
  if (line.run.until && loop_day_number(*line.run.until) < loop_day_number(line.run.start)) {
    return complaint("tarvo: valoare gresita pentru " + seen.until + ": " +
                     quoted(seen.until_text) + " (ultima zi este inaintea datei de start)\n");
  }
  if (const TheoryRange range = range_of(line.computation.theory);
      loop_date_after(range.first, line.run.start) || loop_date_after(line.run.start, range.last)) {
    return complaint("tarvo: valoare gresita pentru " + seen.date + ": " + quoted(seen.date_text) +
                     " (teoria precisa acopera anii " + std::to_string(range.first.year) + " - " +
                     std::to_string(range.last.year) + ")\n");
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
        seen.keep(run.start, read_date(text), name, text);
        break;
      case 'u':
        seen.until = name;
        seen.until_text = text;
        seen.keep(run.until, read_date(text), name, text);
        break;
      case 'n':
        seen.days = name;
        seen.keep(run.lines, read_count(text, largest_count), name, text);
        break;
      case 's':
        seen.other = name;
        seen.keep(run.step, read_count(text, largest_count), name, text);
        break;
      case 'o':
        seen.other = name;
        seen.keep(run.results_path, read_file_name(text), name, text);
        break;
      case csv_option:
        run.csv = true;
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

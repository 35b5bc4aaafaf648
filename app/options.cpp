#include "app/options.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <system_error>

#include "app/driver.h"
#include "app/planets.h"
#include "tarvo/version.h"

namespace tarvo {

const std::string_view usage_text =
    "Utilizare:\n"
    "  tarvo                 programul interactiv: data si planeta se tasteaza\n"
    "  tarvo -p PLANETA -d DATA [-n ZILE | -u DATA] [-s PAS] [-o FISIER] [--csv]\n"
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
    "  -o, --output=FISIER   fisierul de rezultate (implicit tarvo.dat)\n"
    "      --csv             pe iesirea standard un tabel CSV in locul liniilor\n"
    "                        in calendarul civil (iulian pina la 4.10.1582, apoi\n"
    "                        gregorian), cel mult un rind pe zi civila, in ordine\n"
    "  -h, --help            acest text\n"
    "  -V, --version         versiunea\n";

const std::string_view version_text =
    "tarvo " TARVO_VERSION
    "\n"
    "teorie clasica de precizie redusa: Soarele din 1900, elementele orbitale medii J2000.0\n";

// After the version, as GNU programs give them: who holds the copyright, the
// licence, and what it allows.
const std::string_view licence_text =
    "Copyright (C) 2026 the tarvo developers\n"
    "Licenta MIT <https://opensource.org/licenses/MIT>.\n"
    "Acesta este software liber: sunteti liber sa il modificati si sa il redistribuiti.\n"
    "Nu exista NICIO GARANTIE, in limitele permise de lege.\n";

namespace {

constexpr int csv_option = 256;  // --csv has no short form

constexpr std::array<option, 10> long_options{{
    {"planet", required_argument, nullptr, 'p'},
    {"date", required_argument, nullptr, 'd'},
    {"days", required_argument, nullptr, 'n'},
    {"until", required_argument, nullptr, 'u'},
    {"step", required_argument, nullptr, 's'},
    {"output", required_argument, nullptr, 'o'},
    {"csv", no_argument, nullptr, csv_option},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// '+': the options end at the first argument that is not one, as POSIX has it;
// ':': a missing value is told apart from an unknown option.
constexpr const char* short_options = "+:p:d:n:u:s:o:hV";

const option* long_option_of(int value) {
  for (const option& o : long_options) {
    if (o.name != nullptr && o.val == value) return &o;
  }
  return nullptr;
}

// The option as the user wrote it: its long name when the argument was one.
std::string spelled(int value, bool as_long) {
  const option* o = long_option_of(value);
  if (as_long || value == csv_option) return std::string("--") + o->name;
  return std::string("-") + static_cast<char>(value);
}

std::string quoted(std::string_view text) {
  std::string result(1, '\'');
  result.append(text);
  result.push_back('\'');
  return result;
}

std::string bad_value(const std::string& option_name, std::string_view value,
                      std::string_view reason) {
  return "tarvo: valoare gresita pentru " + option_name + ": " + quoted(value) + " (" +
         std::string(reason) + ")\n";
}

// Why an argument starting with "--" matched no long option.
std::string bad_long_option(std::string_view argument) {
  std::string_view name = argument.substr(2);
  std::size_t equals = name.find('=');
  bool has_value = equals != std::string_view::npos;
  if (has_value) name = name.substr(0, equals);
  int matches = 0;
  const option* match = nullptr;
  for (const option& o : long_options) {
    if (o.name == nullptr) continue;
    std::string_view candidate = o.name;
    if (candidate == name) {
      matches = 1;
      match = &o;
      break;
    }
    if (candidate.substr(0, name.size()) == name) ++matches, match = &o;
  }
  if (matches > 1) return "tarvo: optiune ambigua: " + quoted(argument) + "\n";
  if (matches == 1 && has_value && match->has_arg == no_argument) {
    return "tarvo: optiunea --" + std::string(match->name) +
           " nu primeste valoare: " + quoted(argument) + "\n";
  }
  return "tarvo: optiune necunoscuta: " + quoted(argument) + "\n";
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

struct DateFields {
  std::int64_t year, month, day;
};

// YEAR-MM-DD, or D.M.YYYY with blanks before each number as the lines write it.
std::optional<DateFields> date_fields(std::string_view text) {
  std::string_view rest = text;
  if (text.find('.') == std::string_view::npos) {
    auto year = take_integer(rest, true);
    if (!year || rest.empty() || rest.front() != '-') return std::nullopt;
    rest.remove_prefix(1);
    auto month = take_integer(rest, false);
    if (!month || rest.empty() || rest.front() != '-') return std::nullopt;
    rest.remove_prefix(1);
    auto day = take_integer(rest, false);
    if (!day || !rest.empty()) return std::nullopt;
    return DateFields{*year, *month, *day};
  }
  skip_blanks(rest);
  auto day = take_integer(rest, false);
  if (!day || rest.empty() || rest.front() != '.') return std::nullopt;
  rest.remove_prefix(1);
  skip_blanks(rest);
  auto month = take_integer(rest, false);
  if (!month || rest.empty() || rest.front() != '.') return std::nullopt;
  rest.remove_prefix(1);
  skip_blanks(rest);
  auto year = take_integer(rest, true);
  if (!year || !rest.empty()) return std::nullopt;
  return DateFields{*year, *month, *day};
}

// A date the day loop itself can print, or the reason it is not one.
struct DateReading {
  LoopDate date;
  std::string reason;  // empty when the date is good
};

DateReading read_date(std::string_view text) {
  std::optional<DateFields> fields = date_fields(text);
  if (!fields) return {{}, "data se scrie AN-LL-ZZ sau Z.L.AN"};
  if (fields->year < std::numeric_limits<std::int16_t>::min() ||
      fields->year > std::numeric_limits<std::int16_t>::max()) {
    return {{}, "anul trebuie sa fie intre -32768 si 32767"};
  }
  if (fields->month < 1 || fields->month > 12) return {{}, "luna trebuie sa fie intre 1 si 12"};
  LoopDate date{static_cast<std::int16_t>(fields->year), static_cast<std::int16_t>(fields->month),
                1};
  std::int16_t length = month_length(date.month, leap_year_of(date.year));
  if (fields->day < 1 || fields->day > length) {
    return {{}, "ziua trebuie sa fie intre 1 si " + std::to_string(length)};
  }
  date.day = static_cast<std::int16_t>(fields->day);
  return {date, {}};
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<astro::PlanetIndex> read_planet(std::string_view text) {
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc{} && end == text.data() + text.size()) {
    if (number < astro::first_planet || number > astro::last_planet) return std::nullopt;
    return static_cast<astro::PlanetIndex>(number);
  }
  for (std::size_t i = 0; i < planet_names.size(); ++i) {
    if (same_letters(text, planet_names[i]) || same_letters(text, planet_english_names[i])) {
      return static_cast<astro::PlanetIndex>(i + 1);
    }
  }
  return std::nullopt;
}

// A whole number from 1 up, digits only.
std::optional<std::int64_t> read_count(std::string_view text) {
  std::int64_t value = 0;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

CommandLine complaint(std::string text) {
  CommandLine line;
  line.command = Command::bad_argument;
  line.complaint = std::move(text);
  return line;
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine line;
  if (argc <= 1) return line;

  ScriptedRun& run = line.run;
  run.results_path = results_file_name;
  // Each option as it was written, to name it in a complaint about another.
  std::string planet_option, date_option, days_option, until_option, other_option;
  std::string until_text;

  optind = 0;  // a fresh start for getopt, also when called again
  opterr = 0;  // the complaints are ours, in the program's language
  for (;;) {
    // The argument this option stands in: getopt moves on from it only once it
    // has read all of it, and no argument is moved ('+').
    int index = optind > 0 ? optind : 1;
    std::string_view argument = index < argc ? argv[index] : "";
    int long_index = -1;
    int value = getopt_long(argc, argv, short_options, long_options.data(), &long_index);
    if (value == -1) break;
    bool as_long = argument.substr(0, 2) == "--";
    if (value == '?') {
      if (as_long) return complaint(bad_long_option(argument));
      return complaint("tarvo: optiune necunoscuta: " +
                       quoted(std::string("-") + static_cast<char>(optopt)) + "\n");
    }
    if (value == ':') {
      return complaint("tarvo: optiunea " + spelled(optopt, as_long) + " cere o valoare\n");
    }
    std::string name = spelled(value, as_long);
    std::string_view text = optarg != nullptr ? std::string_view(optarg) : std::string_view();
    switch (value) {
      case 'h':
        line.command = Command::help;
        return line;
      case 'V':
        line.command = Command::version;
        return line;
      case 'p': {
        std::optional<astro::PlanetIndex> planet = read_planet(text);
        if (!planet) {
          return complaint(bad_value(name, text,
                                     "1 la 7, sau Mercur, Venus, Marte, Jupiter, Saturn, "
                                     "Uranus, Neptun"));
        }
        run.planet = *planet;
        planet_option = name;
        break;
      }
      case 'd': {
        DateReading reading = read_date(text);
        if (!reading.reason.empty()) return complaint(bad_value(name, text, reading.reason));
        run.start = reading.date;
        date_option = name;
        break;
      }
      case 'u': {
        DateReading reading = read_date(text);
        if (!reading.reason.empty()) return complaint(bad_value(name, text, reading.reason));
        run.until = reading.date;
        until_option = name;
        until_text = text;
        break;
      }
      case 'n': {
        std::optional<std::int64_t> count = read_count(text);
        if (!count) return complaint(bad_value(name, text, "un numar intreg de la 1 in sus"));
        run.lines = *count;
        days_option = name;
        break;
      }
      case 's': {
        std::optional<std::int64_t> step = read_count(text);
        if (!step) return complaint(bad_value(name, text, "un numar intreg de la 1 in sus"));
        run.step = *step;
        other_option = name;
        break;
      }
      case 'o':
        if (text.empty()) return complaint(bad_value(name, text, "numele fisierului lipseste"));
        run.results_path = text;
        other_option = name;
        break;
      case csv_option:
        run.csv = true;
        other_option = name;
        break;
      default:
        return complaint("tarvo: optiune necunoscuta: " + quoted(argument) + "\n");
    }
  }
  if (optind < argc) {
    return complaint("tarvo: argument neasteptat: " + quoted(argv[optind]) + "\n");
  }

  if (!planet_option.empty() && date_option.empty()) {
    return complaint("tarvo: optiunea " + planet_option + " cere si optiunea -d\n");
  }
  if (planet_option.empty() && !date_option.empty()) {
    return complaint("tarvo: optiunea " + date_option + " cere si optiunea -p\n");
  }
  if (planet_option.empty()) {
    std::string first = !days_option.empty()    ? days_option
                        : !until_option.empty() ? until_option
                                                : other_option;
    return complaint("tarvo: optiunea " + first + " cere optiunile -p si -d\n");
  }
  if (!days_option.empty() && !until_option.empty()) {
    return complaint("tarvo: optiunile " + days_option + " si " + until_option +
                     " nu merg impreuna\n");
  }
  if (run.until && loop_day_number(*run.until) < loop_day_number(run.start)) {
    return complaint(bad_value(until_option, until_text, "ultima zi este inaintea datei de start"));
  }
  line.command = Command::scripted;
  return line;
}

}  // namespace tarvo

// SPDX-License-Identifier: MIT
#include "app/columns.h"

#include <array>
#include <charconv>
#include <cstring>

#include "app/csv_row.h"
#include "app/result_line.h"

namespace tarvo {
namespace {

// The names are fixed: scripts rely on them. Today's table's first, in its
// order, then a site's, then the rest.
constexpr std::array<ColumnInfo, 25> columns{{
    {Column::date, "date", "data civila AAAA-LL-ZZ, ca in tabelul implicit (cu ora: THH:MM:SS, TU)",
     ColumnNeeds::place},
    {Column::julian_day, "julian_day", "zile, ziua iuliana in TU", ColumnNeeds::place},
    {Column::right_ascension, "right_ascension_h",
     "ore, locul aparent geocentric; ecuatorul si echinoctiul mediu al datei (classic), "
     "adevarat al datei (precise): vezi coloana frame",
     ColumnNeeds::place},
    {Column::declination, "declination_deg", "grade, acelasi loc si acelasi ecuator",
     ColumnNeeds::place},
    {Column::phase_angle, "phase_angle_deg", "grade, unghiul Soare-planeta-Pamint",
     ColumnNeeds::place},
    {Column::magnitude, "magnitude", "magnitudinea vizuala", ColumnNeeds::place},
    {Column::distance, "distance_au",
     "UA, de la Pamint (classic: in clipa data; precise: cu timpul luminii)", ColumnNeeds::place},
    {Column::topocentric_right_ascension, "topocentric_right_ascension_h",
     "ore, locul vazut din --site, pe ecuatorul coloanei right_ascension_h (cere --site)",
     ColumnNeeds::site},
    {Column::topocentric_declination, "topocentric_declination_deg",
     "grade, acelasi loc si acelasi ecuator (cere --site)", ColumnNeeds::site},
    {Column::hour_angle, "hour_angle_h",
     "ore, de la -12 la 12, spre vest pozitiv, al locului topocentric (cere --site)",
     ColumnNeeds::site},
    {Column::altitude, "altitude_deg", "grade, deasupra orizontului, fara refractie (cere --site)",
     ColumnNeeds::site},
    {Column::refracted_altitude, "refracted_altitude_deg", "grade, cu refractia (cere --site)",
     ColumnNeeds::site},
    {Column::azimuth, "azimuth_deg", "grade, de la nord spre est (cere --site)", ColumnNeeds::site},
    {Column::astrometric_right_ascension, "astrometric_right_ascension_h",
     "ore, ICRF (J2000), corectat doar de timpul luminii (locul astrometric al lui "
     "Horizons); doar precise",
     ColumnNeeds::light_time},
    {Column::astrometric_declination, "astrometric_declination_deg",
     "grade, acelasi loc astrometric ICRF (J2000); doar precise", ColumnNeeds::light_time},
    {Column::apparent_diameter, "apparent_diameter_arcsec",
     "secunde de arc, diametrul ecuatorial vazut de pe Pamint (razele IAU, ca Horizons)",
     ColumnNeeds::sky},
    {Column::elongation, "elongation_deg",
     "grade, de la 0 la 180, departarea de Soare pe cer (precise: aparenta; classic: "
     "geometrica)",
     ColumnNeeds::sky},
    {Column::illuminated_fraction, "illuminated_fraction",
     "partea iluminata a discului, de la 0 la 1", ColumnNeeds::sky},
    {Column::ecliptic_longitude, "ecliptic_longitude_deg",
     "grade, de la 0 la 360; precise: locul aparent pe ecliptica si echinoctiul adevarat al "
     "datei; classic: ecliptica si echinoctiul mediu al datei",
     ColumnNeeds::sky},
    {Column::ecliptic_latitude, "ecliptic_latitude_deg", "grade, acelasi loc si aceeasi ecliptica",
     ColumnNeeds::sky},
    {Column::heliocentric_distance, "heliocentric_distance_au",
     "UA, de la Soare (precise: cind a plecat lumina, r al lui Horizons; classic: in clipa "
     "data)",
     ColumnNeeds::sky},
    {Column::light_time, "light_time_min",
     "minute, drumul luminii de la planeta la Pamint; doar "
     "precise",
     ColumnNeeds::light_time},
    {Column::constellation, "constellation",
     "abrevierea IAU din trei litere, dupa limitele lui Roman (1987); precise: din locul "
     "astrometric, classic: din locul mediu al datei",
     ColumnNeeds::sky},
    {Column::theory, "theory", "teoria: classic sau precise", ColumnNeeds::nothing},
    {Column::frame, "frame",
     "ecuatorul coloanelor right_ascension_h si declination_deg: mean_of_date (ecuatorul si "
     "echinoctiul mediu al datei) sau true_of_date (adevarat al datei)",
     ColumnNeeds::nothing},
}};

const ColumnInfo& info_of(Column column) {
  return columns[static_cast<std::size_t>(column)];
}

// `text` broken at blanks into lines of at most `width` characters, each but
// the first after `indent` blanks.
std::string wrapped(std::string_view text, std::size_t first_width, std::size_t width,
                    std::size_t indent) {
  std::string out;
  std::size_t room = first_width;
  while (!text.empty()) {
    std::size_t cut = text.size();
    if (cut > room) {
      cut = text.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) cut = text.find(' ');
      if (cut == std::string_view::npos) cut = text.size();
    }
    out.append(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty()) out.append("\n").append(indent, ' ');
    room = width - indent;
  }
  return out;
}

char* write_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* write_number(char* out, double value) {
  return std::to_chars(out, out + 24, value).ptr;
}

}  // namespace

std::span<const ColumnInfo> known_columns() {
  return columns;
}

static_assert(25 * most_columns + 1 <= max_result_line);

std::vector<Column> columns_named(std::string_view list, std::string& reason) {
  std::vector<Column> chosen;
  for (;;) {
    if (chosen.size() == most_columns) {
      reason = "cel mult " + std::to_string(most_columns) + " de coloane";
      return {};
    }
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    const ColumnInfo* found = nullptr;
    for (const ColumnInfo& column : columns) {
      if (column.name == name) found = &column;
    }
    if (found == nullptr) {
      reason =
          "coloana necunoscuta '" + std::string(name) + "'; coloanele: " + known_column_names();
      return {};
    }
    chosen.push_back(found->column);
    if (comma == std::string_view::npos) return chosen;
    list.remove_prefix(comma + 1);
  }
}

std::string known_column_names() {
  std::string names;
  for (const ColumnInfo& column : columns) {
    if (!names.empty()) names += ", ";
    names += column.name;
  }
  return names;
}

std::string columns_help_text() {
  constexpr std::size_t name_width = 30;
  constexpr std::size_t line_width = 79;
  std::string text =
      "Coloanele lui --columns=LISTA (numele despartite prin virgula, cu --csv), cu\n"
      "unitatea si sistemul fiecareia; fara --columns tabelul are coloanele date,\n"
      "julian_day, right_ascension_h, declination_deg, phase_angle_deg, magnitude,\n"
      "distance_au (si cu --site cele ale locului):\n";
  for (const ColumnInfo& column : columns) {
    std::string line = "  ";
    line.append(column.name);
    if (line.size() < name_width + 3) {
      line.append(name_width + 3 - line.size(), ' ');
    } else {
      line.append("\n").append(name_width + 3, ' ');
    }
    line += wrapped(column.description, line_width - name_width - 3, line_width, name_width + 3);
    text += line + "\n";
  }
  return text;
}

std::string refused_column(std::span<const Column> chosen, const Theory& theory, bool site) {
  for (Column column : chosen) {
    const ColumnInfo& info = info_of(column);
    const std::string named = "coloana '" + std::string(info.name) + "'";
    if (info.needs == ColumnNeeds::site && !site) return named + " cere si optiunea --site";
    if (info.needs == ColumnNeeds::light_time && !theory.has_light_time()) {
      return named + " nu exista in " + std::string(theory.notice_name()) +
             ": locurile ei nu tin seama de timpul luminii (-t precise o are)";
    }
  }
  return {};
}

std::string_view frame_word(astro::Equator equator) {
  return equator == astro::Equator::mean_of_date ? "mean_of_date" : "true_of_date";
}

bool needs_sky(std::span<const Column> chosen) {
  for (Column column : chosen) {
    const ColumnNeeds needs = info_of(column).needs;
    if (needs == ColumnNeeds::sky || needs == ColumnNeeds::light_time) return true;
  }
  return false;
}

std::string column_header(const ColumnChoice& choice) {
  std::string header;
  for (Column column : choice.columns) {
    if (!header.empty()) header += ',';
    header += info_of(column).name;
  }
  return header + "\n";
}

std::size_t column_row_room(const ColumnChoice& choice) {
  // A number takes at most 24 characters, the date 21, a word 12; each its comma.
  return 25 * choice.columns.size() + 1;
}

std::size_t format_column_row(const Day& day, const ColumnChoice& choice, bool timed, char* out) {
  char* start = out;
  const astro::ApparentPlace& place = day.place;
  const astro::TopocentricPlace& seen = day.topocentric;
  const astro::SkyQuantities& sky = day.sky;
  bool first = true;
  for (Column column : choice.columns) {
    if (!first) *out++ = ',';
    first = false;
    switch (column) {
      case Column::date:
        out = write_csv_date(out, day, timed);
        break;
      case Column::julian_day:
        out = write_number(out, day.julian_day);
        break;
      case Column::right_ascension:
        out = write_number(out, place.right_ascension);
        break;
      case Column::declination:
        out = write_number(out, place.declination);
        break;
      case Column::phase_angle:
        out = write_number(out, place.phase_angle);
        break;
      case Column::magnitude:
        out = write_number(out, place.magnitude);
        break;
      case Column::distance:
        out = write_number(out, place.geocentric_distance);
        break;
      case Column::topocentric_right_ascension:
        out = write_number(out, seen.right_ascension);
        break;
      case Column::topocentric_declination:
        out = write_number(out, seen.declination);
        break;
      case Column::hour_angle:
        out = write_number(out, seen.hour_angle);
        break;
      case Column::altitude:
        out = write_number(out, seen.altitude);
        break;
      case Column::refracted_altitude:
        out = write_number(out, seen.refracted_altitude);
        break;
      case Column::azimuth:
        out = write_number(out, seen.azimuth);
        break;
      case Column::astrometric_right_ascension:
        out = write_number(out, sky.astrometric_right_ascension);
        break;
      case Column::astrometric_declination:
        out = write_number(out, sky.astrometric_declination);
        break;
      case Column::apparent_diameter:
        out = write_number(out, sky.apparent_diameter);
        break;
      case Column::elongation:
        out = write_number(out, sky.elongation);
        break;
      case Column::illuminated_fraction:
        out = write_number(out, sky.illuminated_fraction);
        break;
      case Column::ecliptic_longitude:
        out = write_number(out, sky.ecliptic_longitude);
        break;
      case Column::ecliptic_latitude:
        out = write_number(out, sky.ecliptic_latitude);
        break;
      case Column::heliocentric_distance:
        out = write_number(out, sky.heliocentric_distance);
        break;
      case Column::light_time:
        out = write_number(out, sky.light_time);
        break;
      case Column::constellation:
        out = write_text(out, sky.constellation);
        break;
      case Column::theory:
        out = write_text(out, choice.theory);
        break;
      case Column::frame:
        out = write_text(out, choice.frame);
        break;
    }
  }
  *out++ = '\n';
  return static_cast<std::size_t>(out - start);
}

}  // namespace tarvo

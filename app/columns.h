// SPDX-License-Identifier: MIT
// The columns a CSV table may be asked for with --columns: their fixed names
// (scripts rely on them), their units and frames, which runs can give them,
// and the rows they make.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/day.h"
#include "app/theory.h"
#include "astro/observer.h"

namespace tarvo {

enum class Column {
  date,
  julian_day,
  right_ascension,
  declination,
  phase_angle,
  magnitude,
  distance,
  topocentric_right_ascension,
  topocentric_declination,
  hour_angle,
  altitude,
  refracted_altitude,
  azimuth,
  astrometric_right_ascension,
  astrometric_declination,
  apparent_diameter,
  elongation,
  illuminated_fraction,
  ecliptic_longitude,
  ecliptic_latitude,
  heliocentric_distance,
  light_time,
  constellation,
  theory,
  frame,
};

// What a column needs of a run.
enum class ColumnNeeds {
  place,       // the geocentric place (and the date), in every run with places
  site,        // a site: --site
  sky,         // the sky quantities, from either theory
  light_time,  // the sky quantities of a theory with light time
  nothing,     // words of the run itself
};

struct ColumnInfo {
  Column column;
  std::string_view name;         // in the header and in --columns
  std::string_view description;  // unit and frame, for --columns=help
  ColumnNeeds needs;
};

// Every column, in the order --columns=help lists them: today's table's,
// a site's, then the rest.
std::span<const ColumnInfo> known_columns();

// The most columns a list may name: enough for every column twice, few
// enough that a row always fits a line's room (max_result_line).
inline constexpr std::size_t most_columns = 64;

// The columns of the comma-separated `list` (names as known_columns() spells
// them, each as often as wanted, at most most_columns in all); empty, with why
// in `reason` (the first name that is not a column, with the known ones),
// when it is not such a list.
std::vector<Column> columns_named(std::string_view list, std::string& reason);

// The known names, separated by ", ".
std::string known_column_names();

// The text of --columns=help: each column with its unit and frame.
std::string columns_help_text();

// The first of `columns` that a run of `theory`, with a site or without, cannot
// give, and why, as a complaint's words; empty when it gives them all.
std::string refused_column(std::span<const Column> columns, const Theory& theory, bool site);

// The word of the frame column for a theory's places on `equator`:
// "mean_of_date" or "true_of_date".
std::string_view frame_word(astro::Equator equator);

// The columns of a run, with the words of its theory and frame columns.
struct ColumnChoice {
  std::vector<Column> columns;
  std::string_view theory;  // Theory::name()
  std::string_view frame;   // frame_word(Theory::equator())
};

// Whether any of `columns` needs the sky quantities.
bool needs_sky(std::span<const Column> columns);

// The header line of the chosen columns, its line end included.
std::string column_header(const ColumnChoice& choice);

// The most bytes a row of the chosen columns takes.
std::size_t column_row_room(const ColumnChoice& choice);

// Writes the row of `day` with the chosen columns at `out`, which must hold
// column_row_room(choice) bytes: the date as the default table writes it (with
// THH:MM:SS when `timed`), each number as the shortest text that reads back to
// the same double, and a line end. Returns its size.
std::size_t format_column_row(const Day& day, const ColumnChoice& choice, bool timed, char* out);

}  // namespace tarvo

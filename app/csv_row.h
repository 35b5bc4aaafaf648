// A day as a row of a CSV table, for programs rather than people: every value
// at full precision, the date in ISO order.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/day.h"

namespace tarvo {

inline constexpr std::string_view csv_header =
    "date,julian_day,right_ascension_h,declination_deg,phase_angle_deg,magnitude,distance_au\n";

// The longest row: an 11-character date and six doubles of at most 24
// characters each, the commas and the line end.
inline constexpr std::size_t max_csv_row = 11 + 6 * 24 + 7;

// Writes the row of `day` (its date, Julian Day and apparent place) at `out`,
// which must hold max_csv_row bytes: the date as YYYY-MM-DD with at least four
// digits of year and a minus sign before a negative one, each number as the
// shortest text that reads back to the same double, and a line end. Returns
// the row's size.
std::size_t format_csv_row(const Day& day, char* out);

}  // namespace tarvo

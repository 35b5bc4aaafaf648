// SPDX-License-Identifier: MIT
// The two text lines of one computed day: the screen line and the file line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "astro/apparent.h"

namespace tarvo {

// The most either line can take, for any double in any field (a finite value
// is written out in full, never with an exponent). Callers provide this much room.
inline constexpr std::size_t max_result_line = 2048;

// A planet name longer than this is cut to this length, so that no name can
// push a line past max_result_line; the real names have at most 7 characters.
inline constexpr std::size_t max_planet_name = 256;

struct ResultLineSizes {
  std::size_t screen;  // bytes written at `screen`, the final '\n' included
  std::size_t file;    // bytes written at `file`, the final "\r\n" included
};

// Formats the day's screen line (ended by LF) into `screen` and its file line
// (ended by CR LF) into `file`; each buffer must hold max_result_line bytes, and
// the bytes past each line's end, within that room, may be overwritten. Each
// value is formatted once and copied into both lines.
ResultLineSizes format_result_lines(const astro::ApparentPlace& place, std::string_view planet_name,
                                    std::int16_t day, std::int16_t month, std::int16_t year,
                                    char* screen, char* file);

namespace detail {

// Writes `value` in fixed-point notation with `decimals` (0 to 3) digits after
// the point, rounded from the exact binary value with an exact half going away
// from zero, and with blanks in front to make up `width` characters. A value
// below zero keeps its minus sign even when every digit is 0; -0.0 is not below
// zero. NaN is written "nan", infinities "inf" and "-inf". With 0 decimals no
// point is written. Returns the end of what was written, which is never more
// than the width or 314 bytes (a minus, 309 digits, the point, 3 decimals).
char* format_real(char* out, double value, int width, int decimals);

// Writes `value` in decimal with blanks in front to make up `width` characters.
char* format_integer(char* out, int value, int width);

// The writer for every input: any double (NaN, infinities, values of hundreds of
// digits) and any name length. format_result_lines gives the same bytes; it
// takes a shorter way for the values real planets have, and this one for the rest.
ResultLineSizes format_result_lines_general(const astro::ApparentPlace& place,
                                            std::string_view planet_name, std::int16_t day,
                                            std::int16_t month, std::int16_t year, char* screen,
                                            char* file);

}  // namespace detail

}  // namespace tarvo

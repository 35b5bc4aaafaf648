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

struct ResultLineSizes {
  std::size_t screen;  // bytes written at `screen`, the final '\n' included
  std::size_t file;    // bytes written at `file`, the final "\r\n" included
};

// Formats the day's screen line (ended by LF) into `screen` and its file line
// (ended by CR LF) into `file`; each buffer must hold max_result_line bytes.
// Each value is formatted once and copied into both lines.
ResultLineSizes format_result_lines(const astro::ApparentPlace& place,
                                    std::string_view planet_name, std::int16_t day,
                                    std::int16_t month, std::int16_t year, char* screen,
                                    char* file);

}  // namespace tarvo

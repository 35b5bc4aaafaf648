// SPDX-License-Identifier: MIT
// Reading one whole number typed at a prompt of the dialogue.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/byte_source.h"

namespace tarvo {

// Reads one entry from `input`: blanks (space, tab) and line ends in front of the
// number are skipped; the number is the run of bytes up to the next blank, line
// end or end of input: an optional sign followed by decimal digits of magnitude
// at most 2147483647, or by '$' and hexadecimal digits whose value fits in 32
// bits. The rest of the number's line is consumed up to and including its line
// end (LF; a CR before it is part of the line end).
//
// Returns the low 16 bits of the number as a signed 16-bit value, or nothing when
// the run is not such a number or the input ends before a number starts. Memory
// use does not depend on the length of the input.
std::optional<std::int16_t> read_entry(platform::ByteSource& input);

}  // namespace tarvo

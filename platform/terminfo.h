// SPDX-License-Identifier: MIT
// What the terminal can do, from its terminfo description (found by TERM).
// Kept apart: the terminfo headers define a macro for every capability name
// (`columns` among them), so nothing else may include them.
#pragma once

#include <cstddef>

#include "platform/line_editor.h"

namespace platform {

// Writes the sequence that clears the screen of the terminal on `fd` to `out`,
// its padding worked out as the description says. Returns its size: 0 when the
// terminal has no description, no clear capability, or one longer than
// `capacity`.
std::size_t terminal_clear_sequence(int fd, char* out, std::size_t capacity);

// Finds the line editor's cursor motions in the description of the terminal on
// `fd`. False when there is none, or when it cannot do what the editor needs.
bool find_editor_sequences(int fd, EditorSequences& sequences);

}  // namespace platform

// SPDX-License-Identifier: MIT
// The results file of the interactive program: its one name, for the driver that
// writes it and the texts that name it.
#pragma once

namespace tarvo {

// In the current directory.
inline constexpr const char* results_file_name = "tarvo.dat";

}  // namespace tarvo

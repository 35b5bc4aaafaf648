// SPDX-License-Identifier: MIT
// What the program shows and writes, taken apart: the fixed texts of the title
// and the dialogue, the day lines of the screen and of the results file, and the
// check that the file holds nothing but days the screen showed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/common/lines.h"
#include "tests/common/screens.h"

namespace tarvo::faults {

// The fixed texts of the title, the dialogue and the closing.
using screens::closing;
using screens::dialogue_to_year;
using screens::planet_prompt;
using screens::precise_title_screen;
using screens::title_screen;
using screens::typed_dialogue;

// The day lines of a screen: everything after the planet prompt and before the
// closing, cut at the line ends. `cut_short` is a last line without its line
// end, left by a screen that failed in the middle of it.
struct ScreenDays {
  std::vector<std::string> whole;
  std::string cut_short;
  bool closing_shown = false;
};
ScreenDays screen_days(const std::string& screen);

// The lines of the results file without their CR LF; `cut_short` is what
// follows the last CR LF.
struct FileDays {
  std::vector<std::string> whole;
  std::string cut_short;
};
FileDays file_days(const std::string& file);

using testing::date_of;

// A file line with the screen's labels in place of the file's: equal to the
// screen line of the same day.
std::string as_screen_line(std::string_view file_line);
// The other way: the file line of a shown day.
std::string as_file_line(std::string_view screen_line);

// Every file line is the screen line at the same place, the name, date and
// values all alike: the file holds only days that were shown, in their order.
::testing::AssertionResult file_lines_were_shown(const std::vector<std::string>& file,
                                                 const std::vector<std::string>& screen);

// The notice the program writes on a failure: one line naming `number`.
::testing::AssertionResult is_notice_naming(const std::string& notice, int number);

using testing::ByName;

}  // namespace tarvo::faults

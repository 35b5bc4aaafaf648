// SPDX-License-Identifier: MIT
// The command line. With no argument the program is the interactive one; with
// a planet and a start date it is a scripted run: no title, no dialogue, the
// day lines only, for as many days as asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/computation.h"
#include "app/loop_calendar.h"
#include "astro/elements.h"
#include "astro/observer.h"

namespace tarvo {

// What a scripted run computes and where it writes it.
struct ScriptedRun {
  astro::PlanetIndex planet = 0;
  LoopDate start;
  std::int32_t start_second = 0;      // -d's time of day, seconds of UT
  std::optional<std::int64_t> lines;  // -n: this many lines, then the end
  std::optional<LoopDate> until;      // -u: the last date, inclusive
  std::int32_t until_second = 86399;  // -u's time of day; its whole day without one
  std::int64_t step = 1;              // days of the loop's calendar from one line to the next
  std::int32_t step_seconds = 0;      // and seconds, with -s in hours, minutes or seconds
  bool timed = false;                 // -d, -u or -s gave a time: the lines show it
  std::string results_path;           // -o; empty: no results file at all
  bool csv = false;                   // a CSV table on the screen instead of the lines
  std::optional<astro::Site> site;    // --site: the places seen from there too
  bool rise_set = false;              // --rise-set: each day's rise, transit and set
  bool local_time = false;            // --local: their times in the zone of TZ

  // Without -n or -u the run goes on until a key, as the day loop does, and
  // standard input is the keyboard; with either it is never read.
  bool reads_keyboard() const { return !lines && !until; }
};

enum class Command { interactive, scripted, help, version, bad_argument };

struct CommandLine {
  Command command = Command::interactive;
  Computation computation;          // -t and -j, for the interactive and the scripted run
  std::optional<astro::Site> site;  // --site, for the interactive run (and in run.site)
  ScriptedRun run;                  // for Command::scripted
  std::string complaint;            // for Command::bad_argument: one line, its line end included
};

// The shells' status for a command used wrongly (EX_USAGE of sysexits.h); no
// error number the program reports has it.
inline constexpr int usage_status = 64;

// The most worker threads -j takes: far more than the cores of any machine the
// program has met, and few enough that a typing slip (-j 2000) is refused
// rather than started.
inline constexpr int most_jobs = 256;

// Reads the arguments with getopt_long's conventions: a short option's value
// may follow it at once (-n5) or as the next argument, long ones may be
// abbreviated and take their value after '=' or as the next argument, the
// options end at the first argument that is not one, and "--" ends them too.
// Help and version win over everything else on the line wherever they stand
// (help over version), so that the order of the options never matters; without
// them the first bad argument is the complaint. No option, "--" alone, or only
// -t and -j: the interactive program. Changes nothing outside the returned value
// but getopt's own globals.
CommandLine parse_command_line(int argc, char** argv);

// The usage text for --help; for --version the version text, then the licence text.
extern const std::string_view usage_text;
extern const std::string_view version_text;
extern const std::string_view licence_text;

// The line after a complaint about the arguments.
inline constexpr std::string_view help_hint = "Incercati 'tarvo --help'.\n";

}  // namespace tarvo

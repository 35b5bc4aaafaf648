// SPDX-License-Identifier: MIT
// Long runs pinned by the SHA-256 of what they write. Every digit of every line
// comes from the exact doubles of the theories and the exact rounding of the
// line writer, so a change anywhere in either (a reordered sum, a fused
// multiply-add, a formatting shortcut) shows up here even where the short
// transcript tests happen to agree. The digests are those `sha256sum` prints
// for the tarvo.dat and the screen of the same runs of the real program.
//
// A digest says only that something changed. To show what, each run is also
// written by the reference: every day on its own through compute_day, with no
// Julian Day carried over and no lanes, and its lines by the general line
// writer. A run that parts from the digests is held against the reference's
// text, which names the first line that differs; where the reference parts
// from the digests too (the astronomy or the writer itself has changed), its
// text is held against the first and last lines of the run as they stand here.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/day.h"
#include "tests/common/reference_day.h"
#include "app/loop_calendar.h"
#include "app/planets.h"
#include "app/result_line.h"
#include "astro/lanes.h"
#include "tests/app/run_harness.h"
#include "tests/app/sha256.h"
#include "tests/common/lines.h"
#include "tests/common/screens.h"

namespace tarvo::testing {
namespace {

struct GoldenRun {
  int year;
  int month;
  int day;
  int planet;
  long days;
  const char* file_sha256;
  const char* screen_sha256;
  // The first and the last line of the file, without their line ends: where a
  // change in the reference itself shows most often.
  const char* first_line = "";
  const char* last_line = "";
};

std::string name_of_run(const GoldenRun& run) {
  return "Planet" + std::to_string(run.planet) + "From" + (run.year < 0 ? "Minus" : "") +
         std::to_string(std::abs(run.year));
}

void PrintTo(const GoldenRun& run, std::ostream* out) {
  *out << name_of_run(run);
}

struct Written {
  std::string screen;
  std::string file;
};

// The run as the reference writes it: the title and the dialogue as the run
// shows them, one line per day, and the closing.
Written write_by_reference(const GoldenRun& run) {
  DayState state;
  state.planet = static_cast<astro::PlanetIndex>(run.planet);
  state.planet_name = planet_name_of(state.planet);
  LoopDate date{static_cast<std::int16_t>(run.year), static_cast<std::int16_t>(run.month),
                static_cast<std::int16_t>(run.day)};
  Written written{screens::title_screen + screens::dialogue, ""};
  std::array<char, max_result_line> screen_line;
  std::array<char, max_result_line> file_line;
  for (long i = 0; i < run.days; ++i) {
    state.year = date.year;
    state.month = date.month;
    state.day = date.day;
    compute_day(state);
    const ResultLineSizes sizes =
        detail::format_result_lines_general(state.place, state.planet_name, date.day, date.month,
                                            date.year, screen_line.data(), file_line.data());
    written.screen.append(screen_line.data(), sizes.screen);
    written.file.append(file_line.data(), sizes.file);
    if (!step_date(date)) break;
  }
  written.screen += screens::closing;
  return written;
}

// The run's file against the lines kept in the table.
std::string against_kept_lines(const GoldenRun& run, const std::string& file) {
  const std::vector<std::string> lines = split_lines(file, "\r\n");
  if (lines.empty()) return "no line written\n";
  std::string told;
  if (lines.front() != run.first_line) {
    told += "first line expected\n  \"" + std::string(run.first_line) + "\"\nwritten\n  \"" +
            lines.front() + "\"\n";
  }
  if (lines.back() != run.last_line) {
    told += "last line (" + std::to_string(lines.size()) + ") expected\n  \"" +
            std::string(run.last_line) + "\"\nwritten\n  \"" + lines.back() + "\"\n";
  }
  if (told.empty()) told = "the first and the last line as kept; a line between them differs\n";
  return told;
}

// Every path this build holds and this CPU runs must write the same bytes.
class Golden : public ::testing::TestWithParam<std::tuple<GoldenRun, DayPath>> {
 protected:
  void SetUp() override {
    if (std::get<1>(GetParam()) == DayPath::lanes && !astro::lanes_available()) {
      GTEST_SKIP() << "this CPU has no AVX2 with FMA";
    }
  }
};

TEST(Sha256, MatchesKnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST_P(Golden, RunWritesTheSameBytes) {
  const GoldenRun& run = std::get<0>(GetParam());
  std::string typed = "\n";
  for (int entry : {run.year, run.month, run.day, run.planet}) {
    typed.append(std::to_string(entry)).append("\n");
  }
  ScriptedConsole console(typed, run.days);
  RunOutcome outcome = run_program(console, {.path = std::get<1>(GetParam())});
  ASSERT_EQ(outcome.status, 0);
  const bool file_kept = sha256_hex(outcome.file) == run.file_sha256;
  const bool screen_kept = sha256_hex(outcome.screen) == run.screen_sha256;
  EXPECT_EQ(sha256_hex(outcome.file), run.file_sha256);
  EXPECT_EQ(sha256_hex(outcome.screen), run.screen_sha256);
  if (file_kept && screen_kept) return;
  // Only on a failure, to say where it lies.
  const Written reference = write_by_reference(run);
  if (!file_kept) {
    const std::string where = first_difference(reference.file, outcome.file, "\r\n");
    ADD_FAILURE() << "tarvo.dat "
                  << (where.empty() ? "as the reference writes it; against the kept lines: " +
                                          against_kept_lines(run, outcome.file)
                                    : "against the reference: " + where);
  }
  if (!screen_kept) {
    const std::string where = first_difference(reference.screen, outcome.screen, "\n");
    ADD_FAILURE() << "the screen "
                  << (where.empty() ? "as the reference writes it, which parts from the digest"
                                    : "against the reference: " + where);
  }
}

// The reference itself writes the bytes of the digests, so that it can stand
// for them when a run parts from them.
class GoldenReference : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenReference, WritesTheSameBytes) {
  const GoldenRun& run = GetParam();
  const Written reference = write_by_reference(run);
  EXPECT_EQ(sha256_hex(reference.file), run.file_sha256) << against_kept_lines(run, reference.file);
  EXPECT_EQ(sha256_hex(reference.screen), run.screen_sha256)
      << against_kept_lines(run, reference.file);
  const std::vector<std::string> lines = split_lines(reference.file, "\r\n");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(run.days));
  EXPECT_EQ(lines.front(), run.first_line);
  EXPECT_EQ(lines.back(), run.last_line);
}

const GoldenRun golden_runs[] = {
    GoldenRun{2000, 1, 1, 1, 20000,
              "d7c9e1162da9e0c6c0891a2d423d3237e4728be52f905145a3cdf366b5674e59",
              "8453ac52bb115b928e9c2ace42a3b3af4de191706591897b845c3b37aa8e11ba",
              " Mercur  1. 1.2000 :   asc : 18  5   dec : -24 23   u.faza : 18.8   m.ap : -0.5   "
              "r.pl-P : 1.41",
              " Mercur  3.10.2054 :   asc : 13 11   dec : -11  3   u.faza : 148.7   m.ap : 1.9   "
              "r.pl-P : 0.67"},
    GoldenRun{2000, 1, 1, 2, 20000,
              "07b91135bd59635aa7edbc5d462486907a11538ae971f327dec48479208f6d87",
              "0db259ea334695797f6df5f84d7fc28a23ca7cabffe70bf1362baf6e92aafce2",
              "  Venus  1. 1.2000 :   asc : 15 57   dec : -18 19   u.faza : 59.1   m.ap : -3.6   "
              "r.pl-P : 1.13",
              "  Venus  3.10.2054 :   asc : 12 29   dec :  -1 39   u.faza :  4.2   m.ap : -3.5   "
              "r.pl-P : 1.72"},
    GoldenRun{2000, 1, 1, 3, 20000,
              "effdb96cb63073e0d1f30b70c35227104cbceead962da541826dc1282abd2131",
              "c6942eb2a97d4a4893ffdb2864155f0e02a5b0119f0c70b204749b42c9f0e4a2",
              "  Marte  1. 1.2000 :   asc : 22  1   dec : -13 19   u.faza : 31.5   m.ap : 1.2   "
              "r.pl-P : 1.85",
              "  Marte  3.10.2054 :   asc :  5 51   dec :  23 11   u.faza : 42.0   m.ap : -0.1   "
              "r.pl-P : 0.87"},
    GoldenRun{2000, 1, 1, 4, 20000,
              "e87a7101fc68277ed89395df182df8125476f62634f08edb380636cdd4870667",
              "b6d33a75485e2bab99db20bcaaafbfee2199801ed194b9566f0043cfa9de8462",
              "Jupiter  1. 1.2000 :   asc :  1 36   dec :   8 37   u.faza : 11.0   m.ap : -2.1   "
              "r.pl-P : 4.61",
              "Jupiter  3.10.2054 :   asc : 16  6   dec : -20 16   u.faza :  8.7   m.ap : -1.5   "
              "r.pl-P : 5.87"},
    GoldenRun{2000, 1, 1, 5, 20000,
              "8c433f761f4ebd58f3bf2be987aad6deb8875460322429748754d4172a60f720",
              "ecc66c1ec4924f6c30a73ceeb84ffac66d46317cd52037131436cf5a64b1d0d6",
              " Saturn  1. 1.2000 :   asc :  2 34   dec :  12 33   u.faza :  5.3   m.ap : 1.8   "
              "r.pl-P : 8.65",
              " Saturn  3.10.2054 :   asc : 23 34   dec :  -5 26   u.faza :  1.9   m.ap : 0.7   "
              "r.pl-P : 8.67"},
    GoldenRun{2000, 1, 1, 6, 20000,
              "a554fe5046c086a6d63019c3e23fc91c3768e1137ca52f91175cfb483dc49fd9",
              "4103af3d10995a09b4adf0f8b053b26738e5bf395e5198b58b04258d8a454f78",
              " Uranus  1. 1.2000 :   asc : 21 13   dec : -16 48   u.faza :  1.7   m.ap : 6.2   "
              "r.pl-P : 20.72",
              " Uranus  3.10.2054 :   asc : 12 41   dec :  -3 42   u.faza :  0.1   m.ap : 5.9   "
              "r.pl-P : 19.37"},
    GoldenRun{2000, 1, 1, 7, 20000,
              "d5172536cdb7920254fb7ece24de55c6ba4529055e44895b13f9839b6ae8315b",
              "d912536614353c775b254b72f7d42ba7067014d63f2366cf48c20b05e921461c",
              " Neptun  1. 1.2000 :   asc : 20 19   dec : -19 20   u.faza :  0.7   m.ap : 7.8   "
              "r.pl-P : 31.08",
              " Neptun  3.10.2054 :   asc :  4 20   dec :  19 47   u.faza :  1.6   m.ap : 7.7   "
              "r.pl-P : 29.29"},
    // Through the calendar reform and far back, where every angle is negative.
    GoldenRun{1500, 1, 1, 4, 60000,
              "d18b344dcb195d42ab90ec217f8040fe91fd9af3ad2f963b529538b27561184a",
              "2bcb3800cd1a1502a295aae9338b91cbb9023f60ded9aed8995040ac41d4c504",
              "Jupiter  1. 1.1500 :   asc : 21 48   dec : -14 21   u.faza :  6.5   m.ap : -1.6   "
              "r.pl-P : 5.77",
              "Jupiter  8. 4.1664 :   asc : 19 11   dec : -22 26   u.faza : 11.1   m.ap : -1.8   "
              "r.pl-P : 5.07"},
    GoldenRun{-2000, 3, 1, 1, 20000,
              "057a0e3e9028fc75a9ea41be8d1e8a3fc929acc44f95e8529c304a72f5ff7999",
              "e5ba4ebe4c4519762f5b92dd87fddb2bdf6a79df2e5cae9e8d160e040ece663d",
              " Mercur  1. 3.-2000 :   asc : 22 14   dec :  -7 28   u.faza : 155.2   m.ap : 2.3   "
              "r.pl-P : 0.62",
              " Mercur  2.12.-1946 :   asc : 15  6   dec : -19 15   u.faza : 10.7   m.ap : -0.7   "
              "r.pl-P : 1.43"}};

INSTANTIATE_TEST_SUITE_P(Planets, GoldenReference, ::testing::ValuesIn(golden_runs),
                         [](const auto& test) { return name_of_run(test.param); });

INSTANTIATE_TEST_SUITE_P(Planets, Golden,
                         ::testing::Combine(::testing::ValuesIn(golden_runs),
                                            ::testing::Values(DayPath::doubles, DayPath::lanes)),
                         [](const auto& test) {
                           return name_of_run(std::get<0>(test.param)) +
                                  (std::get<1>(test.param) == DayPath::lanes ? "InLanes"
                                                                             : "InDoubles");
                         });

}  // namespace
}  // namespace tarvo::testing

// SPDX-License-Identifier: MIT
// Standard input that is missing, empty, endless, unreadable or hostile: a
// notice and a status, or a defined run; never a hang, a crash, or memory that
// grows with the length of a line.
#include <cerrno>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

using tarvo::testing::PrintTo;

struct MissingInputCase {
  const char* name;
  Input input;
  int status;
  std::string screen;  // everything shown before the notice
};

class InputWithoutEntries : public ::testing::TestWithParam<MissingInputCase> {};

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputWithoutEntries,
    ::testing::Values(
        // Reading the title key fails.
        MissingInputCase{"NoDescriptor", Input::closed, EBADF, title_screen},
        MissingInputCase{"ADirectory", Input::directory, EISDIR, title_screen},
        // The end of input passes the title like a key, and then no year comes.
        MissingInputCase{"EmptyAtOnce", Input::dev_null, 106, title_screen + dialogue_to_year},
        // A NUL passes the title, and is no number.
        MissingInputCase{"EndlessNulBytes", Input::dev_zero, 106, title_screen + dialogue_to_year}),
    ByName{});

TEST_P(InputWithoutEntries, EndsWithANoticeAndAnEmptyFile) {
  TempDir dir;
  ChildSetup setup;
  setup.input = GetParam().input;
  Child child(dir, setup);
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, GetParam().status);
  EXPECT_TRUE(is_notice_naming(child.notice(), GetParam().status));
  EXPECT_EQ(child.screen(), GetParam().screen);
  EXPECT_EQ(read_whole_file(dir / "tarvo.dat"), "");
}

// Only a terminal gets the line editor: on a pipe the bytes of an editing key
// stay in the entry, and nothing is echoed or drawn.
TEST(PipedInput, TakesEditingKeysAsBytesOfTheEntryWithoutEcho) {
  TempDir dir;
  Child child(dir, {});
  child.type("\n19945\x1b[D\x7f\n1\n1\n3\n");
  child.end_input();
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ending && ending->exited) << "no end, or killed";
  EXPECT_EQ(ending->status, 106);
  EXPECT_EQ(child.screen(), title_screen + dialogue_to_year);
}

// Piped as typed: a megabyte of ESC ], each starting a control string that the
// next one ends and goes on, is one key, cut off where the input ends.
TEST(PipedInput, TakesAMegabyteOfControlStringsAtTheTitleAsOneKey) {
  std::string strings;
  while (strings.size() < (1u << 20)) strings += "\x1b]";
  TempDir dir;
  Child child(dir, {});
  child.type(strings);
  child.end_input();
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 106);
  EXPECT_EQ(child.screen(), title_screen + dialogue_to_year);
}

constexpr std::size_t long_line = 16u << 20;
// Far below the line's length, far above what the program's own variations are.
constexpr long memory_margin_kib = 4 * 1024;

struct LongLineCase {
  const char* name;
  // Typed, the title key first: `before`, the long run of `fill`, `after`; then
  // the input ends.
  const char* before;
  char fill;
  const char* after;
  int status;
  const char* date;  // of the one day line of a run, or nullptr
};

class LongLine : public ::testing::TestWithParam<LongLineCase> {};

INSTANTIATE_TEST_SUITE_P(
    Lines, LongLine,
    ::testing::Values(
        LongLineCase{"LeadingZerosOfAYear", "\n", '0', "1994\n1\n1\n3\n", 0, " 1. 1.1994"},
        LongLineCase{"DiscardedRestOfALine", "\n1994 ", 'x', "\n1\n1\n3\n", 0, " 1. 1.1994"},
        LongLineCase{"DiscardedNulBytes", "\n1994 ", '\0', "\n1\n1\n3\n", 0, " 1. 1.1994"},
        LongLineCase{"BlanksWithNoLineEnd", "\n", ' ', "", 106, nullptr},
        LongLineCase{"DigitsWithNoLineEnd", "\n", '7', "", 106, nullptr},
        LongLineCase{"LettersWithNoLineEnd", "\n", 'x', "", 106, nullptr},
        LongLineCase{"NulBytesWithNoLineEnd", "\n", '\0', "", 106, nullptr}),
    ByName{});

TEST_P(LongLine, IsReadInBoundedMemory) {
  const LongLineCase& c = GetParam();
  TempDir plain_dir;
  Child plain(plain_dir, {});
  plain.type(typed_dialogue(1994, 1, 1, 3));
  plain.end_input();
  std::optional<Ending> baseline = plain.finish();
  ASSERT_TRUE(baseline && baseline->exited && baseline->status == 0);

  TempDir dir;
  Child child(dir, {});
  child.type(c.before);
  child.type_repeated(c.fill, long_line);
  child.type(c.after);
  child.end_input();
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, c.status) << child.notice();
  EXPECT_LE(ending->max_rss_kib, baseline->max_rss_kib + memory_margin_kib)
      << "a line of " << long_line << " bytes";

  ScreenDays shown = screen_days(child.screen());
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  if (c.date != nullptr) {
    ASSERT_EQ(shown.whole.size(), 1u);
    EXPECT_EQ(date_of(shown.whole[0]), c.date);
    EXPECT_TRUE(shown.closing_shown);
    EXPECT_TRUE(file_lines_were_shown(file_days(*file).whole, shown.whole));
    EXPECT_EQ(child.notice(), "");
  } else {
    EXPECT_TRUE(is_notice_naming(child.notice(), c.status));
    EXPECT_EQ(child.screen(), title_screen + dialogue_to_year);
    EXPECT_EQ(*file, "");
  }
}

}  // namespace
}  // namespace tarvo::faults

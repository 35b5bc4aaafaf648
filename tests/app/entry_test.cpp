// SPDX-License-Identifier: MIT
#include "app/entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/app/memory_input.h"
#include "tests/common/case_names.h"

namespace {

using tarvo::testing::PrintTo;

using tarvo::read_entry;
using tarvo::testing::ByName;
using tarvo::testing::MemoryInput;

struct EntryCase {
  std::string_view typed;
  std::optional<std::int16_t> expected;
};

std::ostream& operator<<(std::ostream& os, const EntryCase& c) {
  os << '"';
  for (const char ch : c.typed) {
    if (ch == '\n') {
      os << "\\n";
    } else if (ch == '\r') {
      os << "\\r";
    } else if (ch == '\0') {
      os << "\\0";
    } else {
      os << ch;
    }
  }
  return os << '"';
}

class ReadEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ReadEntry, GivesTheLow16BitsOrRefuses) {
  MemoryInput input(GetParam().typed);
  EXPECT_EQ(read_entry(input), GetParam().expected);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    AcceptedNumbers, ReadEntry,
    ::testing::Values(EntryCase{"+7\n", 7}, EntryCase{"-3\n", -3}, EntryCase{"1994\n", 1994},
                      EntryCase{"0\n", 0}, EntryCase{"-0\n", 0}, EntryCase{"$7CA\n", 1994},
                      EntryCase{"$7ca\n", 1994}, EntryCase{"-$7CA\n", -1994},
                      EntryCase{"+$7Ca\n", 1994}, EntryCase{"67530\n", 1994},
                      EntryCase{"32767\n", 32767}, EntryCase{"32768\n", -32768},
                      EntryCase{"65535\n", -1}, EntryCase{"$FFFFFFFF\n", -1},
                      EntryCase{"-$FFFFFFFF\n", 1}, EntryCase{"$00000000000000FFFFFFFF\n", -1},
                      // 0x7FFFFFFF: low 16 bits all ones.
                      EntryCase{"2147483647\n", -1},
                      // -0x7FFFFFFF is 0x80000001 in 32 bits.
                      EntryCase{"-2147483647\n", 1}, EntryCase{"0000000000000000001994\n", 1994},
                      EntryCase{"1994", 1994},  // no line end before the input ends
                      EntryCase{"1994\r\n", 1994}, EntryCase{"1994\t\n", 1994},
                      EntryCase{"  \t1994  \n", 1994}, EntryCase{"\n\n\r\n  1994\n", 1994},
                      EntryCase{"1994 abc $$ 12a\n", 1994}));

INSTANTIATE_TEST_SUITE_P(
    RefusedRuns, ReadEntry,
    ::testing::Values(EntryCase{"12a\n", std::nullopt}, EntryCase{"3.5\n", std::nullopt},
                      EntryCase{"abc\n", std::nullopt}, EntryCase{"-\n", std::nullopt},
                      EntryCase{"+\n", std::nullopt}, EntryCase{"$\n", std::nullopt},
                      EntryCase{"-$\n", std::nullopt}, EntryCase{"$ 5\n", std::nullopt},
                      EntryCase{"- 5\n", std::nullopt}, EntryCase{"+-5\n", std::nullopt},
                      EntryCase{"--5\n", std::nullopt}, EntryCase{"$-5\n", std::nullopt},
                      EntryCase{"0x7CA\n", std::nullopt}, EntryCase{"7CA\n", std::nullopt},
                      EntryCase{"$7G\n", std::nullopt}, EntryCase{"2147483648\n", std::nullopt},
                      EntryCase{"-2147483648\n", std::nullopt},
                      EntryCase{"99999999999999999999999\n", std::nullopt},
                      EntryCase{"$100000000\n", std::nullopt}, EntryCase{"1,5\n", std::nullopt},
                      EntryCase{"5-\n", std::nullopt},
                      EntryCase{"19\0"
                                "94\n"sv,
                                std::nullopt},
                      EntryCase{"\0"
                                "1994\n"sv,
                                std::nullopt},
                      EntryCase{"\xff\n", std::nullopt}, EntryCase{"", std::nullopt},
                      EntryCase{"   \n", std::nullopt}, EntryCase{"\n\n\t\r\n", std::nullopt},
                      EntryCase{"-", std::nullopt}, EntryCase{"$", std::nullopt}));

// Reads entries from `typed` one after the other until one is refused.
std::vector<std::int16_t> read_all(std::string_view typed) {
  MemoryInput input(typed);
  std::vector<std::int16_t> values;
  while (const auto value = read_entry(input)) values.push_back(*value);
  return values;
}

struct SequenceCase {
  const char* name;
  std::string_view typed;
  std::vector<std::int16_t> values;  // the entries read before the first refusal
};

class ReadEntrySequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ReadEntrySequence, ReadsEachEntryFromItsOwnLine) {
  EXPECT_EQ(read_all(GetParam().typed), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadEntrySequence,
    ::testing::Values(
        SequenceCase{"DiscardsTheRestOfTheNumbersLine", "1994 7 15\n8\n", {1994, 8}},
        SequenceCase{"SkipsEmptyLinesAndTakesCrLfAsOneLineEnd", "\n\n  \t 5\r\n6\n", {5, 6}},
        SequenceCase{"RestOfLineMayHoldAnything", "1 12a 3.5 $\0x\n2\n"sv, {1, 2}},
        SequenceCase{"TheFourDialogueEntriesInARow", "1994\n\n7\r\n  15 \n$2", {1994, 7, 15, 2}}),
    ByName{});

// Lines of megabytes: what is typed is `before`, then `filler` 8 MiB times, then `after`.
struct LongLineCase {
  const char* name;
  std::string_view before;
  char filler;
  std::string_view after;
  std::vector<std::int16_t> values;  // the entries read before the first refusal
};

class ReadEntryLongLines : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(ReadEntryLongLines, ReadsEachEntryFromItsOwnLine) {
  const LongLineCase& c = GetParam();
  std::string typed(c.before);
  typed.append(8u << 20, c.filler).append(c.after);
  EXPECT_EQ(read_all(typed), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadEntryLongLines,
    ::testing::Values(
        LongLineCase{
            "ManyBlanksBeforeTheNumberAreSkipped", "", ' ', "-$7CA 1 2 3\n9\n", {-1994, 9}},
        LongLineCase{"ManyLeadingZerosAreFine", "", '0', "1994\n", {1994}},
        LongLineCase{"AVeryLongRunOfDigitsIsRefused", "", '7', "", {}},
        LongLineCase{"AVeryLongRestOfLineIsDiscarded", "5 ", 'x', "\n6\n", {5, 6}}),
    ByName{});

struct StopCase {
  const char* name;
  std::string_view typed;
  std::optional<std::int16_t> entry;
  std::size_t consumed;  // bytes taken from the input by the one read
};

class ReadEntryStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(ReadEntryStops, TakesNoByteMoreThanItNeeds) {
  MemoryInput input(GetParam().typed);
  EXPECT_EQ(read_entry(input), GetParam().entry);
  EXPECT_EQ(input.consumed(), GetParam().consumed);
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadEntryStops,
                         ::testing::Values(StopCase{"AtTheLineEndAfterTheNumber", "42\nnext", 42,
                                                    3},
                                           StopCase{"AsSoonAsTheRunIsKnownToBeRefused",
                                                    "12a456789\n7\n", std::nullopt, 3},
                                           StopCase{"AtTheDigitThatMakesTheMagnitudeTooLarge",
                                                    "21474836480000\n", std::nullopt, 10}),
                         ByName{});

}  // namespace

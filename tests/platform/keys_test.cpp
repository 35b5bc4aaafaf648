// SPDX-License-Identifier: MIT
// Keys out of the bytes a terminal sends, however the bytes are split across
// reads: each sequence read whole by its grammar, Esc only when nothing follows
// the ESC in time, and UTF-8 taken only as RFC 3629 writes it.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/common/case_names.h"

namespace tarvo::testing {
namespace {

// Bytes that come in reads, each `gap_ms` after the one before; whatever a
// read holds is there at once.
class ArrivingBytes final : public platform::KeyBytes {
 public:
  ArrivingBytes(std::vector<std::string> reads, int gap_ms)
      : reads_(std::move(reads)), gap_ms_(gap_ms) {}

  int next_byte() override {
    while (read_ < reads_.size() && next_ == reads_[read_].size()) advance();
    if (read_ == reads_.size()) return platform::end_of_input;
    return static_cast<unsigned char>(reads_[read_][next_++]);
  }
  int peek_byte(int milliseconds) override {
    while (read_ < reads_.size() && next_ == reads_[read_].size()) {
      if (read_ + 1 < reads_.size() && gap_ms_ > milliseconds) return platform::end_of_input;
      advance();
    }
    if (read_ == reads_.size()) return platform::end_of_input;
    return static_cast<unsigned char>(reads_[read_][next_]);
  }

 private:
  void advance() {
    ++read_;
    next_ = 0;
  }
  std::vector<std::string> reads_;
  int gap_ms_;
  std::size_t read_ = 0;
  std::size_t next_ = 0;
};

std::string described(const platform::Key& key) {
  using platform::KeyKind;
  switch (key.kind) {
    case KeyKind::character:
      return "char " + std::string(key.characters());
    case KeyKind::control: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(key.text[0]));
      return std::string("ctl ") + hex;
    }
    case KeyKind::escape:
      return "esc";
    case KeyKind::csi:
      return "csi[" + std::string(key.parameters()) + "]" + key.final_byte;
    case KeyKind::ss3:
      return std::string("ss3 ") + key.final_byte;
    case KeyKind::other:
      return "other";
    case KeyKind::input_ended:
      return "ended";
    case KeyKind::interrupted:
      return "interrupted";
  }
  return "?";
}

constexpr int in_time = 10;                                       // ms between reads
constexpr int too_late = platform::escape_sequence_wait_ms + 50;  // ms between reads

struct KeysCase {
  const char* name;
  std::vector<std::string> reads;
  std::vector<std::string> keys;
  int gap_ms = in_time;
};

void PrintTo(const KeysCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadKey : public ::testing::TestWithParam<KeysCase> {};

TEST_P(ReadKey, TakesEachWholeKeyAndNoMore) {
  ArrivingBytes bytes(GetParam().reads, GetParam().gap_ms);
  std::vector<std::string> keys;
  for (;;) {
    platform::Key key = platform::read_key(bytes);
    if (key.kind == platform::KeyKind::input_ended) break;
    keys.push_back(described(key));
    ASSERT_LT(keys.size(), 200u);
  }
  EXPECT_EQ(keys, GetParam().keys);
}

const std::string long_parameters = [] {
  std::string text;
  for (int n = 0; n < 40; ++n) text += "1;";
  return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Sequences, ReadKey,
    ::testing::Values(
        KeysCase{"LoneEsc", {"\x1b"}, {"esc"}}, KeysCase{"Letter", {"x"}, {"char x"}},
        KeysCase{"UpArrow", {"\x1b[A"}, {"csi[]A"}},
        KeysCase{"CtrlLeft", {"\x1b[1;5D"}, {"csi[1;5]D"}},
        KeysCase{"ApplicationF1", {"\x1bOP"}, {"ss3 P"}}, KeysCase{"AltX", {"\x1bx"}, {"other"}},
        KeysCase{"AltXThenY", {"\x1bxy"}, {"other", "char y"}},
        KeysCase{"AltTwoByteCharacter", {"\x1b\xc4\x83"}, {"other"}},
        KeysCase{"AltEsc", {"\x1b\x1b"}, {"other"}},
        KeysCase{"AltUpArrow", {"\x1b\x1b[A"}, {"other"}},
        KeysCase{"AltEscThenEsc", {"\x1b\x1b\x1b"}, {"other", "esc"}},
        KeysCase{"AltEnterThenYear",
                 {"\x1b\n1994\n"},
                 {"other", "char 1", "char 9", "char 9", "char 4", "ctl 0a"}},
        KeysCase{"ArrowSplitAcrossReads", {"\x1b", "[", "1;5", "D"}, {"csi[1;5]D"}},
        KeysCase{"EscAloneWhenTheRestComesTooLate",
                 {"\x1b", "[A"},
                 {"esc", "char [", "char A"},
                 too_late},
        KeysCase{"LongCsiReadWhole", {"\x1b[" + long_parameters + "5D7"}, {"other", "char 7"}},
        KeysCase{"LongCsiSplitAcrossReads",
                 {"\x1b[", long_parameters, long_parameters, "D7"},
                 {"other", "char 7"}},
        KeysCase{"CsiWithIntermediate", {"\x1b[2 q"}, {"csi[2 ]q"}},
        KeysCase{"CsiParameterAfterIntermediateReadWhole", {"\x1b[ 1q7"}, {"other", "char 7"}},
        KeysCase{"BracketedPaste",
                 {"\x1b[200~19\x1b[201~"},
                 {"csi[200]~", "char 1", "char 9", "csi[201]~"}},
        KeysCase{"CsiCutByAControlByte", {"\x1b[1\r"}, {"other", "ctl 0d"}},
        KeysCase{"CsiCutByTheWait", {"\x1b[1", "A"}, {"other", "char A"}, too_late},
        KeysCase{"Ss3Arrow", {"\x1bOD"}, {"ss3 D"}},
        KeysCase{"Ss3SplitAcrossReads", {"\x1bO", "H"}, {"ss3 H"}},
        KeysCase{"OscEndedByBel",
                 {"\x1b]0;title\x07"
                  "7"},
                 {"other", "char 7"}},
        KeysCase{"OscEndedBySt", {"\x1b]0;title\x1b\\7"}, {"other", "char 7"}},
        KeysCase{"OscSplitAcrossReads",
                 {"\x1b]11;rgb:", "ffff/0000/", "ffff\x1b", "\\7"},
                 {"other", "char 7"}},
        KeysCase{"DcsEndedBySt", {"\x1bP1$r0m\x1b\\7"}, {"other", "char 7"}},
        KeysCase{"ApcEndedBySt", {"\x1b_Gi=1;OK\x1b\\7"}, {"other", "char 7"}},
        KeysCase{"PmEndedByBel",
                 {"\x1b^note\x07"
                  "7"},
                 {"other", "char 7"}},
        KeysCase{"StringCutByCan",
                 {"\x1b]0;ti\x18"
                  "7"},
                 {"other", "char 7"}},
        KeysCase{
            "StringEndedByAnotherSequenceTakesItToo", {"\x1b]0;t\x1b[A7"}, {"other", "char 7"}},
        KeysCase{"CharacterSetDesignation", {"\x1b(B7"}, {"other", "char 7"}},
        KeysCase{"DelAndCtrlC", {"\x7f\x03"}, {"ctl 7f", "ctl 03"}}),
    ByName{});

INSTANTIATE_TEST_SUITE_P(
    Utf8, ReadKey,
    ::testing::Values(
        KeysCase{"TwoBytes", {"\xc4\x83"}, {"char \xc4\x83"}},
        KeysCase{"ThreeBytes", {"\xe2\x82\xac"}, {"char \xe2\x82\xac"}},
        KeysCase{"FourBytes", {"\xf0\x9f\x98\x80"}, {"char \xf0\x9f\x98\x80"}},
        KeysCase{"LargestCharacter", {"\xf4\x8f\xbf\xbf"}, {"char \xf4\x8f\xbf\xbf"}},
        KeysCase{"C1ControlIsACharacter", {"\xc2\x9b"}, {"char \xc2\x9b"}},
        KeysCase{"SplitAcrossReads", {"\xe2", "\x82", "\xac"}, {"char \xe2\x82\xac"}},
        KeysCase{"CutByTheWait", {"\xc4", "\x83"}, {"other", "other"}, too_late},
        KeysCase{"CutByAnAsciiByte",
                 {"\xc4"
                  "7"},
                 {"other", "char 7"}},
        KeysCase{"LoneContinuation",
                 {"\x80"
                  "7"},
                 {"other", "char 7"}},
        KeysCase{"OverlongLeadC0", {"\xc0\x80"}, {"other", "other"}},
        KeysCase{"OverlongLeadC1", {"\xc1\xbf"}, {"other", "other"}},
        KeysCase{"OverlongThreeBytes", {"\xe0\x80\xaf"}, {"other", "other", "other"}},
        KeysCase{"OverlongFourBytes", {"\xf0\x80\x80\xaf"}, {"other", "other", "other", "other"}},
        KeysCase{"Surrogate", {"\xed\xa0\x80"}, {"other", "other", "other"}},
        KeysCase{"BeyondU10ffff", {"\xf4\x90\x80\x80"}, {"other", "other", "other", "other"}},
        KeysCase{"LeadF5", {"\xf5\x80\x80\x80"}, {"other", "other", "other", "other"}},
        KeysCase{"LeadF7", {"\xf7\xbf"}, {"other", "other"}},
        KeysCase{"LeadFf",
                 {"\xff"
                  "7"},
                 {"other", "char 7"}},
        KeysCase{"TruncatedThenGood", {"\xe2\x82\xc4\x83"}, {"other", "char \xc4\x83"}}),
    ByName{});

// `start`, `unit` over and over for a megabyte and a little more, then `end`.
std::string megabyte_of(std::string_view start, std::string_view unit, std::string_view end = "") {
  std::string text(start);
  while (text.size() < (1u << 20)) text += unit;
  text += end;
  return text;
}

// `text` in reads of `size` bytes: the pieces a pseudo-terminal hands over.
std::vector<std::string> in_reads_of(const std::string& text, std::size_t size) {
  std::vector<std::string> reads;
  for (std::size_t at = 0; at < text.size(); at += size) reads.push_back(text.substr(at, size));
  return reads;
}

// However long a key goes on, it is read in the same few frames of the stack,
// and the byte after it is the next key.
INSTANTIATE_TEST_SUITE_P(
    LongInputs, ReadKey,
    ::testing::Values(
        KeysCase{"EscBracketsEachStartingAStringInTheLast", {megabyte_of("", "\x1b]")}, {"other"}},
        KeysCase{"EscBracketsEndedByBel",
                 {megabyte_of("", "\x1b]",
                              "\x07"
                              "7")},
                 {"other", "char 7"}},
        KeysCase{"EscBracketsInReadsOfAPseudoTerminal",
                 in_reads_of(megabyte_of("", "\x1b]", "\x1b\\7"), 4095),
                 {"other", "char 7"}},
        KeysCase{"DcsAndOscEachStartingInTheLast",
                 {megabyte_of("", "\x1bP\x1b]",
                              "\x07"
                              "7")},
                 {"other", "char 7"}},
        KeysCase{"UnterminatedOsc", {megabyte_of("\x1b]0;", "title ")}, {"other"}},
        KeysCase{"UnterminatedOscCutByTheWait",
                 {megabyte_of("\x1b]0;", "title "), "7"},
                 {"other", "char 7"},
                 too_late},
        KeysCase{
            "CsiOfAMegabyteOfParameters", {megabyte_of("\x1b[", "1;", "D7")}, {"other", "char 7"}},
        KeysCase{"CsiOfAMegabyteOfIntermediates",
                 {megabyte_of("\x1b[", " ", "q7")},
                 {"other", "char 7"}},
        KeysCase{"EscapeSequenceOfAMegabyteOfIntermediates",
                 {megabyte_of("\x1b", "(", "B7")},
                 {"other", "char 7"}}),
    ByName{});

}  // namespace
}  // namespace tarvo::testing

// SPDX-License-Identifier: MIT
#include "app/result_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "app/row_format.h"
#include "tests/common/case_names.h"

namespace {

using tarvo::testing::PrintTo;

using astro::ApparentPlace;
using tarvo::format_result_lines;
using tarvo::max_result_line;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Lines {
  std::string screen;
  std::string file;
};

// Guard bytes after each buffer show a write past max_result_line.
constexpr std::size_t guard = 64;
constexpr char guard_byte = '\x5A';

Lines format(const ApparentPlace& place, std::string_view name, std::int16_t day,
             std::int16_t month, std::int16_t year) {
  std::array<char, max_result_line + guard> screen;
  std::array<char, max_result_line + guard> file;
  screen.fill(guard_byte);
  file.fill(guard_byte);
  const auto sizes = format_result_lines(place, name, day, month, year, screen.data(), file.data());
  EXPECT_LE(sizes.screen, max_result_line);
  EXPECT_LE(sizes.file, max_result_line);
  for (std::size_t i = max_result_line; i < screen.size(); ++i) {
    EXPECT_EQ(screen[i], guard_byte) << "screen line overran its buffer";
    EXPECT_EQ(file[i], guard_byte) << "file line overran its buffer";
  }
  return {std::string(screen.data(), std::min(sizes.screen, max_result_line)),
          std::string(file.data(), std::min(sizes.file, max_result_line))};
}

// The exact decimal digits of a whole-number double, from the C library, which
// writes the exact binary value; used only to check the largest values.
std::string exact_whole(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// Joins pieces of an expected line.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

// The place of Venus at 0h on 20 December 1992.
constexpr ApparentPlace venus{21.078175561, -18.887753815, 72.958176, -3.772741, 0.910888697};

// Whole days as a run writes them, both lines in full. A screen line of such a
// day is 79 characters, one short of the screen's 80 columns, so it never wraps.
struct WorkedDay {
  const char* name;
  ApparentPlace place;
  std::string_view planet;
  std::int16_t day, month, year;
  std::string_view screen;
  std::string_view file;
};

class ResultLinesOfADay : public ::testing::TestWithParam<WorkedDay> {};

TEST_P(ResultLinesOfADay, AreWrittenInFull) {
  const WorkedDay& c = GetParam();
  const Lines lines = format(c.place, c.planet, c.day, c.month, c.year);
  EXPECT_EQ(lines.screen, c.screen);
  EXPECT_EQ(lines.file, c.file);
  EXPECT_EQ(lines.screen.size(), 79u + 1u);
  EXPECT_EQ(lines.file.size(), 95u + 2u);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedDays, ResultLinesOfADay,
    ::testing::Values(
        WorkedDay{
            "VenusOn20December1992", venus, "Venus", 20, 12, 1992,
            "  Venus 20.12.1992: asc: 21  5 dec: -18 53 u.faza: 73.0 m.ap: -3.8 r.pl-P: 0.91\n",
            "  Venus 20.12.1992 :   asc : 21  5   dec : -18 53   u.faza : 73.0   m.ap : -3.8   "
            "r.pl-P : 0.91\r\n"},
        // The declination keeps its minus below one degree; the phase angle widens its field.
        WorkedDay{
            "MercuryOn7April1994",
            {0.2512, -0.4, 143.66, 3.27, 0.6121},
            "Mercur",
            7,
            4,
            1994,
            " Mercur  7. 4.1994: asc:  0 15 dec:  -0 24 u.faza: 143.7 m.ap: 3.3 r.pl-P: 0.61\n",
            " Mercur  7. 4.1994 :   asc :  0 15   dec :  -0 24   u.faza : 143.7   m.ap : 3.3   "
            "r.pl-P : 0.61\r\n"}),
    tarvo::testing::ByName{});

// One day's inputs and the expected text of each value; both lines are checked
// in full, with their own labels around these pieces.

struct LineCase {
  const char* what;
  ApparentPlace place = venus;
  std::string_view name = "Venus";
  std::int16_t day = 20;
  std::int16_t month = 12;
  std::int16_t year = 1992;
  std::string name_and_date = "  Venus 20.12.1992";
  std::string right_ascension = "21  5";
  std::string declination = "-18 53";
  std::string phase = "73.0";
  std::string magnitude = "-3.8";
  std::string distance = "0.91";
};

// Its `name` is the planet's, so it prints by what it changes instead.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.what;
}

// The Venus day with one of its values changed.
ApparentPlace venus_with(double ApparentPlace::*field, double value) {
  ApparentPlace place = venus;
  place.*field = value;
  return place;
}

class ResultLineValues : public ::testing::TestWithParam<LineCase> {};

TEST_P(ResultLineValues, AppearInBothLines) {
  const LineCase& c = GetParam();
  const Lines lines = format(c.place, c.name, c.day, c.month, c.year);
  EXPECT_EQ(lines.screen,
            cat({c.name_and_date, ": asc: ", c.right_ascension, " dec: ", c.declination,
                 " u.faza: ", c.phase, " m.ap: ", c.magnitude, " r.pl-P: ", c.distance, "\n"}));
  EXPECT_EQ(lines.file, cat({c.name_and_date, " :   asc : ", c.right_ascension,
                             "   dec : ", c.declination, "   u.faza : ", c.phase,
                             "   m.ap : ", c.magnitude, "   r.pl-P : ", c.distance, "\r\n"}));
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ResultLineValues,
    ::testing::Values(
        LineCase{.what = "ra 0",
                 .place = venus_with(&ApparentPlace::right_ascension, 0),
                 .right_ascension = " 0  0"},
        LineCase{.what = "ra 5.9999 keeps its hour and shows 60 minutes",
                 .place = venus_with(&ApparentPlace::right_ascension, 5.9999),
                 .right_ascension = " 5 60"},
        LineCase{.what = "ra 1.375: 22.5 minutes go to the even 22",
                 .place = venus_with(&ApparentPlace::right_ascension, 1.375),
                 .right_ascension = " 1 22"},
        LineCase{.what = "ra 2.125: 7.5 minutes go to the even 8",
                 .place = venus_with(&ApparentPlace::right_ascension, 2.125),
                 .right_ascension = " 2  8"},
        LineCase{.what = "ra 23.99",
                 .place = venus_with(&ApparentPlace::right_ascension, 23.99),
                 .right_ascension = "23 59"},
        LineCase{.what = "ra 123.5 is written whole",
                 .place = venus_with(&ApparentPlace::right_ascension, 123.5),
                 .right_ascension = "123 30"},
        LineCase{.what = "dec -0.5 keeps its minus at 0 degrees",
                 .place = venus_with(&ApparentPlace::declination, -0.5),
                 .declination = " -0 30"},
        LineCase{.what = "dec +0.5",
                 .place = venus_with(&ApparentPlace::declination, 0.5),
                 .declination = "  0 30"},
        LineCase{.what = "dec -1",
                 .place = venus_with(&ApparentPlace::declination, -1),
                 .declination = " -1  0"},
        LineCase{.what = "dec -0.9999 shows 60 arc minutes",
                 .place = venus_with(&ApparentPlace::declination, -0.9999),
                 .declination = " -0 60"},
        LineCase{.what = "dec -45.5",
                 .place = venus_with(&ApparentPlace::declination, -45.5),
                 .declination = "-45 30"},
        LineCase{.what = "dec -0.375: 22.5 arc minutes go to 22",
                 .place = venus_with(&ApparentPlace::declination, -0.375),
                 .declination = " -0 22"},
        LineCase{.what = "dec 0.125: 7.5 arc minutes go to 8",
                 .place = venus_with(&ApparentPlace::declination, 0.125),
                 .declination = "  0  8"},
        LineCase{.what = "dec -0.0 is not below zero",
                 .place = venus_with(&ApparentPlace::declination, -0.0),
                 .declination = "  0  0"},
        LineCase{.what = "dec -90",
                 .place = venus_with(&ApparentPlace::declination, -90),
                 .declination = "-90  0"},
        LineCase{.what = "phase 179.96 widens to 180.0",
                 .place = venus_with(&ApparentPlace::phase_angle, 179.96),
                 .phase = "180.0"},
        LineCase{.what = "phase 0",
                 .place = venus_with(&ApparentPlace::phase_angle, 0),
                 .phase = " 0.0"},
        LineCase{.what = "magnitude -0.04 keeps its minus",
                 .place = venus_with(&ApparentPlace::magnitude, -0.04),
                 .magnitude = "-0.0"},
        LineCase{.what = "magnitude 0.25 rounds its half up",
                 .place = venus_with(&ApparentPlace::magnitude, 0.25),
                 .magnitude = "0.3"},
        LineCase{.what = "magnitude -12.75 widens",
                 .place = venus_with(&ApparentPlace::magnitude, -12.75),
                 .magnitude = "-12.8"},
        LineCase{.what = "distance 30.7012",
                 .place = venus_with(&ApparentPlace::geocentric_distance, 30.7012),
                 .distance = "30.70"},
        LineCase{.what = "distance 0.004",
                 .place = venus_with(&ApparentPlace::geocentric_distance, 0.004),
                 .distance = "0.00"},
        LineCase{.what = "Jupiter fills the name field",
                 .name = "Jupiter",
                 .name_and_date = "Jupiter 20.12.1992"},
        LineCase{.what = "Mercur", .name = "Mercur", .name_and_date = " Mercur 20.12.1992"},
        LineCase{.what = "a name longer than the field is written whole",
                 .name = "Planet X",
                 .name_and_date = "Planet X 20.12.1992"},
        LineCase{.what = "an empty name", .name = "", .name_and_date = "        20.12.1992"},
        LineCase{.what = "1 January 1995",
                 .day = 1,
                 .month = 1,
                 .year = 1995,
                 .name_and_date = "  Venus  1. 1.1995"},
        LineCase{.what = "dates as held, even out of range",
                 .day = -5,
                 .month = 13,
                 .year = 5,
                 .name_and_date = "  Venus -5.13.   5"},
        LineCase{.what = "the smallest 16-bit date fields",
                 .day = -32768,
                 .month = -32768,
                 .year = -32768,
                 .name_and_date = "  Venus -32768.-32768.-32768"}));

INSTANTIATE_TEST_SUITE_P(
    ValuesWithoutDigits, ResultLineValues,
    ::testing::Values(LineCase{.what = "all NaN",
                               .place = {nan, nan, nan, nan, nan},
                               .right_ascension = "nan nan",
                               .declination = "nan nan",
                               .phase = " nan",
                               .magnitude = "nan",
                               .distance = " nan"},
                      LineCase{.what = "NaN with its sign bit set is not negative",
                               .place = {-nan, -nan, -nan, -nan, -nan},
                               .right_ascension = "nan nan",
                               .declination = "nan nan",
                               .phase = " nan",
                               .magnitude = "nan",
                               .distance = " nan"},
                      LineCase{.what = "all +inf",
                               .place = {inf, inf, inf, inf, inf},
                               .right_ascension = "inf inf",
                               .declination = "inf inf",
                               .phase = " inf",
                               .magnitude = "inf",
                               .distance = " inf"},
                      LineCase{.what = "all -inf: arc minutes come from the absolute declination",
                               .place = {-inf, -inf, -inf, -inf, -inf},
                               .right_ascension = "-inf -inf",
                               .declination = "-inf inf",
                               .phase = "-inf",
                               .magnitude = "-inf",
                               .distance = "-inf"},
                      LineCase{.what = "huge values are written out in full digits",
                               .place = {1e300, -1e300, 1e20, -1e20, 1e17},
                               .right_ascension = cat({exact_whole(1e300), "  0"}),
                               .declination = cat({"-", exact_whole(1e300), "  0"}),
                               .phase = "100000000000000000000.0",
                               .magnitude = "-100000000000000000000.0",
                               .distance = "100000000000000000.00"},
                      LineCase{.what = "right ascension just too large for a 32-bit hour count",
                               .place = venus_with(&ApparentPlace::right_ascension, 4294967296.5),
                               .right_ascension = "4294967296 30"},
                      LineCase{.what = "negative right ascension",
                               .place = venus_with(&ApparentPlace::right_ascension, -1.5),
                               .right_ascension = "-1 -30"}));

TEST(ResultLines, WorstCaseStaysWithinTheLimit) {
  const double low = -DBL_MAX;
  const Lines lines = format({low, low, low, low, low}, "Jupiter", -32768, -32768, -32768);
  const std::string digits = exact_whole(DBL_MAX);
  ASSERT_EQ(digits.size(), 309u);
  const std::string_view d = digits;
  EXPECT_EQ(lines.screen, cat({"Jupiter -32768.-32768.-32768: asc: -", d, "  0 dec: -", d,
                               "  0 u.faza: -", d, ".0 m.ap: -", d, ".0 r.pl-P: -", d, ".00\n"}));
  EXPECT_EQ(lines.file,
            cat({"Jupiter -32768.-32768.-32768 :   asc : -", d, "  0   dec : -", d,
                 "  0   u.faza : -", d, ".0   m.ap : -", d, ".0   r.pl-P : -", d, ".00\r\n"}));
}

// A block keeps room for rows of this length; a longer one would make the
// worker grow the block in the middle of a run.
TEST(ResultLines, TheWidestEverydayLinesFitTheRoomOfABlocksRow) {
  const ApparentPlace widest{.right_ascension = 23.9999,
                             .declination = -89.999,
                             .phase_angle = 179.96,
                             .magnitude = -98.94,
                             .geocentric_distance = 98.994};
  for (const std::string_view name : {"Jupiter", "Neptune", "Soare", "Luna"}) {
    const Lines lines = format(widest, name, 31, 12, 32767);
    SCOPED_TRACE(lines.file);
    EXPECT_EQ(lines.screen.size(), 84u);
    EXPECT_EQ(lines.file.size(), 101u);
    EXPECT_LE(lines.screen.size() + tarvo::max_time_text, tarvo::screen_room_per_row({}));
    EXPECT_LE(lines.file.size() + tarvo::max_time_text, tarvo::file_room_per_row({}));
  }
}

TEST(ResultLines, AnOverlongNameCannotOverrunTheLine) {
  const std::string name(100000, 'x');
  const double low = -DBL_MAX;
  const Lines lines = format({low, low, low, low, low}, name, -32768, -32768, -32768);
  EXPECT_EQ(lines.screen.substr(0, tarvo::max_planet_name + 1),
            std::string(tarvo::max_planet_name, 'x') + " ");
  EXPECT_EQ(lines.file.back(), '\n');
}

// detail::format_real on its own.
struct RealCase {
  double value;
  int width;
  int decimals;
  std::string_view expected;
};

std::ostream& operator<<(std::ostream& os, const RealCase& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g w%d d%d", c.value, c.width, c.decimals);
  return os << text;
}

std::string format_real(double value, int width, int decimals) {
  char text[400];
  char* const end = tarvo::detail::format_real(text, value, width, decimals);
  return std::string(text, end);
}

class FormatReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(FormatReal, RoundsTheExactBinaryValue) {
  const RealCase& c = GetParam();
  EXPECT_EQ(format_real(c.value, c.width, c.decimals), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatReal,
    ::testing::Values(RealCase{0.25, 0, 1, "0.3"},    // exact half, away from zero
                      RealCase{-1.25, 0, 1, "-1.3"},  // exact half, away from zero
                      RealCase{0.35, 0, 1, "0.3"},    // the double lies below 0.35
                      RealCase{0.05, 0, 1, "0.1"},    // the double lies above 0.05
                      RealCase{0.15, 0, 1, "0.1"},    // the double lies below 0.15
                      RealCase{2.675, 0, 2, "2.67"},  // the double lies below 2.675
                      RealCase{0.125, 0, 2, "0.13"}, RealCase{-0.125, 0, 2, "-0.13"},
                      RealCase{1.005, 0, 2, "1.00"}, RealCase{0.995, 0, 2, "0.99"},
                      RealCase{-0.04, 0, 1, "-0.0"},  // a negative value keeps its minus
                      RealCase{-0.0, 4, 1, " 0.0"},   // -0.0 is not below zero
                      RealCase{0.0, 4, 1, " 0.0"}, RealCase{179.96, 4, 1, "180.0"},
                      RealCase{0.004, 4, 2, "0.00"}, RealCase{30.7012, 4, 2, "30.70"},
                      RealCase{0.9999, 4, 2, "1.00"}, RealCase{9.95, 3, 1, "9.9"},
                      RealCase{9.96, 3, 1, "10.0"}, RealCase{3.0, 6, 1, "   3.0"},
                      RealCase{-3.0, 6, 1, "  -3.0"}, RealCase{12345.6, 3, 1, "12345.6"},
                      RealCase{1e-300, 0, 1, "0.0"}, RealCase{5e-324, 0, 2, "0.00"},
                      RealCase{-5e-324, 0, 2, "-0.00"}, RealCase{0.5, 0, 0, "1"},
                      RealCase{1.5, 0, 0, "2"}, RealCase{2.5, 0, 0, "3"},
                      RealCase{-2.5, 0, 0, "-3"}, RealCase{0.49999999999999994, 0, 0, "0"},
                      RealCase{4503599627370495.5, 0, 0, "4503599627370496"},
                      RealCase{4503599627370495.5, 0, 1, "4503599627370495.5"},
                      RealCase{9007199254740993.0, 0, 1, "9007199254740992.0"},  // nearest double
                      RealCase{1e23, 0, 1, "99999999999999991611392.0"},
                      RealCase{-1e23, 0, 2, "-99999999999999991611392.00"},
                      RealCase{0.0005, 0, 3, "0.001"}, RealCase{nan, 4, 1, " nan"},
                      RealCase{inf, 4, 1, " inf"}, RealCase{-inf, 4, 1, "-inf"},
                      RealCase{-inf, 2, 1, "-inf"}));

// Away from exact halves the rounding must agree with the C library's, which
// also rounds the exact binary value (but sends a half to even). Random bit
// patterns cover exponents from 2^-80 to 2^80, both signs; the fixed seed keeps
// the run the same every time. Exact halves are recognised from the full
// expansion and left to the table above.
TEST(FormatReal, AgreesWithTheCLibraryAwayFromHalves) {
  std::mt19937_64 bits(19921220);
  int compared = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t raw = bits();
    const std::uint64_t exponent = 1023 - 80 + (raw >> 52) % 161;
    const std::uint64_t pattern = (raw & 0x800FFFFFFFFFFFFFu) | (exponent << 52);
    double value;
    std::memcpy(&value, &pattern, sizeof value);
    // Every digit of the value: at 2^-80 it has at most 132 after the point.
    char exact[256];
    std::snprintf(exact, sizeof exact, "%.140f", value);
    const std::string_view fraction = std::strchr(exact, '.') + 1;
    for (int decimals = 0; decimals <= 3; ++decimals) {
      const auto rest = fraction.substr(static_cast<std::size_t>(decimals));
      if (rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos) continue;
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
      ASSERT_EQ(format_real(value, 0, decimals), expected) << RealCase{value, 0, decimals, ""};
      ++compared;
    }
  }
  EXPECT_GT(compared, 390000);
}

TEST(FormatReal, NeverUsesAnExponent) {
  for (const double value : {DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, 1e100, 1e-100, 5e-324}) {
    for (int decimals = 0; decimals <= 3; ++decimals) {
      const std::string text = format_real(value, 0, decimals);
      EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(format_real(DBL_MAX, 0, 1), exact_whole(DBL_MAX) + ".0");
}

TEST(FormatInteger, PadsAndWritesLongerNumbersWhole) {
  const auto integer = [](int value, int width) {
    char text[32];
    return std::string(text, tarvo::detail::format_integer(text, value, width));
  };
  EXPECT_EQ(integer(0, 2), " 0");
  EXPECT_EQ(integer(7, 2), " 7");
  EXPECT_EQ(integer(-7, 2), "-7");
  EXPECT_EQ(integer(1994, 2), "1994");
  EXPECT_EQ(integer(-32768, 4), "-32768");
  EXPECT_EQ(integer(std::numeric_limits<int>::min(), 0), "-2147483648");
}

}  // namespace

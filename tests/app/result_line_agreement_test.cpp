// SPDX-License-Identifier: MIT
// format_result_lines formats the values of real planets' days its own shorter
// way and hands every other day to the general writer; both then lay the values
// out in the same layout, so what can differ is how a value is formatted. Here
// random days, and days set on every rounding edge, inside the short way's
// range, at its borders and outside it, are written by both and compared.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "app/result_line.h"

namespace {

using astro::ApparentPlace;

struct Day {
  ApparentPlace place;
  std::string name;
  std::int16_t day;
  std::int16_t month;
  std::int16_t year;
};

std::string describe(const Day& d) {
  char text[256];
  std::snprintf(
      text, sizeof text, "ra %.17g dec %.17g phase %.17g mag %.17g dist %.17g '%s' %d.%d.%d",
      d.place.right_ascension, d.place.declination, d.place.phase_angle, d.place.magnitude,
      d.place.geocentric_distance, d.name.c_str(), d.day, d.month, d.year);
  return text;
}

void expect_same_lines(const Day& d) {
  std::array<char, tarvo::max_result_line> fast_screen;
  std::array<char, tarvo::max_result_line> fast_file;
  std::array<char, tarvo::max_result_line> general_screen;
  std::array<char, tarvo::max_result_line> general_file;
  const auto fast = tarvo::format_result_lines(d.place, d.name, d.day, d.month, d.year,
                                               fast_screen.data(), fast_file.data());
  const auto general = tarvo::detail::format_result_lines_general(
      d.place, d.name, d.day, d.month, d.year, general_screen.data(), general_file.data());
  ASSERT_EQ(std::string_view(fast_screen.data(), fast.screen),
            std::string_view(general_screen.data(), general.screen))
      << describe(d);
  ASSERT_EQ(std::string_view(fast_file.data(), fast.file),
            std::string_view(general_file.data(), general.file))
      << describe(d);
}

// A value of one of the kinds that decide a line's text: anywhere in a range
// wider than the short way's, on an exact half of the last digit shown, one
// double either side of such a half, a whole number, a border of the short
// way's range, a tiny or subnormal value, or NaN, an infinity, -0 or 1e300.
class Values {
 public:
  explicit Values(std::uint64_t seed) : random_(seed) {}

  double pick(double low, double high, double step) {
    switch (choose(10)) {
      case 0:
      case 1:
      case 2:
        return uniform(low, high);
      case 3:
      case 4: {
        const double half = (std::floor(uniform(low, high) / step) + 0.5) * step;
        return nudge(half);
      }
      case 5:
        return std::floor(uniform(low, high));
      case 6: {
        // The borders of the short way and of the digit counts.
        constexpr std::array<double, 12> borders = {0,   1,   9.95,   10,   99,  99.95,
                                                    100, 999, 999.95, 1000, 1e9, 0.05};
        const double border = borders[choose(borders.size())];
        return nudge(choose(2) == 0 ? border : -border);
      }
      case 7:
        return std::ldexp(uniform(-1, 1), -static_cast<int>(choose(1100)));  // tiny, subnormal
      case 8: {
        constexpr std::array<double, 5> odd = {
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(), -0.0, 1e300};
        return choose(4) == 0 ? odd[choose(odd.size())] : uniform(low, high);
      }
      default:
        return uniform(low, high) * 0.01;
    }
  }

  // An angle in hours or degrees whose minutes land on or next to an exact half.
  double minutes_edge(double low, double high) {
    const double whole = std::floor(uniform(low, high));
    const double minutes = static_cast<double>(choose(61)) + (choose(2) == 0 ? 0.5 : 0);
    return nudge(whole + minutes / 60);
  }

  int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::size_t choose(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }

 private:
  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }

  double nudge(double value) {
    switch (choose(3)) {
      case 0:
        return std::nextafter(value, -std::numeric_limits<double>::infinity());
      case 1:
        return std::nextafter(value, std::numeric_limits<double>::infinity());
      default:
        return value;
    }
  }

  std::mt19937_64 random_;
};

TEST(ResultLineAgreement, ShortWayAndGeneralWriterGiveTheSameBytes) {
  Values values(20000101);
  constexpr std::string_view letters = "MercuVnsaJpitSNRZ";
  for (int i = 0; i < 300000; ++i) {
    Day d{};
    d.place.right_ascension =
        values.choose(3) == 0 ? values.minutes_edge(-2, 101) : values.pick(-2, 101, 1.0 / 60);
    d.place.declination =
        values.choose(3) == 0 ? values.minutes_edge(-101, 101) : values.pick(-101, 101, 1.0 / 60);
    d.place.phase_angle = values.pick(-2, 1001, 0.1);
    d.place.magnitude = values.pick(-101, 101, 0.1);
    d.place.geocentric_distance = values.pick(-2, 101, 0.01);
    const std::size_t name_size = values.choose(10);
    for (std::size_t c = 0; c < name_size; ++c)
      d.name.push_back(letters[values.choose(letters.size())]);
    d.day = static_cast<std::int16_t>(values.integer(-3, 102));
    d.month = static_cast<std::int16_t>(values.integer(-3, 102));
    d.year = static_cast<std::int16_t>(values.choose(4) == 0 ? values.integer(-300, 1200)
                                                             : values.integer(-32768, 32767));
    expect_same_lines(d);
  }
}

TEST(ResultLineAgreement, EveryYearAndEveryDayOfTheMonth) {
  ApparentPlace place{21.078175561, -18.887753815, 72.958176, -3.772741, 0.910888697};
  for (int year = -32768; year <= 32767; ++year) {
    const auto day = static_cast<std::int16_t>((year & 0x7f) - 10);
    expect_same_lines({place, "Venus", day, static_cast<std::int16_t>(year % 14),
                       static_cast<std::int16_t>(year)});
  }
}

}  // namespace

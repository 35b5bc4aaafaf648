#include "app/csv_row.h"

#include <charconv>
#include <cstdint>

namespace tarvo {
namespace {

// At least `digits` digits, zeros in front; a minus sign before a negative value.
char* write_padded(char* out, int value, int digits) {
  if (value < 0) {
    *out++ = '-';
    value = -value;
  }
  char text[8];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  for (auto length = end - text; length < digits; ++length) *out++ = '0';
  for (char* c = text; c != end; ++c) *out++ = *c;
  return out;
}

char* write_number(char* out, double value) {
  *out++ = ',';
  return std::to_chars(out, out + 24, value).ptr;
}

}  // namespace

std::size_t format_csv_row(const Day& day, char* out) {
  char* start = out;
  out = write_padded(out, day.date.year, 4);
  *out++ = '-';
  out = write_padded(out, day.date.month, 2);
  *out++ = '-';
  out = write_padded(out, day.date.day, 2);
  out = write_number(out, day.julian_day);
  out = write_number(out, day.place.right_ascension);
  out = write_number(out, day.place.declination);
  out = write_number(out, day.place.phase_angle);
  out = write_number(out, day.place.magnitude);
  out = write_number(out, day.place.geocentric_distance);
  *out++ = '\n';
  return static_cast<std::size_t>(out - start);
}

}  // namespace tarvo

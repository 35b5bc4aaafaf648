// SPDX-License-Identifier: MIT
// Names the cases of a parameterised test by their `name` field, so that a
// failure says which row of the table failed: in the test's name (ByName) and
// where GoogleTest prints the parameter (PrintTo).
#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tarvo::testing {

struct ByName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& tested) const {
    return tested.param.name;
  }
};

// GoogleTest finds a PrintTo by argument-dependent lookup in the case's own
// namespace, an unnamed one as a rule: a table's file brings this one there
// with `using tarvo::testing::PrintTo;`. A case that prints more than its name
// keeps a PrintTo of its own, which is chosen before this template.
template <typename Case>
requires requires(const Case& c, std::ostream& out) {
  out << c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace tarvo::testing

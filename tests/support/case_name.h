// One way to name the cases of a table: by the `name` member every case
// carries, in the test's name and, in place of its bytes, in reports.
//
//   class Suite : public testing::TestWithParam<Named<SuiteCase>> {};
//   INSTANTIATE_TEST_SUITE_P(Prefix, Suite, NamedValuesIn(SuiteCases), CaseName());
//
// testing::Values(SuiteCase{...}, ...) makes Named cases as it stands.
#pragma once

#include <iterator>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

// A case as a test parameter: the case itself, printed as its name. The
// printer is an exact match, so gtest takes it over its own byte dump.
template <typename Case>
struct Named : Case {
  explicit Named(const Case& c) : Case(c) {}
  friend void PrintTo(const Named& named, std::ostream* out) { *out << named.name; }
};

// The parameters for a table held in an array or a container.
template <typename Cases>
auto NamedValuesIn(const Cases& cases) {
  using Case = std::decay_t<decltype(*std::begin(cases))>;
  return testing::ValuesIn(std::vector<Named<Case>>(std::begin(cases), std::end(cases)));
}

// INSTANTIATE_TEST_SUITE_P's name generator: the case's name.
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

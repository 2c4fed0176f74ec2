// Parameterised cases named after their param's name field (a C string or std::string),
// for INSTANTIATE_TEST_SUITE_P, so that a case's name says what it is.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zuv::testing {

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& tested) const {
    return std::string(tested.param.name);
  }
};

}  // namespace zuv::testing

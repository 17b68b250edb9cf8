// INSTANTIATE_TEST_SUITE_P's name generator for a table of signal numbers:
// the signal's name without its SIG, as TERM or HUP.
#pragma once

#include <string.h>

#include <string>

#include <gtest/gtest.h>

struct SignalName {
  std::string operator()(const testing::TestParamInfo<int>& info) const {
    return sigabbrev_np(info.param);
  }
};

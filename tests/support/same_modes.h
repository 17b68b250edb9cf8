// Whether a terminal has the modes it had before: all four flag words and
// every control character, so that neither what raw input changes (the
// input and local flags, VMIN and VTIME) nor anything else is left changed.
// A failure names the first field that differs.
#pragma once

#include <termios.h>

#include <ios>

#include <gtest/gtest.h>

inline testing::AssertionResult SameModes(const termios& now, const termios& before) {
  const struct {
    const char* name;
    tcflag_t now;
    tcflag_t before;
  } flags[] = {{"c_iflag", now.c_iflag, before.c_iflag},
               {"c_oflag", now.c_oflag, before.c_oflag},
               {"c_cflag", now.c_cflag, before.c_cflag},
               {"c_lflag", now.c_lflag, before.c_lflag}};
  for (const auto& flag : flags) {
    if (flag.now != flag.before) {
      return testing::AssertionFailure() << flag.name << " is 0x" << std::hex << flag.now
                                         << ", was 0x" << flag.before;
    }
  }
  for (int i = 0; i < NCCS; ++i) {
    if (now.c_cc[i] != before.c_cc[i]) {
      return testing::AssertionFailure() << "c_cc[" << i << "] is " << int{now.c_cc[i]}
                                         << ", was " << int{before.c_cc[i]};
    }
  }
  return testing::AssertionSuccess();
}

// The native program as the pseudo-terminal suites run it, how it ends after
// its outcome, and the shapes in which terminals type a dropped file's path
// without paste markers.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "console_session.h"
#include "tests/support/program_command.h"

inline ProgramKind NativeProgram() {
  ProgramKind kind{};
  kind.executable = TREVOK_NATIVE_EXE;
  kind.executableName = "trevok2tgr";
  kind.runner = RunnerWords();
  kind.shownPath = [](const std::string& path) { return path; };
  // Each typed key must be read before the next comes, or keys would run
  // together into one burst; an emulated program takes longer to read one.
  kind.keyPauseMilliseconds = ProgramIsEmulated ? 80 : 20;
  kind.startMilliseconds = 10000;
  kind.stepMilliseconds = 10000;
  kind.exactBytes = true;
  return kind;
}

// The outcome shows; a key meant for the final wait ends the program at once, with 1.
inline void EndAfterOutcome(TerminalRun& run) {
  ASSERT_TRUE(ReadUntil(run, PressAnyKey, 10000)) << "no outcome; the terminal shows:\n"
                                                  << testing::PrintToString(run.output);
  ReadFor(run, FinalKeyPauseMilliseconds);
  TypeKeys(run, "x", 0);
  ASSERT_TRUE(WaitForExit(run, 10000)) << "a key did not end the run";
  EXPECT_EQ(run.exitStatus, 1);
}

inline std::string SingleQuoted(const std::string& path) {
  std::string word = "'";
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Only ASCII's specials are escaped: terminals leave letters of any script as they are.
inline std::string BackslashEscaped(const std::string& path) {
  std::string word;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && !std::isalnum(byte) && std::string("/._-").find(c) == std::string::npos) {
      word += '\\';
    }
    word += c;
  }
  return word;
}

// Every byte but ASCII's letters, digits and a few marks %-escaped, as file
// managers give a URI.
inline std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && (std::isalnum(byte) || std::string("/._-~").find(c) != std::string::npos)) {
      uri += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      uri += escape;
    }
  }
  return uri;
}

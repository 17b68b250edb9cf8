// trevok2tgr.exe, built by the windows build, as the Wine suites run it, and
// their fixture: one Wine server for each suite, its prefix made before the
// first case.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console_probe_driver.h"
#include "console_session.h"
#include "wine_server.h"

inline ProgramKind WindowsProgram() {
  ProgramKind kind{};
  kind.executable = TREVOK_WINDOWS_EXE;
  kind.executableName = "trevok2tgr.exe";
  kind.runner = {TREVOK_WINE};
  kind.shownPath = WindowsPath;
  kind.environment = {"WINEPREFIX=" TREVOK_WINE_PREFIX, "WINEDEBUG=-all", "LC_ALL=C.UTF-8"};
  kind.missingHint =
      ": build the windows preset first (make test does; or cmake --preset windows && "
      "cmake --build --preset windows)";
  kind.keyPauseMilliseconds = 60;
  kind.startMilliseconds = 90000;
  kind.stepMilliseconds = 30000;
  kind.exactBytes = false;
  return kind;
}

// Its console companion, built beside it from the same sources.
inline ProgramKind WindowsConsoleProgram() {
  ProgramKind kind = WindowsProgram();
  kind.executable = std::filesystem::path(TREVOK_WINDOWS_EXE).replace_extension(".com").string();
  kind.executableName = "trevok2tgr.com";
  return kind;
}

class WineSuite : public testing::Test {
 public:
  static void SetUpTestSuite() {
    ServerStarted = StartWineServer(TREVOK_WINE_PREFIX, WindowsProgram().environment, Failure);
  }
  static void TearDownTestSuite() {
    StopWineServer(TREVOK_WINE_PREFIX, WindowsProgram().environment);
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_regular_file(TREVOK_WINE))
        << TREVOK_WINE << " is missing: install wine64";
    ASSERT_TRUE(ServerStarted) << Failure;
  }

  static inline bool ServerStarted = false;
  static inline std::string Failure;
};

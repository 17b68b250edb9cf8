// trevok2tgr.exe, built by the windows build, under Wine in a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console_session.h"
#include "tests/support/case_name.h"
#include "wine_server.h"

namespace {

ProgramKind WindowsProgram() {
  ProgramKind kind{};
  kind.executable = TREVOK_WINDOWS_EXE;
  kind.executableName = "trevok2tgr.exe";
  kind.runner = {TREVOK_WINE};
  kind.environment = {"WINEPREFIX=" TREVOK_WINE_PREFIX, "WINEDEBUG=-all"};
  kind.missingHint =
      ": build the windows preset first (make test does; or cmake --preset windows && "
      "cmake --build --preset windows)";
  kind.keyPauseMilliseconds = 60;
  kind.startMilliseconds = 90000;
  kind.stepMilliseconds = 30000;
  kind.exactBytes = false;
  return kind;
}

// One Wine server for the suite, and the prefix made before the first case.
class WineConsole : public testing::TestWithParam<Named<ConsoleCase>> {
 public:
  static void SetUpTestSuite() {
    ServerStarted = StartWineServer(TREVOK_WINE_PREFIX, WindowsProgram().environment, Failure);
  }
  static void TearDownTestSuite() {
    StopWineServer(TREVOK_WINE_PREFIX, WindowsProgram().environment);
  }

 protected:
  static bool ServerStarted;
  static std::string Failure;
};

bool WineConsole::ServerStarted = false;
std::string WineConsole::Failure;

TEST_P(WineConsole, ShowsTextAndLeavesFiles) {
  ASSERT_TRUE(fs::is_regular_file(TREVOK_WINE)) << TREVOK_WINE << " is missing: install wine64";
  ASSERT_TRUE(ServerStarted) << Failure;
  RunConsoleCase(WindowsProgram(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Runs, WineConsole, NamedValuesIn(ConsoleCases()), CaseName());

}  // namespace

// trevok2tgr.exe, built by the windows build, under Wine in a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "console_session.h"
#include "tests/support/case_name.h"

namespace {

ProgramKind WindowsProgram() {
  ProgramKind kind{};
  kind.executable = TREVOK_WINDOWS_EXE;
  kind.executableName = "trevok2tgr.exe";
  kind.runner = {TREVOK_WINE};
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

// Wine makes its prefix on first use; that takes long, so it is done once.
class WineConsole : public testing::TestWithParam<Named<ConsoleCase>> {
 public:
  static void SetUpTestSuite() {
    if (fs::is_regular_file(TREVOK_WINE_PREFIX "/system.reg")) return;
    Launch boot;
    boot.arguments = {TREVOK_WINE, "wineboot", "-i"};
    boot.environment = WindowsProgram().environment;
    PipedRun run;
    if (!RunWithPipes(boot, "", 180000, run)) {
      std::fprintf(stderr, "wineboot did not finish:\n%s\n", run.output.c_str());
    }
  }
};

TEST_P(WineConsole, ShowsTextAndLeavesFiles) {
  ASSERT_TRUE(fs::is_regular_file(TREVOK_WINE)) << TREVOK_WINE << " is missing: install wine64";
  RunConsoleCase(WindowsProgram(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Runs, WineConsole, NamedValuesIn(ConsoleCases()), CaseName());

}  // namespace

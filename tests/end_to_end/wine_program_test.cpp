// trevok2tgr.exe, built by the windows build, under Wine in a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/text_cells.h"
#include "console_probe_driver.h"
#include "console_session.h"
#include "tests/support/case_name.h"
#include "wine_server.h"
#include "tests/support/files.h"
#include "tests/support/path_names.h"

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

// One Wine server for the suite, and the prefix made before the first case.
class WineConsole : public testing::TestWithParam<Named<ConsoleCase>> {
 public:
  static void SetUpTestSuite() {
    ServerStarted = StartWineServer(TREVOK_WINE_PREFIX, WindowsProgram().environment, Failure);
  }
  static void TearDownTestSuite() {
    StopWineServer(TREVOK_WINE_PREFIX, WindowsProgram().environment);
  }

  // The names suite shares the server.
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

// Where each UTF-16 unit of a text is a character of one cell, Wine's console
// places it as a terminal does.
bool OneCellEachUnit(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    uint32_t codePoint = 0;
    at += NextPathCharacter(text.data() + at, text.size() - at, codePoint);
    if (codePoint >= 0x10000 || EchoCells(codePoint, false) != 1) return false;
  }
  return true;
}

class WineTerminalNames : public testing::TestWithParam<PathName> {
 public:
  static void SetUpTestSuite() { WineConsole::SetUpTestSuite(); }
  static void TearDownTestSuite() { WineConsole::TearDownTestSuite(); }
};

// Given in the terminal that Wine's console reads, in one write: Wine makes
// each character key events of its UTF-16 units. (Typed a character at a
// time, Wine now and then reads a character's two bytes apart and makes two
// U+FFFD of them.) The file named is converted, never the decoy less its
// letters beyond ASCII. Wine draws a character in a cell for each UTF-16
// unit, so the screen is compared only where that is what a terminal draws
// too.
TEST_P(WineTerminalNames, ConvertTheFileNamed) {
  ASSERT_TRUE(WineConsole::ServerStarted) << WineConsole::Failure;
  const PathName& name = GetParam();
  ProgramRun program(WindowsProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string folder =
      name.folder.empty() ? program.Tree().work : program.Tree().work + "/" + name.folder;
  fs::create_directories(fs::u8path(folder));
  const std::string path = folder + "/" + name.fileName;
  ASSERT_TRUE(WriteFileBytes(path, ValidSource));
  ASSERT_TRUE(WriteFileBytes(AsciiOnly(path), ValidSource));
  const std::string typed = WindowsPath(path);
  program.PasteBytes(typed);
  ReadFor(program.Terminal(), 200);
  program.Type(EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  if (OneCellEachUnit(typed)) program.ExpectConsole(ConsoleText(EchoText(typed), Success));
  const std::string base = BaseNameOf(name.fileName);
  program.ExpectProgramFiles({base + ".enl", base + ".tgr"});
  program.ExpectConvertedFiles(base);
}

INSTANTIATE_TEST_SUITE_P(Names, WineTerminalNames, testing::ValuesIn(WindowsPathNames()),
                         [](const testing::TestParamInfo<PathName>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

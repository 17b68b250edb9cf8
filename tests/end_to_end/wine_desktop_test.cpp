// trevok2tgr.exe under Wine on a desktop of the test's own: started as the
// desktop starts it (no standard handles, its console a window), from a
// terminal, and by a Windows program that hands it standard handles of its
// own. Each console is read and typed into through the console itself, and
// every way of starting is checked alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "console/text_cells.h"
#include "console_probe_driver.h"
#include "console_session.h"
#include "tests/support/case_name.h"
#include "wine_server.h"
#include "tests/support/files.h"
#include "tests/support/path_names.h"
#include "x_display.h"

namespace {

const std::string ExecutableName = "trevok2tgr.exe";
// A start takes about a second, a step far less; these are only limits.
constexpr int StartMilliseconds = 20000;
// Tries at a start from the desktop that launched nothing.
constexpr int StartAttempts = 3;
constexpr int StepMilliseconds = 10000;
// Neither the release of Enter nor this pause may end the final wait; it is
// past the half second after the outcome in which keys are dropped.
constexpr int HoldMilliseconds = FinalKeyPauseMilliseconds;

enum class StartForm { Desktop, Terminal, OwnHandles };

const char* FormName(StartForm form) {
  switch (form) {
    case StartForm::Desktop: return "Desktop";
    case StartForm::Terminal: return "Terminal";
    case StartForm::OwnHandles: return "OwnHandles";
  }
  return "";
}

void PrintTo(StartForm form, std::ostream* os) {
  *os << FormName(form);
}

XDisplay Display;

// Wine cannot start an exe in a folder named beyond ASCII under the C locale.
std::vector<std::string> WineEnvironment() {
  return {"WINEPREFIX=" TREVOK_WINE_DESKTOP_PREFIX, "WINEDEBUG=-all", "DISPLAY=" + Display.name,
          "LC_ALL=C.UTF-8"};
}

// The screen that a console shows after these bytes.
std::string Rendered(const std::string& text) {
  return RenderScreen(OnTerminal(text)).text;
}

std::string WithoutRowEnds(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  return text;
}

// One program directory and one started program, ended and removed after.
class DesktopRun {
 public:
  // The executable (the program as built, unless a test's own build is
  // given) lies in the program directory, or in a folder of that name in it.
  explicit DesktopRun(StartForm form, std::string programFolder = "",
                      std::string executable = TREVOK_WINDOWS_EXE)
      : form_(form), programFolder_(std::move(programFolder)), executable_(std::move(executable)) {}
  ~DesktopRun() {
    if (!probe_.program.empty()) EndProgram(probe_);
    FinishRun(terminal_);
  }
  DesktopRun(const DesktopRun&) = delete;
  DesktopRun& operator=(const DesktopRun&) = delete;

  // Use under ASSERT_NO_FATAL_FAILURE. The arguments follow the program's
  // path on its command line, as Explorer gives the files dropped onto its icon.
  void Start(const std::vector<std::string>& arguments = {}) {
    ASSERT_NO_FATAL_FAILURE(Place());
    switch (form_) {
      case StartForm::Desktop: {
        // Wine's start now and then fails to launch under load, having
        // started nothing; a second try is safe.
        PipedRun started;
        for (int attempt = 0; attempt < StartAttempts; ++attempt) {
          ASSERT_TRUE(
              RunToEnd(Launched(DesktopStart(false), arguments), StartMilliseconds, started));
          if (started.exitStatus == 0) break;
        }
        ASSERT_EQ(started.exitStatus, 0) << "start said: " << started.output;
        break;
      }
      case StartForm::Terminal:
        ASSERT_TRUE(StartInTerminal(Launched({TREVOK_WINE, copy_}, arguments), terminal_));
        break;
      case StartForm::OwnHandles:
        ASSERT_TRUE(arguments.empty()) << "the probe starts the program without arguments";
        ASSERT_TRUE(StartWithOwnHandles(probe_, tree_.work));
        break;
    }
  }

  // For a program that ends by itself: started from the desktop, and waited
  // for by `start /wait`, which ends with the program's status. Use under
  // ASSERT_NO_FATAL_FAILURE.
  void RunToItsEnd(const std::vector<std::string>& arguments, int& status) {
    ASSERT_NO_FATAL_FAILURE(Place());
    PipedRun ran;
    ASSERT_TRUE(RunToEnd(Launched(DesktopStart(true), arguments), StartMilliseconds, ran))
        << "the program did not end by itself";
    status = ran.exitStatus;
  }

  const ConsoleProbe& Probe() const { return probe_; }
  const RunTree& Tree() const { return tree_; }
  std::string ProgramFolder() const {
    return programFolder_.empty() ? tree_.program : tree_.program + "/" + programFolder_;
  }

 private:
  void Place() {
    ASSERT_TRUE(fs::is_regular_file(executable_)) << executable_ << " is missing" << BuildHint;
    ASSERT_TRUE(fs::is_regular_file(TREVOK_CONSOLE_PROBE_EXE))
        << TREVOK_CONSOLE_PROBE_EXE << " is missing" << BuildHint;
    ASSERT_TRUE(PlaceSources(tree_));
    if (!programFolder_.empty()) {
      ASSERT_TRUE(fs::create_directory(ProgramFolder()));
    }
    copy_ = ProgramFolder() + "/" + ExecutableName;
    ASSERT_TRUE(CopyExecutable(executable_, copy_));
    probe_ = {TREVOK_CONSOLE_PROBE_EXE, TREVOK_WINE, WineEnvironment(), WindowsPath(copy_)};
  }

  // As Explorer starts a program: no standard handles, a console of its own.
  std::vector<std::string> DesktopStart(bool waited) const {
    std::vector<std::string> words = {TREVOK_WINE, "start"};
    if (waited) words.push_back("/wait");
    words.insert(words.end(), {"/d", WindowsPath(tree_.work), "/unix", copy_});
    return words;
  }

  // The words that start the program, then its arguments, from the working directory.
  Launch Launched(std::vector<std::string> words, const std::vector<std::string>& arguments) const {
    Launch launch;
    launch.arguments = std::move(words);
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = WineEnvironment();
    launch.workingDirectory = tree_.work;
    return launch;
  }

  static constexpr const char* BuildHint =
      ": build the windows preset first (make test does; or cmake --preset windows && "
      "cmake --build --preset windows)";

  StartForm form_;
  std::string programFolder_;
  std::string executable_;
  RunTree tree_;
  std::string copy_;  // the executable in the program directory
  TerminalRun terminal_;
  ConsoleProbe probe_;
};

using DesktopCase = std::tuple<StartForm, Named<ConsoleCase>>;

class WineDesktopSuite : public testing::Test {
 public:
  // One X server for the suite, and a Wine prefix of its own whose desktop
  // process is started on that server, never without it.
  static void SetUpTestSuite() {
    if (!StartXDisplay(Display, 10000)) return;
    ServerStarted = StartWineServer(TREVOK_WINE_DESKTOP_PREFIX, WineEnvironment(), Failure);
  }

  static void TearDownTestSuite() {
    if (Display.pid > 0) StopWineServer(TREVOK_WINE_DESKTOP_PREFIX, WineEnvironment());
    StopXDisplay(Display);
  }

 protected:
  static bool ServerStarted;
  static std::string Failure;
};

bool WineDesktopSuite::ServerStarted = false;
std::string WineDesktopSuite::Failure;

class WineDesktop : public WineDesktopSuite, public testing::WithParamInterface<DesktopCase> {};

TEST_P(WineDesktop, ConsoleShowsTextTakesKeysAndLeavesFiles) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  const StartForm form = std::get<0>(GetParam());
  const ConsoleCase& c = std::get<1>(GetParam());
  DesktopRun run(form);
  ASSERT_NO_FATAL_FAILURE(run.Start());
  const ConsoleProbe& probe = run.Probe();

  Screen shown;
  ASSERT_TRUE(ConsoleShows(probe, Rendered(Prompt), StartMilliseconds, shown))
      << "no banner and prompt; the console shows:\n" << shown.text;
  EXPECT_EQ(shown.title, Title);

  EXPECT_EQ(TypeOnConsole(probe, ProbeKeys(c.keys), 0), "running");
  const std::string outcome =
      Rendered(ConsoleText(c.echo, CaseOutcome(c, WindowsPath(run.ProgramFolder()))));
  ASSERT_TRUE(ConsoleShows(probe, outcome, StepMilliseconds, shown))
      << "expected the console to show:\n" << outcome << "\nit shows:\n" << shown.text;

  ASSERT_EQ(TypeOnConsole(probe, {}, HoldMilliseconds), "running")
      << "ended before a key was pressed";
  EXPECT_EQ(TypeOnConsole(probe, {"shift"}, StepMilliseconds), "exited 1")
      << "Shift alone did not end the run";
  ExpectCaseFiles(run.Tree(), ExecutableName, c);
}

class WineDesktopResize : public WineDesktopSuite {};

// The rows, joined by "\n", of a line of one-cell characters at that width.
std::string WrappedRows(const std::string& line, std::size_t columns) {
  std::string rows;
  for (std::size_t at = 0; at < line.size(); at += columns) {
    rows += (at == 0 ? "" : "\n") + line.substr(at, columns);
  }
  return rows;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Waits until the console's last rows are those.
bool EndsWithRows(const ConsoleProbe& probe, const std::string& rows, Screen& shown) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(StepMilliseconds);
  for (;;) {
    if (ConsoleHolds(probe, rows, 0, shown) && EndsWith(shown.text, rows)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The console's buffer narrowed, then widened, under a line being typed, with
// the event a console sends for each: the line is drawn again at the new
// width, and an erase over a row's end and the keys typed after stand right.
TEST_F(WineDesktopResize, TheLineFollowsTheConsolesWidth) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  DesktopRun run(StartForm::Desktop);
  ASSERT_NO_FATAL_FAILURE(run.Start());
  const ConsoleProbe& probe = run.Probe();
  Screen shown;
  ASSERT_TRUE(ConsoleShows(probe, Rendered(Prompt), StartMilliseconds, shown))
      << "no banner and prompt; the console shows:\n" << shown.text;
  std::string path;
  for (int i = 0; i < 100; ++i) path += static_cast<char>('a' + i % 26);
  struct Step {
    std::size_t columns;
    std::size_t erased;  // over a row's end at the width before
    std::string typed;
  };
  // Narrowed, the console cuts its rows: what the path still holds past the
  // cut shows only when drawn again.
  const Step steps[] = {{60, 25, "xyz"}, {100, 20, "q"}};
  EXPECT_EQ(TypeOnConsole(probe, {"text:" + path}, 0), "running");
  ASSERT_TRUE(ConsoleHolds(probe, WrappedRows(">" + path, 80), StepMilliseconds, shown))
      << "the path is not echoed at the console's first width; it shows:\n" << shown.text;
  for (const Step& step : steps) {
    std::vector<std::string> keys = {"width:" + std::to_string(step.columns)};
    keys.insert(keys.end(), step.erased, "backspace");
    keys.push_back("text:" + step.typed);
    EXPECT_EQ(TypeOnConsole(probe, keys, 0), "running");
    path = path.substr(0, path.size() - step.erased) + step.typed;
    const std::string rows = WrappedRows(">" + path, step.columns);
    ASSERT_TRUE(EndsWithRows(probe, rows, shown))
        << "expected the console's last rows:\n" << rows << "\nit shows:\n" << shown.text;
  }
}

// A success with editing, a plain success and a failure: the banner, the
// echo and both kinds of outcome line.
std::vector<ConsoleCase> DesktopConsoleCases() {
  std::vector<ConsoleCase> chosen;
  for (const ConsoleCase& c : ConsoleCases()) {
    const std::string name = c.name;
    if (name == "Converts" || name == "BackspaceAndQuotes" || name == "CorruptedFile") {
      chosen.push_back(c);
    }
  }
  return chosen;
}

TEST(WineDesktopCases, AllChosenCasesExist) {
  EXPECT_EQ(DesktopConsoleCases().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WineDesktop,
    testing::Combine(testing::Values(StartForm::Desktop, StartForm::Terminal,
                                     StartForm::OwnHandles),
                     NamedValuesIn(DesktopConsoleCases())),
    [](const testing::TestParamInfo<DesktopCase>& info) {
      return std::string(FormName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

// The exe in folders named in Cyrillic and in Japanese, started from the
// desktop, typed into in each form a Windows console gives a character: the
// path's units on keys, as VK_PACKET keys and through Alt+numpad.
struct NameForm {
  const char* name;
  const char* key;  // the probe's form of key
};

const NameForm NameForms[] = {{"Keys", "text:"}, {"Packets", "packet:"}, {"AltNumpad", "altnumpad:"}};
const char* const ProgramFolders[] = {"\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B",
                                      "\xE5\x9C\xB0\xE5\x9B\xB3"};

using NameCase = std::tuple<NameForm, PathName>;

class WineDesktopNames : public WineDesktopSuite, public testing::WithParamInterface<NameCase> {};

TEST_P(WineDesktopNames, ConvertTheFileNamedWhereverTheProgramLies) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  const NameForm& form = std::get<0>(GetParam());
  const PathName& name = std::get<1>(GetParam());
  const std::string programFolder = ProgramFolders[name.fileName.size() % 2];
  DesktopRun run(StartForm::Desktop, programFolder);
  ASSERT_NO_FATAL_FAILURE(run.Start());
  const ConsoleProbe& probe = run.Probe();
  const std::string folder =
      name.folder.empty() ? run.Tree().work : run.Tree().work + "/" + name.folder;
  fs::create_directories(folder);
  const std::string path = folder + "/" + name.fileName;
  ASSERT_TRUE(WriteFileBytes(path, ValidSource));
  ASSERT_TRUE(WriteFileBytes(AsciiOnly(path), ValidSource));

  Screen shown;
  ASSERT_TRUE(ConsoleShows(probe, Rendered(Prompt), StartMilliseconds, shown))
      << "no banner and prompt; the console shows:\n" << shown.text;
  EXPECT_EQ(shown.title, Title);
  const std::string typed = WindowsPath(path);
  EXPECT_EQ(TypeOnConsole(probe, {form.key + typed, "enter"}, 0), "running");
  const std::string base = BaseNameOf(name.fileName);
  const std::string outcome = Rendered(ConsoleText(
      EchoText(typed), SavedOutcome(EchoText(base), WindowsPath(run.ProgramFolder()))));
  if (name.emoji) {
    // Wine's console gives an emoji a cell for each UTF-16 unit and shows
    // each as U+FFFD: only the outcome is looked for.
    ASSERT_TRUE(ConsoleHolds(probe, Success, StepMilliseconds, shown)) << shown.text;
  } else {
    // It gives a wide letter or a mark a cell of its own too, so that a row
    // as long as the where-line ends elsewhere: rows are compared joined,
    // read again until they agree, as the console may be caught mid-draw.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(StepMilliseconds);
    bool same = false;
    while (!same && std::chrono::steady_clock::now() < deadline) {
      ASSERT_TRUE(ConsoleHolds(probe, PressAnyKey, StepMilliseconds, shown)) << shown.text;
      same = WithoutRowEnds(shown.text) == WithoutRowEnds(outcome);
      if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(same) << "expected the console to show:\n"
                      << outcome << "\nit shows:\n" << shown.text;
  }
  ASSERT_EQ(TypeOnConsole(probe, {}, HoldMilliseconds), "running");
  EXPECT_EQ(TypeOnConsole(probe, {"shift"}, StepMilliseconds), "exited 1");
  EXPECT_EQ(FilesIn(run.ProgramFolder()),
            (std::set<std::string>{ExecutableName, base + ".enl", base + ".tgr"}));
  EXPECT_EQ(ReadFileBytes<std::string>(run.ProgramFolder() + "/" + base + ".tgr"), ExpectedTgr);
  EXPECT_EQ(ReadFileBytes<std::string>(run.ProgramFolder() + "/" + base + ".enl"), ExpectedEnl);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WineDesktopNames,
    testing::Combine(testing::ValuesIn(NameForms), testing::ValuesIn(WindowsPathNames())),
    [](const testing::TestParamInfo<NameCase>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

class WineDesktopKeys : public WineDesktopSuite {};

// Enter pressed twice 30 ms apart as key events, and a key held down: what
// comes in the half second after the outcome does not end the final wait;
// a key a second later does.
TEST_F(WineDesktopKeys, SecondEnterDoesNotEndTheFinalWait) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  DesktopRun run(StartForm::Desktop);
  ASSERT_NO_FATAL_FAILURE(run.Start());
  const ConsoleProbe& probe = run.Probe();
  Screen shown;
  ASSERT_TRUE(ConsoleShows(probe, Rendered(Prompt), StartMilliseconds, shown)) << shown.text;
  EXPECT_EQ(TypeOnConsole(probe,
                          {"text:stage1.dat", "enter", "pause:30", "enter", "pause:30", "text:x",
                           "pause:30", "text:x"},
                          0),
            "running");
  const std::string outcome =
      Rendered(ConsoleText("stage1.dat", SavedOutcome("stage1", WindowsPath(run.ProgramFolder()))));
  ASSERT_TRUE(ConsoleShows(probe, outcome, StepMilliseconds, shown)) << shown.text;
  ASSERT_EQ(TypeOnConsole(probe, {}, HoldMilliseconds), "running")
      << "a key meant for no one ended the final wait";
  EXPECT_EQ(TypeOnConsole(probe, {"enter"}, StepMilliseconds), "exited 1");
  ExpectConvertedFiles(run.Tree(), "stage1");
}

// A case of the shared table, by its name.
ConsoleCase SharedCase(const std::string& name) {
  for (const ConsoleCase& c : ConsoleCases()) {
    if (name == c.name) return c;
  }
  ADD_FAILURE() << "no case " << name;
  return {};
}

// A map in a folder named with a space, itself named beyond ASCII, as a
// user's own maps are; its full path on Windows, as Explorer gives the file
// dropped onto the icon. Placed before the program starts.
const std::string DroppedBase = "\xC3\xA9tape 2";

std::string PlaceDroppedMap(const RunTree& tree) {
  const std::string folder = tree.work + "/Mes cartes";
  const std::string path = folder + "/" + DroppedBase + ".dat";
  return fs::create_directory(folder) && WriteFileBytes(path, ValidSource) ? WindowsPath(path) : "";
}

class WineDesktopGivenFiles : public WineDesktopSuite {};

// A map dropped onto the icon is converted at once: the console shows it as
// if typed, its outcome and where the outputs went, and a key ends the run
// with 0.
TEST_F(WineDesktopGivenFiles, ConvertsAMapDroppedOntoTheIcon) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  DesktopRun run(StartForm::Desktop);
  const std::string dropped = PlaceDroppedMap(run.Tree());
  ASSERT_FALSE(dropped.empty());
  ASSERT_NO_FATAL_FAILURE(run.Start({dropped}));
  const ConsoleProbe& probe = run.Probe();
  const std::string shown = Rendered(
      GivenFilesText({{dropped, SavedOutcome(DroppedBase, WindowsPath(run.ProgramFolder()))}}));
  Screen screen;
  ASSERT_TRUE(ConsoleShows(probe, shown, StartMilliseconds, screen))
      << "expected the console to show:\n" << shown << "\nit shows:\n" << screen.text;
  EXPECT_EQ(screen.title, Title);
  ASSERT_EQ(TypeOnConsole(probe, {}, HoldMilliseconds), "running")
      << "ended before a key was pressed";
  EXPECT_EQ(TypeOnConsole(probe, {"shift"}, StepMilliseconds), "exited 0");
  ExpectProgramFiles(run.Tree(), ExecutableName, {DroppedBase + ".enl", DroppedBase + ".tgr"});
  ExpectConvertedFiles(run.Tree(), DroppedBase);
}

// Maps given together are converted in turn, each shown as if typed after
// the one before: a missing one says why, the one after it is converted all
// the same, and the run ends with 1.
TEST_F(WineDesktopGivenFiles, ConvertsEachMapPastAMissingOne) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  DesktopRun run(StartForm::Desktop);
  const std::string dropped = PlaceDroppedMap(run.Tree());
  ASSERT_FALSE(dropped.empty());
  const ConsoleCase missing = SharedCase("MissingFile");
  ASSERT_NO_FATAL_FAILURE(run.Start({"stage1.dat", missing.echo, dropped}));
  const ConsoleProbe& probe = run.Probe();
  const std::string directory = WindowsPath(run.ProgramFolder());
  const std::string shown =
      Rendered(GivenFilesText({{"stage1.dat", SavedOutcome("stage1", directory)},
                               {missing.echo, missing.outcome},
                               {dropped, SavedOutcome(DroppedBase, directory)}}));
  Screen screen;
  ASSERT_TRUE(ConsoleShows(probe, shown, StartMilliseconds, screen))
      << "expected the console to show:\n" << shown << "\nit shows:\n" << screen.text;
  ASSERT_EQ(TypeOnConsole(probe, {}, HoldMilliseconds), "running")
      << "ended before a key was pressed";
  EXPECT_EQ(TypeOnConsole(probe, {"shift"}, StepMilliseconds), "exited 1");
  ExpectProgramFiles(run.Tree(), ExecutableName,
                     {"stage1.enl", "stage1.tgr", DroppedBase + ".enl", DroppedBase + ".tgr"});
  ExpectConvertedFiles(run.Tree(), "stage1");
  ExpectConvertedFiles(run.Tree(), DroppedBase);
}

// A check started as the desktop starts the program, with no standard
// handles: its lines show in the program's own console, a map that passes,
// one whose content is at fault and the summary, then the final wait; a key
// ends the run with 1, and nothing is made.
TEST_F(WineDesktopGivenFiles, AChecksLinesShowUntilAKey) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  DesktopRun run(StartForm::Desktop);
  ASSERT_NO_FATAL_FAILURE(run.Start({"--check", "stage1.dat", "broken.dat"}));
  const ConsoleProbe& probe = run.Probe();
  const std::string shown =
      Rendered("stage1.dat: OK, 3 by 2 tiles, 0 units\n" +
               FailedLine("broken.dat", CorruptedSourceLine) + CheckedSummary(1, 2) + "\n\n" +
               PressAnyKey + "\n");
  Screen screen;
  ASSERT_TRUE(ConsoleShows(probe, shown, StartMilliseconds, screen))
      << "expected the console to show:\n" << shown << "\nit shows:\n" << screen.text;
  EXPECT_EQ(screen.title, Title);
  ASSERT_EQ(TypeOnConsole(probe, {}, HoldMilliseconds), "running")
      << "ended before a key was pressed";
  EXPECT_EQ(TypeOnConsole(probe, {"shift"}, StepMilliseconds), "exited 1");
  ExpectProgramFiles(run.Tree(), ExecutableName, {});
}

// Built beside the program, from the same sources: its console layer plays
// a system that gives it no console, or one whose console's waits fail.
const std::string RefusedConsoleExe =
    fs::path(TREVOK_WINDOWS_EXE).parent_path() / "trevok2tgr_refuse_console.exe";
const std::string FailingWaitsExe =
    fs::path(TREVOK_WINDOWS_EXE).parent_path() / "trevok2tgr_fail_console_waits.exe";

class WineDesktopNoConsole : public WineDesktopSuite {};

// Without a console the program says so in a message box and ends with 1
// once it is dismissed, instead of waiting on a console that fails at once.
TEST_F(WineDesktopNoConsole, ShowsAMessageBoxAndEnds) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  DesktopRun run(StartForm::Desktop, "", RefusedConsoleExe);
  ASSERT_NO_FATAL_FAILURE(run.Start());
  EXPECT_EQ(PressMessageBox(run.Probe(), StartMilliseconds), "Error\nFailure opening the console");
  EXPECT_EQ(TypeOnConsole(run.Probe(), {}, StepMilliseconds), "exited 1");
  ExpectProgramFiles(run.Tree(), ExecutableName, {});
}

// A console whose waits fail ends the run at its first wait, with the status
// it has, instead of trying again at once for ever.
TEST_F(WineDesktopNoConsole, AFailingWaitEndsTheRun) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  DesktopRun run(StartForm::Desktop, "", FailingWaitsExe);
  ASSERT_NO_FATAL_FAILURE(run.Start());
  EXPECT_EQ(TypeOnConsole(run.Probe(), {}, StartMilliseconds), "exited 1");
  ExpectProgramFiles(run.Tree(), ExecutableName, {});
}

// Without a console the files given are converted all the same and only
// the status tells: no message box waits for a user who gave them.
TEST_F(WineDesktopNoConsole, ConvertsTheFilesGivenAllTheSame) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  struct GivenCase {
    std::vector<std::string> files;
    int status;
  };
  const GivenCase cases[] = {{{"stage1.dat"}, 0}, {{"nothere.dat", "stage1.dat"}, 1}};
  for (const GivenCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.files));
    DesktopRun run(StartForm::Desktop, "", RefusedConsoleExe);
    int status = -1;
    ASSERT_NO_FATAL_FAILURE(run.RunToItsEnd(c.files, status));
    EXPECT_EQ(status, c.status);
    ExpectProgramFiles(run.Tree(), ExecutableName, {"stage1.enl", "stage1.tgr"});
    ExpectConvertedFiles(run.Tree(), "stage1");
  }
}

// Without a console an answer or a check still ends with its own status,
// and nothing is made.
TEST_F(WineDesktopNoConsole, AnswersAndChecksEndWithTheirStatus) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  struct AnswerCase {
    std::vector<std::string> arguments;
    int status;
  };
  const AnswerCase cases[] = {{{"--version"}, 0},
                              {{"-x"}, 2},
                              {{"--check", "stage1.dat"}, 0},
                              {{"--check", "stage1.dat", "nothere.dat"}, 1}};
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    DesktopRun run(StartForm::Desktop, "", RefusedConsoleExe);
    int status = -1;
    ASSERT_NO_FATAL_FAILURE(run.RunToItsEnd(c.arguments, status));
    EXPECT_EQ(status, c.status);
    ExpectProgramFiles(run.Tree(), ExecutableName, {});
  }
}

// A final wait that fails ends the run with its outcome's status, which is
// 0 once the file given has converted.
TEST_F(WineDesktopNoConsole, AFailingFinalWaitKeepsTheOutcomesStatus) {
  ASSERT_FALSE(Display.name.empty()) << "no X server could be started: install xvfb";
  ASSERT_TRUE(ServerStarted) << Failure;
  DesktopRun run(StartForm::Desktop, "", FailingWaitsExe);
  int status = -1;
  ASSERT_NO_FATAL_FAILURE(run.RunToItsEnd({"stage1.dat"}, status));
  EXPECT_EQ(status, 0);
  ExpectProgramFiles(run.Tree(), ExecutableName, {"stage1.enl", "stage1.tgr"});
  ExpectConvertedFiles(run.Tree(), "stage1");
}

}  // namespace

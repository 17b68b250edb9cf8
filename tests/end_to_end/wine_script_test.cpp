// The Windows programs under Wine as scripts run them: the exe with its
// standard output sent to a pipe, a file or the null device; its console
// companion trevok2tgr.com from a batch file in cmd, and alone in a console
// of its own; patterns in the files given; and an output folder too long for
// the files saved there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console_probe_driver.h"
#include "console_session.h"
#include "screen_model.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "wine_program.h"

namespace {

namespace fs = std::filesystem;

std::string NoMatch() {
  return NoMatchReason;
}

// The program (the exe unless another kind is given) copied into a tree with
// the sources; its copy's path.
std::string PrepareRun(const RunTree& tree, const ProgramKind& kind = WindowsProgram()) {
  const std::string copy = tree.program + "/" + kind.executableName;
  return PlaceSources(tree) && CopyExecutable(kind.executable, copy) ? copy : "";
}

// The program run by Wine from the working folder, after the shell words
// that redirect it (none: pipes), standard error apart.
Launch WineLaunch(const RunTree& tree, const std::string& copy,
                  const std::vector<std::string>& arguments,
                  const std::vector<std::string>& shellWords = {}) {
  Launch launch;
  launch.arguments = shellWords;
  launch.arguments.insert(launch.arguments.end(), {TREVOK_WINE, copy});
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.environment = WindowsProgram().environment;
  launch.workingDirectory = tree.work;
  return launch;
}

void RunWine(const Launch& launch, PipedRun& run) {
  ASSERT_TRUE(RunWithErrorsApart(launch, "", WindowsProgram().startMilliseconds, run))
      << "waited; wrote:\n" << run.output << run.errors;
}

std::set<std::string> ProgramAnd(const std::string& executableName,
                                 std::vector<std::string> names) {
  names.push_back(executableName);
  return {names.begin(), names.end()};
}

class WineScriptRun : public WineSuite {};

// With its standard output on a pipe, in a file or on the null device, the
// exe converts the files given as a script's run: a line for each, the
// summary, and the status; no banner, no console, no wait.
TEST_F(WineScriptRun, ExeWithItsOutputSentAwayWritesTheLines) {
  const std::vector<std::string> files = {"stage1.dat", "nothere.dat", "maps dir/stage 2.dat"};
  for (const char* place : {"pipes", "files", "null device"}) {
    SCOPED_TRACE(place);
    const RunTree tree;
    const std::string copy = PrepareRun(tree);
    ASSERT_FALSE(copy.empty());
    const std::string outputFile = tree.root / "output.txt";
    const std::string errorFile = tree.root / "errors.txt";
    std::vector<std::string> shell;
    if (std::string(place) == "files") {
      shell = {"/bin/sh", "-c", "out=$1; err=$2; shift 2; exec \"$@\" >\"$out\" 2>\"$err\"",
               "sh", outputFile, errorFile};
    } else if (std::string(place) == "null device") {
      shell = {"/bin/sh", "-c", "exec \"$@\" >/dev/null 2>/dev/null", "sh"};
    }
    PipedRun run;
    ASSERT_NO_FATAL_FAILURE(RunWine(WineLaunch(tree, copy, files, shell), run));
    const std::string folder = WindowsPath(tree.program);
    const std::string output = SavedLine("stage1.dat", "stage1", folder) +
                               SavedLine("maps dir/stage 2.dat", "stage 2", folder) +
                               ConvertedSummary(2, 3);
    const std::string errors = FailedLine("nothere.dat", NoFileReason);
    if (std::string(place) == "pipes") {
      EXPECT_EQ(run.output, output);
      EXPECT_EQ(run.errors, errors);
    } else if (std::string(place) == "files") {
      EXPECT_EQ(ReadFileBytes<std::string>(outputFile), output);
      EXPECT_EQ(ReadFileBytes<std::string>(errorFile), errors);
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(FilesIn(tree.program), ProgramAnd("trevok2tgr.exe", {"stage1.tgr", "stage1.enl",
                                                                   "stage 2.tgr", "stage 2.enl"}));
    ExpectConvertedFiles(tree, "stage1");
    ExpectConvertedFiles(tree, "stage 2");
  }
}

// Reads the file until it holds text; false when the time runs out first.
bool FileHolds(const std::string& path, const std::string& text, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (ReadFileBytes<std::string>(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// A script's run that must wait for another conversion in its folder says so
// on standard error and waits with no console at all (so no window), then
// converts and ends by itself.
TEST_F(WineScriptRun, ExeWaitsWithoutAConsoleAndEndsByItself) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ConsoleProbe holder{TREVOK_CONSOLE_PROBE_EXE, TREVOK_WINE, WindowsProgram().environment,
                      WindowsPath(tree.program) + "\\temp.bin"};
  TerminalRun held;
  ASSERT_TRUE(StartUntilShown(
      Launch{{TREVOK_WINE, TREVOK_CONSOLE_PROBE_EXE, "hold", holder.program},
             WindowsProgram().environment, ""},
      held, "held", 60000));
  const std::string outputFile = tree.root / "output.txt";
  const std::string errorFile = tree.root / "errors.txt";
  TerminalRun run;
  ASSERT_TRUE(StartInTerminal(
      WineLaunch(tree, copy, {"stage1.dat"},
                 {"/bin/sh", "-c",
                  "out=$1; err=$2; shift 2; exec \"$@\" </dev/null >\"$out\" 2>\"$err\"", "sh",
                  outputFile, errorFile}),
      run));
  const std::string notice =
      "trevok2tgr: waiting for another conversion in the output folder to finish\n";
  ASSERT_TRUE(FileHolds(errorFile, notice, WindowsProgram().startMilliseconds))
      << "no notice; standard error holds: " << ReadFileBytes<std::string>(errorFile);
  const ConsoleProbe program{TREVOK_CONSOLE_PROBE_EXE, TREVOK_WINE, WindowsProgram().environment,
                             WindowsPath(copy)};
  EXPECT_EQ(ProgramConsole(program), "none");
  ASSERT_FALSE(HasExited(run)) << "it did not wait";

  FinishRun(held);
  ASSERT_TRUE(WaitForExit(run, WindowsProgram().stepMilliseconds)) << "it did not end by itself";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes<std::string>(outputFile),
            SavedLine("stage1.dat", "stage1", WindowsPath(tree.program)));
  EXPECT_EQ(ReadFileBytes<std::string>(errorFile), notice);
  ExpectConvertedFiles(tree, "stage1");
  FinishRun(run);
}

// A batch file's lines, each ending in CR LF as cmd reads them.
std::string BatchFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// What cmd's echo wrote into a file, its CR LF line ends as LF.
std::string Echoed(const std::string& path) {
  std::string text = ReadFileBytes<std::string>(path);
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

class WineCompanion : public WineSuite {};

// From a batch file in cmd's console, "trevok2tgr" (no extension, its folder
// on PATH beside the exe) runs the console companion: its lines go where the
// batch sends them, standard error apart; %ERRORLEVEL% is its status; a wrong
// command line goes to standard error, as only the companion sends it; and
// unsent, its lines show in cmd's console. Nothing waits for a key: cmd runs
// the batch to its end.
TEST_F(WineCompanion, RunsFromABatchFileByItsNameAlone) {
  const RunTree tree;
  const std::string com = PrepareRun(tree, WindowsConsoleProgram());
  ASSERT_FALSE(com.empty());
  ASSERT_TRUE(CopyExecutable(WindowsProgram().executable, tree.program + "/trevok2tgr.exe"));
  ASSERT_TRUE(WriteFileBytes(
      tree.work + "/run.bat",
      BatchFile({"@echo off", "set PATH=" + WindowsPath(tree.program) + ";%PATH%",
                 "trevok2tgr stage1.dat nothere.dat \"maps dir\\stage 2.dat\" > out.txt 2> err.txt",
                 ">> status.txt echo converted %ERRORLEVEL%",
                 "trevok2tgr --check stage1.dat >> out.txt 2>> err.txt",
                 ">> status.txt echo checked %ERRORLEVEL%",
                 "trevok2tgr -x > wrong-out.txt 2> wrong-err.txt",
                 ">> status.txt echo wrong %ERRORLEVEL%",
                 "trevok2tgr --quiet broken.dat",
                 ">> status.txt echo shown %ERRORLEVEL%"})));
  TerminalRun run;
  Launch launch{{TREVOK_WINE, "cmd", "/c", "run.bat"}, WindowsProgram().environment, tree.work};
  ASSERT_TRUE(StartInTerminal(launch, run));
  const bool ended = WaitForExit(run, WindowsProgram().startMilliseconds);
  const std::string screen = RenderScreen(run.output).text;
  FinishRun(run);
  ASSERT_TRUE(ended) << "the batch did not end by itself; the console shows:\n" << screen;

  const std::string folder = WindowsPath(tree.program);
  EXPECT_EQ(ReadFileBytes<std::string>(tree.work + "/out.txt"),
            SavedLine("stage1.dat", "stage1", folder) +
                SavedLine("maps dir\\stage 2.dat", "stage 2", folder) + ConvertedSummary(2, 3) +
                "stage1.dat: OK, 3 by 2 tiles, 0 units\n");
  EXPECT_EQ(ReadFileBytes<std::string>(tree.work + "/err.txt"),
            FailedLine("nothere.dat", NoFileReason));
  EXPECT_EQ(ReadFileBytes<std::string>(tree.work + "/wrong-out.txt"), "");
  EXPECT_EQ(ReadFileBytes<std::string>(tree.work + "/wrong-err.txt"),
            "trevok2tgr: unknown option '-x'; see trevok2tgr --help\n");
  EXPECT_EQ(Echoed(tree.work + "/status.txt"), "converted 1\nchecked 0\nwrong 2\nshown 1\n");
  EXPECT_NE(screen.find(FailedLine("broken.dat", CorruptedSourceLine).substr(0, 40)),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find(PressAnyKey), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Trevok-2-Tgr ***"), std::string::npos) << screen;
  EXPECT_EQ(FilesIn(tree.program),
            (std::set<std::string>{"trevok2tgr.com", "trevok2tgr.exe", "stage1.tgr", "stage1.enl",
                                   "stage 2.tgr", "stage 2.enl"}));
  ExpectConvertedFiles(tree, "stage1");
  ExpectConvertedFiles(tree, "stage 2");
}

// Given no FILE in cmd's console, the companion asks there, with the same
// prompt and editor, converts the path typed and gives the console back to
// the batch without a final wait.
TEST_F(WineCompanion, AsksInTheShellsConsoleAndDoesNotWait) {
  const RunTree tree;
  const std::string com = PrepareRun(tree, WindowsConsoleProgram());
  ASSERT_FALSE(com.empty());
  ASSERT_TRUE(WriteFileBytes(
      tree.work + "/ask.bat",
      BatchFile({"@echo off", "set PATH=" + WindowsPath(tree.program) + ";%PATH%", "trevok2tgr",
                 ">> status.txt echo asked %ERRORLEVEL%"})));
  TerminalRun run;
  Launch launch{{TREVOK_WINE, "cmd", "/c", "ask.bat"}, WindowsProgram().environment, tree.work};
  ASSERT_TRUE(StartUntilShown(launch, run, "\n>", WindowsProgram().startMilliseconds))
      << RenderScreen(run.output).text;
  ASSERT_TRUE(WaitForRawInput(run, WindowsProgram().stepMilliseconds));
  TypeKeys(run, "stage1.dat", WindowsProgram().keyPauseMilliseconds);
  TypeKeys(run, EnterKey, 0);
  const bool ended = WaitForExit(run, WindowsProgram().stepMilliseconds);
  const std::string screen = RenderScreen(run.output).text;
  FinishRun(run);
  ASSERT_TRUE(ended) << "it waited; the console shows:\n" << screen;
  EXPECT_EQ(screen, RenderScreen(OnTerminal(Prompt + "stage1.dat\n" +
                                            SavedOutcome("stage1", WindowsPath(tree.program))))
                        .text);
  EXPECT_EQ(Echoed(tree.work + "/status.txt"), "asked 1\n");
  ExpectConvertedFiles(tree, "stage1");
}

class WineCompanionAlone : public WineSuite,
                           public testing::WithParamInterface<Named<ConsoleCase>> {};

// Started alone, in a console that is its own, the companion asks as the exe
// does and keeps its console with the final wait.
TEST_P(WineCompanionAlone, AsksAndWaitsAsTheExeDoes) {
  RunConsoleCase(WindowsConsoleProgram(), GetParam());
}

std::vector<ConsoleCase> CompanionCases() {
  std::vector<ConsoleCase> chosen;
  for (const ConsoleCase& c : ConsoleCases()) {
    const std::string name = c.name;
    if (name == "Converts" || name == "MissingFile") chosen.push_back(c);
  }
  return chosen;
}

INSTANTIATE_TEST_SUITE_P(Runs, WineCompanionAlone, NamedValuesIn(CompanionCases()), CaseName());

// The sources beside those of every run that patterns tell apart: names that
// differ in case and length, one of another extension whose short name ends
// in .DAT, a folder that a pattern would match, and names with spaces and
// letters beyond ASCII.
bool PlacePatternSources(const RunTree& tree) {
  for (const char* name : {"stage2.dat", "Stage10.dat", "stage.data", "notes.txt",
                           "maps dir/\xC3\xA9tape 3.dat"}) {
    if (!WriteFileBytes(tree.work + "/" + name, ValidSource)) return false;
  }
  return fs::create_directory(tree.work + "/stage3.dat");
}

const std::string Checked = ": OK, 3 by 2 tiles, 0 units\n";

struct PatternCase {
  const char* name;
  std::vector<std::string> files;  // after --check
  std::string output;
  std::string errors;
  int status;
};

const PatternCase PatternCases[] = {
    // Ordinal order, case ignored: '.' before '0', "10" before "2"; a
    // folder is no file, and "stage.data" no match.
    {"AllOfAnExtension", {"*.dat"},
     "stage1.dat" + Checked + "Stage10.dat" + Checked + "stage2.dat" + Checked +
         CheckedSummary(3, 4),
     FailedLine("broken.dat", CorruptedSourceLine), 1},
    {"OneCharacter", {"stage?.dat"}, "stage1.dat" + Checked + "stage2.dat" + Checked +
                                         CheckedSummary(2, 2), "", 0},
    {"CaseIgnored", {"STAGE?.DAT"}, "stage1.dat" + Checked + "stage2.dat" + Checked +
                                        CheckedSummary(2, 2), "", 0},
    {"NoMatch", {"nomatch*.dat"}, "", FailedLine("nomatch*.dat", NoMatch()), 1},
    // Among others, in the order given.
    {"BetweenFiles", {"broken.dat", "stage?.dat", "nomatch?.dat", "stage1.dat"},
     "stage1.dat" + Checked + "stage2.dat" + Checked + "stage1.dat" + Checked +
         CheckedSummary(3, 5),
     FailedLine("broken.dat", CorruptedSourceLine) + FailedLine("nomatch?.dat", NoMatch()), 1},
    // The folder part as given; spaces and letters beyond ASCII.
    {"InAFolderWithASpace", {"maps dir\\*"},
     "maps dir\\stage 2.dat" + Checked + "maps dir\\\xC3\xA9tape 3.dat" + Checked +
         CheckedSummary(2, 2),
     "", 0},
    {"WithASpaceInThePattern", {"maps dir/* 2.dat"},
     "maps dir/stage 2.dat" + Checked, "", 0},
    {"BeyondAscii", {"maps dir\\?tape*"}, "maps dir\\\xC3\xA9tape 3.dat" + Checked, "", 0},
    // A pattern in a folder part is taken as it stands: no folder has that name.
    {"InTheFolderPartOnly", {"map? dir\\stage 2.dat"}, "",
     FailedLine("map? dir\\stage 2.dat", NoFileReason), 1},
    {"InBothParts", {"map? dir\\*.dat"}, "", FailedLine("map? dir\\*.dat", NoMatch()), 1},
};

class WinePatterns : public WineSuite, public testing::WithParamInterface<Named<PatternCase>> {};

// A FILE whose last part holds * or ? is the files it matches in its folder.
TEST_P(WinePatterns, AreTheFilesTheyMatch) {
  const PatternCase& c = GetParam();
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ASSERT_TRUE(PlacePatternSources(tree));
  std::vector<std::string> arguments = {"--check"};
  arguments.insert(arguments.end(), c.files.begin(), c.files.end());
  PipedRun run;
  ASSERT_NO_FATAL_FAILURE(RunWine(WineLaunch(tree, copy, arguments), run));
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.errors, c.errors);
  EXPECT_EQ(run.exitStatus, c.status);
}

INSTANTIATE_TEST_SUITE_P(Patterns, WinePatterns, NamedValuesIn(PatternCases), CaseName());

// The console companion expands them too, and a conversion takes each file
// matched.
TEST_F(WinePatterns, TheCompanionConvertsTheFilesMatched) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree, WindowsConsoleProgram());
  ASSERT_FALSE(copy.empty());
  ASSERT_TRUE(PlacePatternSources(tree));
  PipedRun run;
  ASSERT_NO_FATAL_FAILURE(RunWine(WineLaunch(tree, copy, {"stage?.dat"}), run));
  const std::string folder = WindowsPath(tree.program);
  EXPECT_EQ(run.output, SavedLine("stage1.dat", "stage1", folder) +
                            SavedLine("stage2.dat", "stage2", folder) + ConvertedSummary(2, 2));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd("trevok2tgr.com", {"stage1.tgr", "stage1.enl",
                                                                 "stage2.tgr", "stage2.enl"}));
}

// In the exe's own console, each file matched is shown as if typed; a
// pattern that matches none says so under the copy's failure.
TEST_F(WinePatterns, InTheConsoleEachFileIsShownAsTyped) {
  ProgramRun program(WindowsProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start({"nomatch*.dat", "stage?.dat"}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds(1));
  program.ExpectConsole(GivenFilesText(
      {{"nomatch*.dat", FailurePrefix + CopyFailureText("nomatch*.dat") + "\n" + NoMatchReason},
       {"stage1.dat", program.Saved("stage1")}}));
  program.ExpectProgramFiles({"stage1.tgr", "stage1.enl"});
}

class WineLists : public WineSuite {};

// A list in a file (UTF-8 after a byte-order mark, CR LF lines, a name
// beyond ASCII) and one from standard input give their files after the
// FILEs; a folder is no list, and nothing is taken.
TEST_F(WineLists, GiveTheirLinesAfterTheFiles) {
  const RunTree tree;
  const std::string com = PrepareRun(tree, WindowsConsoleProgram());
  ASSERT_FALSE(com.empty());
  ASSERT_TRUE(PlacePatternSources(tree));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/list.txt",
                             std::string("\xEF\xBB\xBFmaps dir\\\xC3\xA9tape 3.dat\r\n\r\n"
                                         "nothere.dat\r\n")));
  PipedRun run;
  ASSERT_NO_FATAL_FAILURE(RunWine(
      WineLaunch(tree, com, {"--check", "stage1.dat", "--files-from", "list.txt"}), run));
  EXPECT_EQ(run.output, "stage1.dat" + Checked + "maps dir\\\xC3\xA9tape 3.dat" + Checked +
                            CheckedSummary(2, 3));
  EXPECT_EQ(run.errors, FailedLine("nothere.dat", NoFileReason));
  EXPECT_EQ(run.exitStatus, 1);

  Launch fromInput = WineLaunch(tree, com, {"--files-from=-"});
  PipedRun converted;
  ASSERT_TRUE(RunWithErrorsApart(fromInput, "stage1.dat\nstage2.dat\n",
                                 WindowsProgram().startMilliseconds, converted));
  const std::string folder = WindowsPath(tree.program);
  EXPECT_EQ(converted.output, SavedLine("stage1.dat", "stage1", folder) +
                                  SavedLine("stage2.dat", "stage2", folder) +
                                  ConvertedSummary(2, 2));
  EXPECT_EQ(converted.exitStatus, 0);

  PipedRun refused;
  ASSERT_NO_FATAL_FAILURE(
      RunWine(WineLaunch(tree, com, {"stage1.dat", "--files-from", "maps dir"}), refused));
  EXPECT_EQ(refused.errors, "trevok2tgr: the list 'maps dir' cannot be read\n");
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd("trevok2tgr.com", {"stage1.tgr", "stage1.enl",
                                                                 "stage2.tgr", "stage2.enl"}));
}

// The longest name a conversion makes in its output folder: its working
// copy's or its new outputs'.
constexpr std::size_t LongestNameMade = sizeof TemporaryCopyName - 1 > NewOutputNameSize - 1
                                            ? sizeof TemporaryCopyName - 1
                                            : NewOutputNameSize - 1;
// MAX_PATH: Windows takes a path of 260 units with its terminator.
constexpr std::size_t WindowsPathUnits = 260;

// A folder under base whose Windows path, on Wine's drive Z:, is units
// long: ASCII, so a unit a byte.
std::string FolderOfUnits(const std::string& base, std::size_t units) {
  std::string folder = base;
  while (WindowsPath(folder).size() < units) {
    const std::size_t left = units - WindowsPath(folder).size() - 1;
    folder += "/" + std::string(left > 200 ? 200 : left, 'f');
  }
  return folder;
}

class WineOutputFolderLength : public WineSuite {};

// A folder that leaves room for the separator and the longest name made in
// it converts; one a unit longer, and one of MAX_PATH or more, are refused on
// the command line, with 2, and nothing is converted.
TEST_F(WineOutputFolderLength, OneTooLongForItsFilesIsRefused) {
  const std::size_t longest = WindowsPathUnits - 1 - 1 - LongestNameMade;
  for (const std::size_t units : {longest, longest + 1, WindowsPathUnits + 10}) {
    SCOPED_TRACE(units);
    const RunTree tree;
    const std::string copy = PrepareRun(tree);
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(WriteFileBytes(tree.work + "/a.dat", ValidSource));
    const std::string folder = FolderOfUnits(tree.work + "/deep", units);
    ASSERT_EQ(WindowsPath(folder).size(), units);
    fs::create_directories(folder);
    const std::string given = folder.substr(tree.work.size() + 1);
    PipedRun run;
    ASSERT_NO_FATAL_FAILURE(RunWine(WineLaunch(tree, copy, {"-o", given, "a.dat"}), run));
    if (units == longest) {
      EXPECT_EQ(run.output, SavedLine("a.dat", "a", WindowsPath(folder)));
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"a.tgr", "a.enl"}));
    } else {
      EXPECT_EQ(run.output,
                "trevok2tgr: the output folder '" + given +
                    "' is too long for the files saved there\n");
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_TRUE(FilesIn(folder).empty());
    }
    EXPECT_EQ(FilesIn(tree.program), ProgramAnd("trevok2tgr.exe", {}));
  }
}

}  // namespace

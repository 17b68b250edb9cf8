// trevok2tgr.exe, built by the windows build, under Wine in a terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <tuple>
#include <filesystem>
#include <string>
#include <vector>

#include "console/text_cells.h"
#include "console_probe_driver.h"
#include "console_session.h"
#include "screen_model.h"
#include "source_maker/sectioned_source.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/path_names.h"
#include "wine_program.h"
#include "wine_server.h"
#include "trevok_version.h"

namespace {

class WineConsole : public WineSuite, public testing::WithParamInterface<Named<ConsoleCase>> {};

TEST_P(WineConsole, ShowsTextAndLeavesFiles) {
  RunConsoleCase(WindowsProgram(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Runs, WineConsole, NamedValuesIn(ConsoleCases()), CaseName());

// Where each UTF-16 unit of a text is a character of one cell, Wine's console
// places it as a terminal does.
bool OneCellEachUnit(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    uint32_t codePoint = 0;
    at += NextPathCharacter(text.data() + at, text.size() - at, codePoint);
    if (codePoint >= 0x10000 || EchoCells(codePoint) != 1) return false;
  }
  return true;
}

// The help as the native build prints it: one text for both builds, but
// that Windows takes its own "/?" too and says so in the help option's line,
// in the room the native line leaves; and that the program expands patterns
// there, which it says before the options.
std::string WindowsHelp() {
  static const std::string help = [] {
    Launch launch;
    launch.arguments = {TREVOK_NATIVE_EXE, "--help"};
    PipedRun run;
    if (!RunWithPipes(launch, "", 10000, run) || run.exitStatus != 0) return std::string();
    std::string text = run.output;
    const std::string nativeLine = "  -h, --help    ";
    const std::size_t at = text.find(nativeLine);
    const std::size_t options = text.find("\n\n  -o, ");
    if (at == std::string::npos || options == std::string::npos) return std::string();
    text.replace(at, nativeLine.size(), "  -h, --help, /?");
    return text.insert(options + 1,
                       "In the last part of a FILE, * and ? match the names of files in its "
                       "folder.\n");
  }();
  return help;
}

std::string VersionAnswer() {
  return "Trevok-2-Tgr " TREVOK_VERSION
         "\nCopyright (c) 2026 the Trevok-2-Tgr authors\nLicense: MIT\n";
}

std::string UnknownOptionAnswer() {
  return "trevok2tgr: unknown option '-x'; see trevok2tgr --help\n";
}

std::string CheckNeedsFileAnswer() {
  return "trevok2tgr: --check needs at least one FILE; see trevok2tgr --help\n";
}

std::string NoOutputFolderAnswer() {
  return "trevok2tgr: the output folder 'nothere' does not exist or is not a folder\n";
}

std::string FileAsOutputFolderAnswer() {
  return "trevok2tgr: the output folder 'stage1.dat' does not exist or is not a folder\n";
}

// A check of a file that passes, one that is not there and one whose
// content is at fault: the passes and the summary on standard output, the
// failures on standard error; in the program's own console, all in turn.
const std::vector<std::string> CheckArguments = {"--check", "stage1.dat", "nothere.dat",
                                                 "broken.dat"};

std::string CheckOutput() {
  return "stage1.dat: OK, 3 by 2 tiles, 0 units\n" + CheckedSummary(1, 3);
}

std::string CheckErrors() {
  return FailedLine("nothere.dat", NoFileReason) + FailedLine("broken.dat", CorruptedSourceLine);
}

std::string CheckAnswer() {
  return "stage1.dat: OK, 3 by 2 tiles, 0 units\n" + CheckErrors() + CheckedSummary(1, 3);
}

// A command line that asks for no conversion, and the answer that the
// program shows for it in its own console, having no standard streams.
struct AnswerCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string (*answer)();
  int status;
  // Where the standard streams take it: on standard output, and on standard
  // error; null: all of the answer on standard output.
  std::string (*output)() = nullptr;
  std::string (*errors)() = nullptr;
};

const AnswerCase AnswerCases[] = {
    {"Help", {"--help"}, WindowsHelp, 0},
    {"SystemHelp", {"/?"}, WindowsHelp, 0},
    {"ShortHelp", {"-h"}, WindowsHelp, 0},
    {"Version", {"--version"}, VersionAnswer, 0},
    {"UnknownOption", {"-x"}, UnknownOptionAnswer, 2},
    {"UnknownOptionBesideAFile", {"stage1.dat", "-x"}, UnknownOptionAnswer, 2},
    {"CheckWithoutAFile", {"--check", "/?"}, CheckNeedsFileAnswer, 2},
    {"OutputDirMissing", {"-o", "nothere", "stage1.dat"}, NoOutputFolderAnswer, 2},
    {"OutputDirIsAFile", {"--output-dir=stage1.dat"}, FileAsOutputFolderAnswer, 2},
    {"Check", CheckArguments, CheckAnswer, 1, CheckOutput, CheckErrors},
};

// A run that no prompt shows for, ended however the test ends.
struct AnsweredRun {
  RunTree tree;
  TerminalRun terminal;
  ~AnsweredRun() { FinishRun(terminal); }
};

class WineAnswers : public WineSuite, public testing::WithParamInterface<Named<AnswerCase>> {};

// The answer shows in the console, followed by the final wait; a key ends
// the run with the answer's status, and nothing is made.
TEST_P(WineAnswers, ShowInTheConsoleUntilAKey) {
  const AnswerCase& c = GetParam();
  const std::string answer = c.answer();
  ASSERT_FALSE(answer.empty()) << "no answer to expect: " << TREVOK_NATIVE_EXE
                               << " --help failed or has no help option's line";
  const ProgramKind kind = WindowsProgram();
  AnsweredRun run;
  ASSERT_TRUE(PlaceSources(run.tree));
  const std::string copy = run.tree.program + "/" + kind.executableName;
  ASSERT_TRUE(CopyExecutable(kind.executable, copy));
  Launch launch;
  launch.arguments = {TREVOK_WINE, copy};
  launch.arguments.insert(launch.arguments.end(), c.arguments.begin(), c.arguments.end());
  launch.environment = kind.environment;
  launch.workingDirectory = run.tree.work;
  TerminalRun& terminal = run.terminal;
  ASSERT_TRUE(StartUntilShown(launch, terminal, PressAnyKey, kind.startMilliseconds))
      << RenderScreen(terminal.output).text << "\nexit status " << terminal.exitStatus;
  ASSERT_TRUE(WaitForRawInput(terminal, kind.stepMilliseconds));
  ReadFor(terminal, FinalKeyPauseMilliseconds);
  ASSERT_FALSE(HasExited(terminal)) << "ended before a key was pressed";
  // Row for row, and whole on a console of 24 rows: no line of an answer is
  // wider than the console, but a check's line of a long path or reason,
  // which wraps there.
  const Screen screen = RenderScreen(terminal.output);
  const std::string shown = answer + "\n\n" + PressAnyKey;
  EXPECT_EQ(screen.text, c.output != nullptr ? RenderScreen(OnTerminal(shown)).text : shown);
  EXPECT_EQ(screen.title, Title);
  TypeKeys(terminal, "x", 0);
  ASSERT_TRUE(WaitForExit(terminal, kind.stepMilliseconds)) << "a key did not end the run";
  EXPECT_EQ(terminal.exitStatus, c.status);
  ExpectProgramFiles(run.tree, kind.executableName, {});
}

INSTANTIATE_TEST_SUITE_P(CommandLines, WineAnswers, NamedValuesIn(AnswerCases), CaseName());

// Where the program's standard output goes: a pipe, a file, or the null
// device, as a script's redirection gives it.
enum class Redirection { Pipe, File, NullDevice };

const char* RedirectionName(Redirection redirection) {
  switch (redirection) {
    case Redirection::Pipe:
      return "Pipe";
    case Redirection::File:
      return "File";
    case Redirection::NullDevice:
      return "NullDevice";
  }
  return "";
}

using RedirectedCase = std::tuple<Named<AnswerCase>, Redirection>;

class WineRedirectedAnswers : public WineSuite,
                              public testing::WithParamInterface<RedirectedCase> {};

// Every answer goes to a standard output that is a pipe, a file or the null
// device, as UTF-8, with no console and no wait; nothing is made.
TEST_P(WineRedirectedAnswers, GoToStandardOutput) {
  const AnswerCase& c = std::get<0>(GetParam());
  const Redirection redirection = std::get<1>(GetParam());
  const std::string answer = c.answer();
  ASSERT_FALSE(answer.empty());
  const ProgramKind kind = WindowsProgram();
  const RunTree tree;
  ASSERT_TRUE(PlaceSources(tree));
  const std::string copy = tree.program + "/" + kind.executableName;
  ASSERT_TRUE(CopyExecutable(kind.executable, copy));
  const std::string outputFile = tree.root.text() + "/answer.txt";
  Launch launch;
  if (redirection == Redirection::File) {
    launch.arguments = {"/bin/sh", "-c", "exec \"$@\" >\"$0\"", outputFile};
  } else if (redirection == Redirection::NullDevice) {
    launch.arguments = {"/bin/sh", "-c", "exec \"$@\" >/dev/null", "sh"};
  }
  launch.arguments.insert(launch.arguments.end(), {TREVOK_WINE, copy});
  launch.arguments.insert(launch.arguments.end(), c.arguments.begin(), c.arguments.end());
  launch.environment = kind.environment;
  launch.workingDirectory = tree.work;
  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(launch, "", kind.startMilliseconds, run))
      << "waited; wrote:\n" << run.output << run.errors;
  if (redirection != Redirection::NullDevice) {
    EXPECT_EQ(redirection == Redirection::File ? ReadFileBytes<std::string>(outputFile)
                                               : run.output,
              c.output != nullptr ? c.output() : answer);
  }
  EXPECT_EQ(run.errors, c.errors != nullptr ? c.errors() : "");
  EXPECT_EQ(run.exitStatus, c.status);
  ExpectProgramFiles(tree, kind.executableName, {});
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, WineRedirectedAnswers,
    testing::Combine(NamedValuesIn(AnswerCases),
                     testing::Values(Redirection::Pipe, Redirection::File, Redirection::NullDevice)),
    [](const testing::TestParamInfo<RedirectedCase>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             RedirectionName(std::get<1>(info.param));
    });

class WineUnwrittenAnswers : public WineSuite,
                             public testing::WithParamInterface<std::vector<std::string>> {};

// An answer to a pipe that no one reads cannot be written: the run ends with
// 1 and says so on standard error, with no console and no wait.
TEST_P(WineUnwrittenAnswers, EndTheRunWithOne) {
  const ProgramKind kind = WindowsProgram();
  const RunTree tree;
  ASSERT_TRUE(PlaceSources(tree));
  const std::string copy = tree.program + "/" + kind.executableName;
  ASSERT_TRUE(CopyExecutable(kind.executable, copy));
  Launch launch;
  launch.arguments = {TREVOK_WINE, copy};
  launch.arguments.insert(launch.arguments.end(), GetParam().begin(), GetParam().end());
  launch.environment = kind.environment;
  launch.workingDirectory = tree.work;
  PipedRun run;
  ASSERT_TRUE(RunWithOutputUnread(launch, kind.startMilliseconds, run)) << "waited";
  EXPECT_EQ(run.errors, "trevok2tgr: the answer could not be written\n");
  EXPECT_EQ(run.exitStatus, 1);
  ExpectProgramFiles(tree, kind.executableName, {});
}

INSTANTIATE_TEST_SUITE_P(CommandLines, WineUnwrittenAnswers,
                         testing::Values(std::vector<std::string>{"--version"},
                                         std::vector<std::string>{"--check", "stage1.dat"},
                                         std::vector<std::string>{"-x"}));

// A folder to save into named with a space and a letter beyond ASCII.
const std::string OutputFolder = "out \xC3\xA9";

class WineOutputFolder : public WineSuite {};

// The files given and the path typed go into the folder given, which the
// line after each success names by its full path; nothing beside the program.
TEST_F(WineOutputFolder, TakesTheFilesGivenAndThePathTyped) {
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "given");
    ProgramRun program(WindowsProgram());
    const std::string folder = program.Tree().work + "/" + OutputFolder;
    ASSERT_TRUE(fs::create_directory(fs::u8path(folder)));
    const std::string shownFolder = WindowsPath(folder);
    if (typed) {
      ASSERT_NO_FATAL_FAILURE(program.Start({"--output-dir=" + OutputFolder}));
      program.Type("stage1.dat" + EnterKey);
      ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
      program.ExpectConsole(ConsoleText("stage1.dat", SavedOutcome("stage1", shownFolder)));
    } else {
      ASSERT_NO_FATAL_FAILURE(program.Start({"-o", OutputFolder, "stage1.dat", "maps dir/stage 2.dat"}));
      ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds(0));
      program.ExpectConsole(GivenFilesText({{"stage1.dat", SavedOutcome("stage1", shownFolder)},
                                            {"maps dir/stage 2.dat",
                                             SavedOutcome("stage 2", shownFolder)}}));
    }
    program.ExpectProgramFiles({});
    std::set<std::string> outputs = {"stage1.tgr", "stage1.enl"};
    if (!typed) outputs.insert({"stage 2.tgr", "stage 2.enl"});
    EXPECT_EQ(FilesIn(folder), outputs);
    EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
    EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.enl"), ExpectedEnl);
  }
}

// An output folder given by its \\?\ form with a separator after it is the
// same folder: the files go there, and the line names it as given.
TEST_F(WineOutputFolder, InItsLongFormWithATrailingSeparatorTakesTheFiles) {
  ProgramRun program(WindowsProgram());
  const std::string folder = program.Tree().work + "/out";
  ASSERT_TRUE(fs::create_directory(folder));
  const std::string given = "\\\\?\\" + WindowsPath(folder) + "\\";
  ASSERT_NO_FATAL_FAILURE(program.Start({"-o", given, "stage1.dat"}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds(0));
  program.ExpectConsole(GivenFilesText({{"stage1.dat", SavedOutcome("stage1", given)}}));
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
  program.ExpectProgramFiles({});
}

// A disk of its own at folder, of so many bytes, which the program sees
// under drive Z:; made read-only where asked, once what it must hold is
// there, when root's rights cannot write it either. Mounted for all, since
// the Wine server must see it too; gone with it.
class OwnDisk {
 public:
  explicit OwnDisk(const std::string& folder, int bytes = 4 << 20)
      : folder_(folder), options_("size=" + std::to_string(bytes) + ",mode=0755") {
    fs::create_directories(folder);
    mounted_ = mount("trevok-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     options_.c_str()) == 0;
    why_ = mounted_ ? "" : std::strerror(errno);
  }
  ~OwnDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  OwnDisk(const OwnDisk&) = delete;
  OwnDisk& operator=(const OwnDisk&) = delete;

  // Empty when it is mounted; otherwise why not (a disk takes root).
  const std::string& why() const { return why_; }
  bool MakeReadOnly() {
    return mount("trevok-test", folder_.c_str(), "tmpfs",
                 MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, options_.c_str()) == 0;
  }

 private:
  std::string folder_;
  std::string options_;
  bool mounted_ = false;
  std::string why_;
};

class WineUnwritableFolder : public WineSuite {};

// Access denied at the make of the working copy with nothing at its name is
// the folder's refusal, said with the folder given.
TEST_F(WineUnwritableFolder, GivenIsTheOutputFoldersReason) {
  ProgramRun program(WindowsProgram());
  const std::string folder = program.Tree().work + "/out";
  OwnDisk disk(folder);
  ASSERT_EQ(disk.why(), "") << "cannot mount a disk";
  ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
  ASSERT_NO_FATAL_FAILURE(program.Start({"-o", "out", "stage1.dat"}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds(1));
  program.ExpectConsole(GivenFilesText(
      {{"stage1.dat", FailurePrefix + CopyFailureText("stage1.dat") +
                          "\nThe output folder cannot be written: " + WindowsPath(folder)}}));
  EXPECT_TRUE(FilesIn(folder).empty());
}

// The program kept in a folder it may not write, as in C:\Program Files,
// and no other folder given: its own folder's reason, and how to give another.
TEST_F(WineUnwritableFolder, ProgramsOwnIsTheProgramFoldersReason) {
  ProgramRun program(WindowsProgram());
  OwnDisk disk(program.Tree().program);
  ASSERT_EQ(disk.why(), "") << "cannot mount a disk";
  ASSERT_NO_FATAL_FAILURE(program.Start());
  ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
  program.Type("stage1.dat" + EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(ConsoleText(
      "stage1.dat", FailurePrefix + CopyFailureText("stage1.dat") +
                        "\nThe program's folder cannot be written: " +
                        WindowsPath(program.Tree().program) + "; give another with --output-dir"));
  program.ExpectProgramFiles({});
}

class WineFullDisk : public WineSuite {};

// A disk that takes the working copy but fills in the TGR file's save: the
// save says so, from Windows' own error, and leaves nothing on the disk.
TEST_F(WineFullDisk, SaveSaysTheDiskIsFull) {
  ProgramRun program(WindowsProgram());
  const std::string folder = program.Tree().work + "/out";
  // A 53 KB package, a 33 KB TGR file, on a disk of 64 KiB.
  const Bytes source =
      Sectioned(EmptyHeader(), MapSection(128, 256), UnitSection(TranslatableUnits(2000, 0))).bytes;
  ASSERT_TRUE(WriteFileBytes(program.Tree().work + "/big.dat", source));
  OwnDisk disk(folder, 64 * 1024);
  ASSERT_EQ(disk.why(), "") << "cannot mount a disk";
  ASSERT_NO_FATAL_FAILURE(program.Start({"-o", "out", "big.dat"}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds(1));
  program.ExpectConsole(GivenFilesText(
      {{"big.dat", FailurePrefix + TgrSaveFailureText + "\n" + DiskFullReason}}));
  EXPECT_TRUE(FilesIn(folder).empty());
}

class WineGivenDevices : public WineSuite {};

// A device that Windows names in every folder is no file to convert, by its
// short name or its full one; each says so, and the run ends with 1.
TEST_F(WineGivenDevices, AreNoRegularFiles) {
  const std::string devices[] = {"NUL", "\\\\.\\NUL"};
  ProgramRun program(WindowsProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start({devices[0], devices[1]}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  std::vector<GivenFile> files;
  for (const std::string& device : devices) {
    files.push_back(
        {device, FailurePrefix + CopyFailureText(device) + "\n" + NotRegularFileReason});
  }
  program.ExpectConsole(GivenFilesText(files));
  program.ExpectProgramFiles({});
}

struct SameNamesCase {
  const char* name;
  std::string earlier;  // the earlier file, converted
  std::string later;    // the later file of its name, refused
  std::string saved;    // the earlier's outputs' base name
};

class WineRunOfSameNames : public WineSuite,
                           public testing::WithParamInterface<Named<SameNamesCase>> {};

// Two maps of one name in one run, as Windows compares names (without
// regard to case): the earlier's outputs stay byte for byte, the later is
// refused with the TGR save's text and nothing of it is written, the next
// converts, and the status tells that one did not.
TEST_P(WineRunOfSameNames, LaterFileIsRefusedAndTheEarlierOutputsStay) {
  const SameNamesCase& c = GetParam();
  ProgramRun program(WindowsProgram());
  const RunTree& tree = program.Tree();
  for (const char* folder : {"a", "b", "c"}) fs::create_directory(tree.work + "/" + folder);
  ASSERT_TRUE(WriteFileBytes(tree.work + "/" + c.earlier, ValidSource));
  const Bytes other =
      Sectioned(EmptyHeader(), MapSection(2, 2), UnitSection(TranslatableUnits(2, 3))).bytes;
  ASSERT_TRUE(WriteFileBytes(tree.work + "/" + c.later, other));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/c/other.dat", ValidSource));

  ASSERT_NO_FATAL_FAILURE(program.Start({c.earlier, c.later, "c/other.dat"}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds(1));

  program.ExpectConsole(GivenFilesText(
      {{c.earlier, program.Saved(c.saved)},
       {c.later, FailurePrefix + TgrSaveFailureText + "\nAnother file of this run, " + c.earlier +
                     ", is saved as " + c.saved + ".tgr and " + c.saved + ".enl."},
       {"c/other.dat", program.Saved("other")}}));
  program.ExpectProgramFiles({c.saved + ".tgr", c.saved + ".enl", "other.tgr", "other.enl"});
  program.ExpectConvertedFiles(c.saved);
  program.ExpectConvertedFiles("other");
}

INSTANTIATE_TEST_SUITE_P(
    Names, WineRunOfSameNames,
    testing::Values(SameNamesCase{"SameCase", "a/stage1.dat", "b/stage1.dat", "stage1"},
                    SameNamesCase{"AnotherCase", "a/Stage1.dat", "b/stage1.DAT", "Stage1"}),
    CaseName());

std::string ShortPath(const std::string& windowsPath);

// The last element of a Windows path.
std::string LastElement(const std::string& windowsPath) {
  return windowsPath.substr(windowsPath.find_last_of('\\') + 1);
}

// The files of one run as the same-name rule sees them on Windows, where a
// file also has a short (8.3) name: each case's maps, made in the working
// folder, and what each given path's conversion says.
class WineShortNames : public WineSuite {};

// Wine's short name of longmapname.tgr, the TGR output of a map given
// before it, is another map's name: that map's TGR output would take the
// earlier one's place beside its ENL file, so it is refused with the
// same-name line, and the earlier outputs stay whole.
TEST_F(WineShortNames, LeadingToAnEarlierOutputAreRefused) {
  ProgramRun program(WindowsProgram());
  const RunTree& tree = program.Tree();
  for (const char* folder : {"a", "b", "probe"}) fs::create_directory(tree.work + "/" + folder);
  ASSERT_TRUE(WriteFileBytes(tree.work + "/probe/longmapname.tgr", ValidSource));
  const std::string shortName = LastElement(ShortPath(WindowsPath(tree.work + "/probe/longmapname.tgr")));
  ASSERT_NE(shortName, "") << "no short name";
  ASSERT_NE(shortName, "longmapname.tgr") << "no short name";
  const std::string stem = shortName.substr(0, shortName.rfind('.'));
  fs::remove_all(tree.work + "/probe");
  ASSERT_TRUE(WriteFileBytes(tree.work + "/a/longmapname.dat", ValidSource));
  const Bytes other =
      Sectioned(EmptyHeader(), MapSection(2, 2), UnitSection(TranslatableUnits(2, 3))).bytes;
  const std::string later = "b/" + stem + ".dat";
  ASSERT_TRUE(WriteFileBytes(tree.work + "/" + later, other));

  ASSERT_NO_FATAL_FAILURE(program.Start({"a/longmapname.dat", later}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds(1));

  program.ExpectConsole(GivenFilesText(
      {{"a/longmapname.dat", program.Saved("longmapname")},
       {later, FailurePrefix + TgrSaveFailureText +
                   "\nAnother file of this run, a/longmapname.dat, is saved as longmapname.tgr and "
                   "longmapname.enl."}}));
  program.ExpectProgramFiles({"longmapname.tgr", "longmapname.enl"});
  program.ExpectConvertedFiles("longmapname");
}

// A map given by its short name is named by its long one; given again by
// any other name, its short one or a hard link's, it is refused, and its
// outputs stay whole.
TEST_F(WineShortNames, OfTheSameMapAreItsLongName) {
  ProgramRun program(WindowsProgram());
  const RunTree& tree = program.Tree();
  fs::create_directory(tree.work + "/a");
  ASSERT_TRUE(WriteFileBytes(tree.work + "/a/longmapname.dat", ValidSource));
  fs::create_hard_link(tree.work + "/a/longmapname.dat", tree.work + "/a/linked.dat");
  const std::string shortName = LastElement(ShortPath(WindowsPath(tree.work + "/a/longmapname.dat")));
  ASSERT_NE(shortName, "") << "no short name";
  ASSERT_NE(shortName, "longmapname.dat") << "no short name";
  const std::string byShortName = "a/" + shortName;
  const std::string sameName =
      "\nAnother file of this run, " + byShortName +
      ", is saved as longmapname.tgr and longmapname.enl.";

  ASSERT_NO_FATAL_FAILURE(program.Start({byShortName, "a/longmapname.dat", "a/linked.dat"}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds(1));

  program.ExpectConsole(GivenFilesText(
      {{byShortName, program.Saved("longmapname")},
       {"a/longmapname.dat", FailurePrefix + TgrSaveFailureText + sameName},
       {"a/linked.dat", FailurePrefix + TgrSaveFailureText + sameName}}));
  program.ExpectProgramFiles({"longmapname.tgr", "longmapname.enl"});
  program.ExpectConvertedFiles("longmapname");
}

class WineGivenContentFailure : public WineSuite {};

// A file given whose content is at fault: its failure's text, then the line
// that says where and why.
TEST_F(WineGivenContentFailure, ShowsWhereAndWhy) {
  ProgramRun program(WindowsProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start({"broken.dat"}));
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(GivenFilesText(
      {{"broken.dat", FailurePrefix + HeaderFailureText + "\n" + CorruptedSourceLine}}));
  program.ExpectProgramFiles({});
}

class WineTerminalNames : public WineSuite, public testing::WithParamInterface<PathName> {};

// Given in the terminal that Wine's console reads, in one write: Wine makes
// each character key events of its UTF-16 units. (Typed a character at a
// time, Wine now and then reads a character's two bytes apart and makes two
// U+FFFD of them.) The file named is converted, never the decoy less its
// letters beyond ASCII. Wine draws a character in a cell for each UTF-16
// unit, so the screen is compared only where that is what a terminal draws
// too.
TEST_P(WineTerminalNames, ConvertTheFileNamed) {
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
  const std::string base = BaseNameOf(name.fileName);
  if (OneCellEachUnit(typed)) {
    program.ExpectConsole(ConsoleText(EchoText(typed), program.Saved(EchoText(base))));
  }
  program.ExpectProgramFiles({base + ".enl", base + ".tgr"});
  program.ExpectConvertedFiles(base);
}

INSTANTIATE_TEST_SUITE_P(Names, WineTerminalNames, testing::ValuesIn(WindowsPathNames()),
                         [](const testing::TestParamInfo<PathName>& info) {
                           return std::string(info.param.name);
                         });

// The program directory's folder reached through a drive letter of the
// prefix's own, as subst or a mapped network drive give one on Windows.
class MappedDrive {
 public:
  static constexpr const char* Letter = "Q:";
  explicit MappedDrive(const std::string& folder)
      : link_(std::string(TREVOK_WINE_PREFIX) + "/dosdevices/q:") {
    fs::remove(link_);
    fs::create_symlink(folder, link_);
  }
  ~MappedDrive() { fs::remove(link_); }
  MappedDrive(const MappedDrive&) = delete;
  MappedDrive& operator=(const MappedDrive&) = delete;

 private:
  std::string link_;
};

// The probe holding a file open without sharing, in a process of its own,
// until that process is killed.
class ProbeHold {
 public:
  ~ProbeHold() { Release(); }
  bool Hold(const std::string& windowsPath) {
    Launch launch;
    launch.arguments = {TREVOK_WINE, TREVOK_CONSOLE_PROBE_EXE, "hold", windowsPath};
    launch.environment = WindowsProgram().environment;
    return StartUntilShown(launch, run_, "held", 60000);
  }
  std::string Said() const { return run_.output; }
  void Release() { FinishRun(run_); }

 private:
  TerminalRun run_;
};

std::string Rendered(const std::string& text) {
  return RenderScreen(OnTerminal(text)).text;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The short (8.3) form of an existing folder, as the probe has Wine make it.
std::string ShortPath(const std::string& windowsPath) {
  Launch launch;
  launch.arguments = {TREVOK_WINE, TREVOK_CONSOLE_PROBE_EXE, "short", windowsPath};
  launch.environment = WindowsProgram().environment;
  PipedRun run;
  return RunWithPipes(launch, "", 60000, run) && run.exitStatus == 0 ? run.output : "";
}

struct SpellingCase {
  const char* name;
  // The program directory as the holder spells it, from the tree's root and
  // the directory as the program itself spells it.
  std::string (*spell)(const RunTree& tree, const std::string& programDirectory);
};

const SpellingCase Spellings[] = {
    {"AsTheProgramSpellsIt", [](const RunTree&, const std::string& d) { return d; }},
    {"InAnotherCase", [](const RunTree&, const std::string& d) { return Upper(d); }},
    {"ByItsShortName", [](const RunTree&, const std::string& d) { return ShortPath(d); }},
    {"ThroughAMappedDrive",
     [](const RunTree&, const std::string&) { return std::string(MappedDrive::Letter) + "\\program"; }},
};

class WineLockSpelling : public WineSuite, public testing::WithParamInterface<Named<SpellingCase>> {};

// The working copy, held by another process under any spelling of the
// program directory, is the directory's lock: the run says it waits and
// converts once the holder is gone, and the holder's copy goes with it.
TEST_P(WineLockSpelling, HeldWorkingCopyMakesTheRunWait) {
  ProgramRun program(WindowsProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const MappedDrive drive(program.Tree().root.text());
  const std::string spelled = GetParam().spell(program.Tree(), WindowsPath(program.Tree().program));
  ASSERT_FALSE(spelled.empty());
  if (std::string(GetParam().name) != "AsTheProgramSpellsIt") {
    EXPECT_NE(spelled, WindowsPath(program.Tree().program)) << "no other spelling";
  }
  ProbeHold holder;
  ASSERT_TRUE(holder.Hold(spelled + "\\temp.bin")) << holder.Said();
  TerminalRun& run = program.Terminal();
  program.Type("stage1.dat" + EnterKey);
  ASSERT_TRUE(ReadUntil(run, "to finish...", 30000)) << RenderScreen(run.output).text;
  ReadFor(run, 1000);
  EXPECT_EQ(RenderScreen(run.output).text, Rendered(Prompt + "stage1.dat" + WaitNoticeText));
  program.ExpectProgramFiles({"temp.bin"});  // the holder's

  holder.Release();
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(ConsoleText("stage1.dat" + WaitNoticeText, program.Saved("stage1")));
  program.ExpectProgramFiles({"stage1.enl", "stage1.tgr"});
  program.ExpectConvertedFiles("stage1");
}

INSTANTIATE_TEST_SUITE_P(Spellings, WineLockSpelling, NamedValuesIn(Spellings), CaseName());

class WineOutputFolderSpellings : public WineSuite {};

// An output folder given by one spelling is held by a conversion that
// reaches it by another (a mapped drive): the run into it waits, says so,
// and converts there once it is free.
TEST_F(WineOutputFolderSpellings, RunsIntoOneFolderTakeTurns) {
  ProgramRun program(WindowsProgram());
  const RunTree& tree = program.Tree();
  const std::string folder = tree.work + "/out";
  ASSERT_TRUE(fs::create_directory(folder));
  // Mapped once the run has started in the tree by its own path, which
  // Wine would otherwise name by the drive.
  ASSERT_NO_FATAL_FAILURE(program.Start({"-o", "out"}));
  const MappedDrive drive(tree.root.text());
  ProbeHold holder;
  ASSERT_TRUE(holder.Hold(std::string(MappedDrive::Letter) + "\\work\\out\\temp.bin"))
      << holder.Said();
  TerminalRun& run = program.Terminal();
  program.Type("stage1.dat" + EnterKey);
  ASSERT_TRUE(ReadUntil(run, "to finish...", 30000)) << RenderScreen(run.output).text;
  EXPECT_EQ(FilesIn(folder), std::set<std::string>{"temp.bin"});  // the holder's

  holder.Release();
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(
      ConsoleText("stage1.dat" + WaitNoticeText, SavedOutcome("stage1", WindowsPath(folder))));
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
  program.ExpectProgramFiles({});
}

}  // namespace

class WineHeldLock : public WineSuite {};

// Ctrl-C at the console ends a run that waits for the lock, at once, and
// leaves nothing in the program directory but the holder's copy.
TEST_F(WineHeldLock, CtrlCEndsTheWait) {
  ProgramRun program(WindowsProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  ProbeHold holder;
  ASSERT_TRUE(holder.Hold(WindowsPath(program.Tree().program) + "\\temp.bin")) << holder.Said();
  TerminalRun& run = program.Terminal();
  program.Type("stage1.dat" + EnterKey);
  ASSERT_TRUE(ReadUntil(run, "to finish...", 30000)) << RenderScreen(run.output).text;
  TypeKeys(run, "\x03", 0);
  ASSERT_TRUE(WaitForExit(run, 30000)) << "Ctrl-C did not end the wait";
  program.ExpectProgramFiles({"temp.bin"});
}

namespace {

// Two sources whose outputs differ in every tile and in their units.
SectionedSource RaceSource(int width, int height, int units) {
  return Sectioned(FullHeader(), MapSection(width, height), UnitSection(TranslatableUnits(units, 3)));
}

// The program started in a terminal of its own by the path given, from the
// tree's working directory, and at its prompt.
bool StartAt(const RunTree& tree, const std::string& windowsExecutable, TerminalRun& run) {
  Launch launch;
  launch.arguments = {TREVOK_WINE, windowsExecutable};
  launch.environment = WindowsProgram().environment;
  launch.workingDirectory = tree.work;
  return StartUntilShown(launch, run, "\n>", WindowsProgram().startMilliseconds) &&
         WaitForRawInput(run, WindowsProgram().stepMilliseconds);
}

}  // namespace

class WineTwoPaths : public WineSuite {};

// One program directory reached by two paths, its own and a mapped drive's:
// two runs started by each, converting two sources at once, take turns, and
// each output is its own source's, byte for byte.
TEST_F(WineTwoPaths, RunsByEachPathConvertTheirOwnSources) {
  const RunTree tree;
  ASSERT_TRUE(CopyExecutable(TREVOK_WINDOWS_EXE, tree.program + "/trevok2tgr.exe"));
  const MappedDrive drive(tree.root.text());
  const SectionedSource sources[2] = {RaceSource(128, 200, 900), RaceSource(-90, -100, 1500)};
  const char* names[2] = {"alpha", "beta"};
  Bytes tgr[2];
  Bytes enl[2];
  const std::string executables[2] = {WindowsPath(tree.program) + "\\trevok2tgr.exe",
                                      std::string(MappedDrive::Letter) + "\\program\\trevok2tgr.exe"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WriteFileBytes(tree.work + "/" + names[i] + ".dat", sources[i].bytes));
    tgr[i] = TgrOf(sources[i]);
  }
  constexpr int Rounds = 3;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const auto& entry : fs::directory_iterator(tree.program)) {
      if (entry.path().filename() != "trevok2tgr.exe") fs::remove(entry.path());
    }
    TerminalRun runs[2];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(StartAt(tree, executables[i], runs[i])) << executables[i];
    // Both paths typed at once, the two Enters back to back.
    for (int i = 0; i < 2; ++i) Paste(runs[i], names[i] + std::string(".dat"));
    for (int i = 0; i < 2; ++i) Paste(runs[i], EnterKey);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(ReadUntil(runs[i], PressAnyKey, WindowsProgram().stepMilliseconds))
          << RenderScreen(runs[i].output).text;
      const std::string shown = RenderScreen(runs[i].output).text;
      EXPECT_NE(shown.find(Success), std::string::npos) << shown;
    }
    EXPECT_EQ(FilesIn(tree.program), (std::set<std::string>{"alpha.enl", "alpha.tgr", "beta.enl",
                                                             "beta.tgr", "trevok2tgr.exe"}));
    for (int i = 0; i < 2; ++i) {
      // Compared whole: a mixed output would print thousands of bytes.
      EXPECT_TRUE(ReadFileBytes(tree.program + "/" + names[i] + ".tgr") == tgr[i])
          << names[i] << ".tgr is not its own source's";
      if (round == 0) enl[i] = ReadFileBytes(tree.program + "/" + names[i] + ".enl");
      EXPECT_EQ(enl[i].size(), 8u + 12u * (i == 0 ? 900u : 1500u));
      EXPECT_TRUE(ReadFileBytes(tree.program + "/" + names[i] + ".enl") == enl[i])
          << names[i] << ".enl is not its own source's";
    }
    for (int i = 0; i < 2; ++i) FinishRun(runs[i]);
  }
}

// An entry at the working copy's name that no run holds: a link to a
// user's file, which Win32 under Wine cannot tell from the file itself.
struct PlantedCopyCase {
  const char* name;
  void (*plant)(const std::string& userFile, const std::string& workingCopy);
};

const PlantedCopyCase PlantedCopies[] = {
    {"SymbolicLink", [](const std::string& userFile, const std::string& workingCopy) {
       fs::create_symlink(userFile, workingCopy);
     }},
    {"HardLink", [](const std::string& userFile, const std::string& workingCopy) {
       fs::create_hard_link(userFile, workingCopy);
     }},
};

class WinePlantedCopy : public WineSuite,
                        public testing::WithParamInterface<Named<PlantedCopyCase>> {};

// Never opened for writing, never deleted: the user's file keeps every byte,
// and the copy fails, saying what is in the way.
TEST_P(WinePlantedCopy, LeavesTheUsersFileAndFailsTheCopy) {
  ProgramRun program(WindowsProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string userFile = program.Tree().work + "/thesis.txt";
  const std::string thesis = "Chapter 1\r\nThe harbour at dawn.\r\n";
  ASSERT_TRUE(WriteFileBytes(userFile, Bytes(thesis.begin(), thesis.end())));
  GetParam().plant(userFile, program.Tree().program + "/temp.bin");
  program.Type("stage1.dat" + EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  char reason[FailureReasonSize];
  std::snprintf(reason, sizeof reason, NameTakenFormat, "temp.bin",
                WindowsPath(program.Tree().program).c_str());
  program.ExpectConsole(
      ConsoleText("stage1.dat", FailurePrefix + CopyFailureText("stage1.dat") + "\n" + reason));
  program.ExpectProgramFiles({"temp.bin"});
  EXPECT_EQ(ReadFileBytes(userFile), Bytes(thesis.begin(), thesis.end()));
}

INSTANTIATE_TEST_SUITE_P(Plants, WinePlantedCopy, NamedValuesIn(PlantedCopies), CaseName());

class WineKilledRun : public WineSuite {};

// A run killed while its working copy is in use leaves none behind: the
// copy goes when its handle closes, however the process ends. The run is
// stopped as soon as its copy shows, and killed only when the copy still
// stands; a run that finished first is started again.
TEST_F(WineKilledRun, LeavesNoWorkingCopy) {
  const SectionedSource source = FullCapacitySource();
  constexpr int Attempts = 10;
  int caught = 0;
  for (int attempt = 0; attempt < Attempts && caught == 0; ++attempt) {
    ProgramRun program(WindowsProgram());
    ASSERT_NO_FATAL_FAILURE(program.Start());
    ASSERT_TRUE(WriteFileBytes(program.Tree().work + "/full.dat", source.bytes));
    const fs::path copy = program.Tree().program + "/temp.bin";
    TerminalRun& run = program.Terminal();
    program.Type("full.dat");
    Paste(run, EnterKey);
    bool stopped = false;
    for (int look = 0; look < 20000000 && !stopped; ++look) {
      if (fs::exists(copy)) stopped = kill(run.pid, SIGSTOP) == 0;
      if (look % 1000 == 0 && HasExited(run)) break;
    }
    if (!stopped || !fs::exists(copy)) continue;
    ++caught;
    ASSERT_EQ(kill(run.pid, SIGKILL), 0);
    for (int waited = 0; fs::exists(copy) && waited < 30000; waited += 50) usleep(50 * 1000);
    EXPECT_FALSE(fs::exists(copy)) << "the killed run left its working copy";
  }
  EXPECT_EQ(caught, 1) << "no run was caught with its working copy in use in " << Attempts
                       << " attempts";
}

// The native trevok2tgr given files and options on its command line, as a
// script runs it: the files converted in turn, a line for each, the run's
// status their outcome; the answers to --help, --version and a wrong option;
// and the line of a failed copy that says why, for each way a copy fails.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console_session.h"
#include "native_program.h"
#include "other_users.h"
#include "script_run.h"
#include "source_maker/sectioned_source.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/program_command.h"
#include "tests/support/same_modes.h"
#include "trevok_version.h"

namespace {

// What the echo shows in place of each control character.
const std::string Replacement = "\xEF\xBF\xBD";
// A source whose name an option would take, beside the others of every run.
const std::string DashedSource = "-x.dat";
constexpr int PipedRunMilliseconds = 10000;

std::string UnknownOption(const std::string& shown) {
  return "trevok2tgr: unknown option '" + shown + "'; see trevok2tgr --help\n";
}

const std::string CheckNeedsFile =
    "trevok2tgr: --check needs at least one FILE; see trevok2tgr --help\n";
const std::string OutputDirNeedsFolder =
    "trevok2tgr: --output-dir needs a FOLDER; see trevok2tgr --help\n";

std::string NoOutputFolder(const std::string& shown) {
  return "trevok2tgr: the output folder '" + shown + "' does not exist or is not a folder\n";
}

const std::string FilesFromNeedsList =
    "trevok2tgr: --files-from needs a LIST; see trevok2tgr --help\n";

std::string ListNotRead(const std::string& shown) {
  return "trevok2tgr: the list '" + shown + "' cannot be read\n";
}

// A folder to save into whose name a shell and a byte count would both trip on.
const std::string OutputFolder = "out \xC3\xA9";

// The sources of every run, the dashed one among them, and the program's copy.
std::string PrepareRun(const RunTree& tree) {
  if (!PlaceSources(tree) || !WriteFileBytes(tree.work + "/" + DashedSource, ValidSource)) {
    return "";
  }
  const std::string copy = tree.program + "/trevok2tgr";
  return CopyExecutable(TREVOK_NATIVE_EXE, copy) ? copy : "";
}

std::set<std::string> ProgramAnd(std::vector<std::string> names) {
  names.push_back("trevok2tgr");
  return {names.begin(), names.end()};
}

// A file given and how it ends: converted into outputs of its base name, or
// failed, saying so.
struct Given {
  std::string path;
  std::string savedAs;  // empty: it fails
  std::string said;     // its failure's reason line, or its text where it has none
};

struct GivenCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<Given> files;  // the files among the arguments, in turn
  int status;
};

const GivenCase GivenCases[] = {
    {"TwoFiles",
     {"stage1.dat", "maps dir/stage 2.dat"},
     {{"stage1.dat", "stage1", ""}, {"maps dir/stage 2.dat", "stage 2", ""}},
     0},
    {"OneFile", {"stage1.dat"}, {{"stage1.dat", "stage1", ""}}, 0},
    {"MissingOneBetweenTwo",
     {"stage1.dat", "nothere.dat", "maps dir/stage 2.dat"},
     {{"stage1.dat", "stage1", ""},
      {"nothere.dat", "", "There is no file at that path."},
      {"maps dir/stage 2.dat", "stage 2", ""}},
     1},
    // A content failure's line says where and why.
    {"CorruptedOneLast",
     {"stage1.dat", "broken.dat"},
     {{"stage1.dat", "stage1", ""}, {"broken.dat", "", CorruptedSourceLine}},
     1},
    // "--" itself is no file, and nothing is shown for it.
    {"DashedFileAfterTheOptionsEnd",
     {"stage1.dat", "--", DashedSource},
     {{"stage1.dat", "stage1", ""}, {DashedSource, "-x", ""}},
     0},
    {"OptionsAfterTheOptionsEndAreFiles",
     {"--", "--help", "-y"},
     {{"--help", "", "There is no file at that path."},
      {"-y", "", "There is no file at that path."}},
     1},
    // Quiet: the failures alone.
    {"QuietWithOneBad",
     {"-q", "stage1.dat", "nothere.dat", "maps dir/stage 2.dat"},
     {{"stage1.dat", "stage1", ""},
      {"nothere.dat", "", "There is no file at that path."},
      {"maps dir/stage 2.dat", "stage 2", ""}},
     1},
    {"QuietAllGood", {"stage1.dat", "--quiet", "maps dir/stage 2.dat"},
     {{"stage1.dat", "stage1", ""}, {"maps dir/stage 2.dat", "stage 2", ""}}, 0},
};

bool IsQuiet(const GivenCase& c) {
  for (const std::string& word : c.arguments) {
    if (word == "-q" || word == "--quiet") return true;
  }
  return false;
}

// Where the program runs: with a terminal as its input and its streams in
// files; with all of it on the terminal; on pipes; on the null device. It
// is a script's run wherever it runs: nothing waits for a key.
enum class Place { Terminal, AllOnTerminal, Pipes, NullDevice };

const char* PlaceName(Place place) {
  switch (place) {
    case Place::Terminal:
      return "Terminal";
    case Place::AllOnTerminal:
      return "AllOnTerminal";
    case Place::Pipes:
      return "Pipes";
    case Place::NullDevice:
      return "NullDevice";
  }
  return "";
}

void PrintTo(Place place, std::ostream* out) {
  *out << PlaceName(place);
}

class NativeGivenFiles
    : public testing::TestWithParam<std::tuple<Named<GivenCase>, Place>> {};

// A line for each file, successes on standard output and failures on
// standard error, in the order given, and after more than one the summary;
// no banner, no echo, and the terminal left as it was.
TEST_P(NativeGivenFiles, AreConvertedInTurnAndTheStatusIsTheirs) {
  const GivenCase& c = std::get<0>(GetParam());
  const Place place = std::get<1>(GetParam());
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  const bool quiet = IsQuiet(c);
  std::string output;
  std::string errors;
  std::string both;
  std::vector<std::string> outputs;
  int converted = 0;
  for (const Given& file : c.files) {
    if (file.savedAs.empty()) {
      errors += FailedLine(file.path, file.said);
      both += FailedLine(file.path, file.said);
      continue;
    }
    ++converted;
    outputs.push_back(file.savedAs + ".tgr");
    outputs.push_back(file.savedAs + ".enl");
    if (quiet) continue;
    output += SavedLine(file.path, file.savedAs, tree.program);
    both += SavedLine(file.path, file.savedAs, tree.program);
  }
  if (c.files.size() > 1 && !quiet) {
    output += ConvertedSummary(converted, static_cast<int>(c.files.size()));
    both += ConvertedSummary(converted, static_cast<int>(c.files.size()));
  }

  const std::vector<std::string> command = ProgramCommand(copy, c.arguments);
  if (place == Place::Terminal || place == Place::AllOnTerminal) {
    const bool onTerminal = place == Place::AllOnTerminal;
    ScriptRun run;
    ASSERT_TRUE(RunScriptInTerminal(command, tree.work, tree.root.text(), onTerminal,
                                    PipedRunMilliseconds, run))
        << "did not end without a key; the terminal shows:\n"
        << testing::PrintToString(run.terminal.output);
    EXPECT_EQ(run.terminal.exitStatus, c.status);
    if (onTerminal) {
      EXPECT_EQ(run.terminal.output, OnTerminal(both));
    } else {
      EXPECT_EQ(run.output, output);
      EXPECT_EQ(run.errors, errors);
      EXPECT_EQ(run.terminal.output, "");
    }
    termios modes{};
    ASSERT_EQ(tcgetattr(run.terminal.master, &modes), 0);
    EXPECT_TRUE(SameModes(modes, run.terminal.initialModes)) << "the terminal's modes changed";
  } else {
    const Launch launch{command, {}, tree.work};
    PipedRun run;
    if (place == Place::Pipes) {
      ASSERT_TRUE(RunWithErrorsApart(launch, "", PipedRunMilliseconds, run))
          << "did not end; wrote:\n" << run.output;
      EXPECT_EQ(run.output, output);
      EXPECT_EQ(run.errors, errors);
    } else {
      ASSERT_TRUE(RunToEnd(launch, PipedRunMilliseconds, run)) << "did not end without a terminal";
    }
    EXPECT_EQ(run.exitStatus, c.status);
  }
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd(outputs));
  for (const Given& file : c.files) {
    if (!file.savedAs.empty()) ExpectConvertedFiles(tree, file.savedAs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NativeGivenFiles,
    testing::Combine(NamedValuesIn(GivenCases),
                     testing::Values(Place::Terminal, Place::AllOnTerminal, Place::Pipes,
                                     Place::NullDevice)),
    [](const testing::TestParamInfo<std::tuple<Named<GivenCase>, Place>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + PlaceName(std::get<1>(info.param));
    });

// A name's control characters are never written raw, in the line of its
// file or in its outputs' names there; the file is converted by its real
// name, the double quotes in it part of it, and not the file that the name
// less its quotes would name.
TEST(NativeGivenFileNames, ControlsAreShownReplacedAndTheQuotesArePartOfTheName) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  const std::string base = "tab\there\x1b[7m \"quoted\"";
  ASSERT_TRUE(WriteFileBytes(tree.work + "/" + base + ".dat", ValidSource));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/tab\there\x1b[7m quoted.dat", ValidSource));
  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(Launch{ProgramCommand(copy, {base + ".dat"}), {}, tree.work}, "",
                                 PipedRunMilliseconds, run));
  const std::string shownBase = "tab" + Replacement + "here" + Replacement + "[7m \"quoted\"";
  EXPECT_EQ(run.output, SavedLine(shownBase + ".dat", shownBase, tree.program));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({base + ".tgr", base + ".enl"}));
  ExpectConvertedFiles(tree, base);
}

// Runs the program on pipes with standard error apart, from a fresh tree.
struct AnsweredRun {
  RunTree tree;
  PipedRun run;
  bool ended = false;
};

void RunAnswered(const std::vector<std::string>& arguments, AnsweredRun& answered) {
  const std::string copy = PrepareRun(answered.tree);
  ASSERT_FALSE(copy.empty());
  answered.ended = RunWithErrorsApart(Launch{ProgramCommand(copy, arguments), {}, answered.tree.work},
                                      "", PipedRunMilliseconds, answered.run);
  ASSERT_TRUE(answered.ended) << "waited; wrote:\n" << answered.run.output << answered.run.errors;
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string output;  // on standard output, exactly; HelpAnswer: the help
  std::string errors;  // on standard error, exactly
  int status;
};

const std::string HelpAnswer = "(the help)";

// What --help alone writes, which the suite checks on its own.
std::string Help() {
  static const std::string help = [] {
    AnsweredRun answered;
    RunAnswered({"--help"}, answered);
    return answered.run.output;
  }();
  return help;
}

const std::string VersionText = "Trevok-2-Tgr " TREVOK_VERSION
                                "\nCopyright (c) 2026 the Trevok-2-Tgr authors\nLicense: MIT\n";

const AnswerCase AnswerCases[] = {
    {"Version", {"--version"}, VersionText, "", 0},
    {"VersionBesideAFile", {"stage1.dat", "--version"}, VersionText, "", 0},
    {"UnknownOption", {"-x"}, "", UnknownOption("-x"), 2},
    {"UnknownLongOption", {"--versions"}, "", UnknownOption("--versions"), 2},
    {"UnknownOptionBetweenFiles",
     {"stage1.dat", "-x", "maps dir/stage 2.dat"},
     "",
     UnknownOption("-x"),
     2},
    // A wrong command line is answered as wrong whatever else it asks.
    {"UnknownOptionAfterHelp", {"--help", "--version", "-x"}, "", UnknownOption("-x"), 2},
    {"UnknownOptionWithAControl", {"-\x1b[2J"}, "", UnknownOption("-" + Replacement + "[2J"), 2},
    // How the answers rank: a wrong command line first, then the first of
    // the help and the version, then the check.
    {"ShortHelp", {"-h"}, HelpAnswer, "", 0},
    {"HelpBeforeVersion", {"-h", "--version"}, HelpAnswer, "", 0},
    {"VersionBeforeHelp", {"--version", "--help"}, VersionText, "", 0},
    {"VersionBesideACheck", {"--check", "stage1.dat", "--version"}, VersionText, "", 0},
    {"HelpBesideACheckAndAFolder", {"--check", "stage1.dat", "-o", ".", "-h"}, HelpAnswer, "", 0},
    {"CheckWithoutAFile", {"--check"}, "", CheckNeedsFile, 2},
    {"CheckWithoutAFileBesideHelp", {"--help", "--check", "--version"}, "", CheckNeedsFile, 2},
    {"UnknownOptionBeforeCheckWithoutAFile", {"--check", "-x"}, "", UnknownOption("-x"), 2},
    {"OutputDirLast", {"stage1.dat", "--output-dir"}, "", OutputDirNeedsFolder, 2},
    {"ShortOutputDirLastBesideHelp", {"--help", "-o"}, "", OutputDirNeedsFolder, 2},
    {"OutputDirJoinedEmpty", {"--output-dir=", "stage1.dat"}, "", OutputDirNeedsFolder, 2},
    {"OutputDirEmpty", {"-o", "", "stage1.dat"}, "", OutputDirNeedsFolder, 2},
    {"OutputDirMissing", {"-o", "nothere", "stage1.dat"}, "", NoOutputFolder("nothere"), 2},
    {"OutputDirIsAFile", {"--output-dir=stage1.dat", "stage1.dat"}, "",
     NoOutputFolder("stage1.dat"), 2},
    {"OutputDirMissingBesideHelpAndACheck",
     {"--check", "stage1.dat", "--help", "--output-dir", "maps dir/nothere"},
     "",
     NoOutputFolder("maps dir/nothere"),
     2},
    {"OutputDirMissingBeforeAnUnknownOption", {"-o", "nothere", "-x"}, "",
     NoOutputFolder("nothere"), 2},
    {"OutputDirWithAControl", {"-o", "no\x1bhere"}, "", NoOutputFolder("no" + Replacement + "here"),
     2},
    // Its folder is the next word, whatever it is.
    {"OutputDirTakesTheNextWord", {"-o", "--help"}, "", NoOutputFolder("--help"), 2},
    // Or the rest of its own word.
    {"OutputDirAttachedMissing", {"-onothere", "stage1.dat"}, "", NoOutputFolder("nothere"), 2},
    {"OutputDirAttachedIsAFile", {"-ostage1.dat"}, "", NoOutputFolder("stage1.dat"), 2},
    // The lists, each opened before anything converts.
    {"FilesFromMissing", {"stage1.dat", "--files-from", "nothere.txt"}, "",
     ListNotRead("nothere.txt"), 2},
    {"FilesFromJoinedMissing", {"--files-from=nothere.txt", "--help"}, "",
     ListNotRead("nothere.txt"), 2},
    {"FilesFromAFolder", {"--files-from", "maps dir"}, "", ListNotRead("maps dir"), 2},
    {"FilesFromWithAControl", {"--files-from", "no\x1bhere"}, "",
     ListNotRead("no" + Replacement + "here"), 2},
    {"FilesFromLast", {"stage1.dat", "--files-from"}, "", FilesFromNeedsList, 2},
    {"FilesFromJoinedEmpty", {"--files-from=", "stage1.dat"}, "", FilesFromNeedsList, 2},
    {"FilesFromUnreadableBesideACheck", {"--check", "--files-from", "nothere.txt"}, "",
     ListNotRead("nothere.txt"), 2},
};

class NativeAnswers : public testing::TestWithParam<Named<AnswerCase>> {};

// An answer in place of a conversion: no banner, nothing made.
TEST_P(NativeAnswers, AreWrittenAndNothingIsConverted) {
  const AnswerCase& c = GetParam();
  const std::string output = c.output == HelpAnswer ? Help() : c.output;
  ASSERT_FALSE(output.empty() && c.errors.empty());
  AnsweredRun answered;
  ASSERT_NO_FATAL_FAILURE(RunAnswered(c.arguments, answered));
  EXPECT_EQ(answered.run.output, output);
  EXPECT_EQ(answered.run.errors, c.errors);
  EXPECT_EQ(answered.run.exitStatus, c.status);
  EXPECT_EQ(FilesIn(answered.tree.program), ProgramAnd({}));
  EXPECT_EQ(FilesIn(answered.tree.work),
            (std::set<std::string>{"stage1.dat", "broken.dat", "maps dir", DashedSource}));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, NativeAnswers, NamedValuesIn(AnswerCases), CaseName());

// The usage, wherever --help stands among files, on standard output alone;
// its words are the program's own, but it names every option.
TEST(NativeHelp, IsTheUsageWhereverItStandsAndConvertsNothing) {
  AnsweredRun alone;
  ASSERT_NO_FATAL_FAILURE(RunAnswered({"--help"}, alone));
  const std::string usage = alone.run.output;
  ASSERT_EQ(usage.rfind("Usage: trevok2tgr ", 0), 0u) << usage;
  for (const char* option :
       {"--help", " -h,", "--version", " -- ", "--check", " -o,", "--output-dir", "--files-from",
        " -q,", "--quiet", "README.txt"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option << " is not in:\n" << usage;
  }
  // Windows's own form is no option here, and patterns are the shell's.
  EXPECT_EQ(usage.find("/?"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("* and ?"), std::string::npos) << usage;
  EXPECT_EQ(usage.back(), '\n');
  // Each line fits a console of 80 columns without wrapping.
  for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"stage1.dat", "--help", "maps dir/stage 2.dat"},
        {"-h"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    AnsweredRun answered;
    ASSERT_NO_FATAL_FAILURE(RunAnswered(arguments, answered));
    EXPECT_EQ(answered.run.output, usage);
    EXPECT_EQ(answered.run.errors, "");
    EXPECT_EQ(answered.run.exitStatus, 0);
    EXPECT_EQ(FilesIn(answered.tree.program), ProgramAnd({}));
  }
}

std::map<std::string, std::string> ProgramDirectoryContent(const RunTree& tree);

struct UnwrittenCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* redirection;  // for the shell, to a stream that takes nothing
  std::string errors;
};

const std::string AnswerNotWritten = "trevok2tgr: the answer could not be written\n";

const UnwrittenCase UnwrittenCases[] = {
    {"Version", {"--version"}, ">/dev/full", AnswerNotWritten},
    {"Help", {"-h"}, ">/dev/full", AnswerNotWritten},
    {"Check", {"--check", "stage1.dat", "stage1.dat"}, ">/dev/full", AnswerNotWritten},
    // Where standard error takes nothing either, nothing can say so.
    {"WrongCommandLine", {"-x"}, "2>/dev/full", ""},
};

class NativeUnwrittenAnswers : public testing::TestWithParam<Named<UnwrittenCase>> {};

// An answer that cannot be written is no answer: the run ends with 1, and
// says why where it can.
TEST_P(NativeUnwrittenAnswers, EndTheRunWithOne) {
  const UnwrittenCase& c = GetParam();
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  std::vector<std::string> command = {"/bin/sh", "-c",
                                      std::string("exec \"$@\" ") + c.redirection, "sh"};
  for (const std::string& word : ProgramCommand(copy, c.arguments)) command.push_back(word);
  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(Launch{command, {}, tree.work}, "", PipedRunMilliseconds, run))
      << "waited; wrote:\n" << run.output << run.errors;
  EXPECT_EQ(run.errors, c.errors);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
}

INSTANTIATE_TEST_SUITE_P(Answers, NativeUnwrittenAnswers, NamedValuesIn(UnwrittenCases),
                         CaseName());

struct CheckCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string output;
  std::string errors;
  int status;
};

const std::string ValidChecked = ": OK, 3 by 2 tiles, 0 units\n";

const CheckCase CheckCases[] = {
    {"AllPass",
     {"--check", "stage1.dat", "maps dir/stage 2.dat"},
     "stage1.dat" + ValidChecked + "maps dir/stage 2.dat" + ValidChecked + CheckedSummary(2, 2),
     "",
     0},
    {"OnePasses", {"--check", "stage1.dat"}, "stage1.dat" + ValidChecked, "", 0},
    // The option stands anywhere; a failure's line says why where it can.
    {"TwoFailAndTheOptionStandsLast",
     {"stage1.dat", "nothere.dat", "broken.dat", "--check"},
     "stage1.dat" + ValidChecked + CheckedSummary(1, 3),
     FailedLine("nothere.dat", NoFileReason) + FailedLine("broken.dat", CorruptedSourceLine),
     1},
    {"OneFails", {"--check", "broken.dat"}, "", FailedLine("broken.dat", CorruptedSourceLine), 1},
    {"QuietWithOneBad",
     {"--check", "-q", "stage1.dat", "nothere.dat"},
     "",
     FailedLine("nothere.dat", NoFileReason),
     1},
    {"QuietAllPass", {"--quiet", "--check", "stage1.dat", "maps dir/stage 2.dat"}, "", "", 0},
    {"ADashedFileAfterTheOptionsEnd",
     {"--check", "--", DashedSource, "--check"},
     DashedSource + ValidChecked + CheckedSummary(1, 2),
     FailedLine("--check", NoFileReason),
     1},
    // The folder must be one, and is otherwise unused.
    {"WithAnOutputFolder", {"-o", "maps dir", "--check", "stage1.dat"}, "stage1.dat" + ValidChecked,
     "", 0},
};

class NativeChecks : public testing::TestWithParam<Named<CheckCase>> {};

// A line for each file, passes on standard output and failures on standard
// error, no banner, no wait; nothing is made anywhere.
TEST_P(NativeChecks, SayWhatEachFileHoldsAndWriteNothing) {
  const CheckCase& c = GetParam();
  AnsweredRun answered;
  ASSERT_NO_FATAL_FAILURE(RunAnswered(c.arguments, answered));
  EXPECT_EQ(answered.run.output, c.output);
  EXPECT_EQ(answered.run.errors, c.errors);
  EXPECT_EQ(answered.run.exitStatus, c.status);
  EXPECT_EQ(FilesIn(answered.tree.program), ProgramAnd({}));
  EXPECT_EQ(FilesIn(answered.tree.work),
            (std::set<std::string>{"stage1.dat", "broken.dat", "maps dir", DashedSource}));
  EXPECT_EQ(FilesIn(answered.tree.work + "/maps dir"), std::set<std::string>{"stage 2.dat"});
}

INSTANTIATE_TEST_SUITE_P(CommandLines, NativeChecks, NamedValuesIn(CheckCases), CaseName());

// The same lines with a terminal as standard input, which nothing reads:
// the check ends without a key.
TEST(NativeChecksInATerminal, EndWithoutAKey) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ScriptRun run;
  ASSERT_TRUE(RunScriptInTerminal(ProgramCommand(copy, {"--check", "stage1.dat", "broken.dat"}),
                                  tree.work, tree.root.text(), false, PipedRunMilliseconds, run))
      << "did not end without a key";
  EXPECT_EQ(run.output, "stage1.dat" + ValidChecked + CheckedSummary(1, 2));
  EXPECT_EQ(run.errors, FailedLine("broken.dat", CorruptedSourceLine));
  EXPECT_EQ(run.terminal.exitStatus, 1);
  EXPECT_EQ(run.terminal.output, "");
}

// The largest source a conversion takes, checked beside its earlier
// outputs, in the program's folder and in the one given: both stay as they
// were, byte for byte.
TEST(NativeCheckOfAFullSource, WritesNothing) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  const SectionedSource source = FullCapacitySource();
  ASSERT_TRUE(WriteFileBytes(tree.work + "/full.dat", source.bytes));
  const std::string folder = tree.work + "/" + OutputFolder;
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (const std::string& directory : {tree.program, folder}) {
    ASSERT_TRUE(WriteFileBytes(directory + "/full.tgr", std::string("earlier tgr")));
    ASSERT_TRUE(WriteFileBytes(directory + "/full.enl", std::string("earlier enl")));
  }
  const auto before = ProgramDirectoryContent(tree);
  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(
      Launch{ProgramCommand(copy, {"--check", "full.dat", "-o", OutputFolder}), {}, tree.work}, "",
      PipedRunMilliseconds, run))
      << run.output << run.errors;
  EXPECT_EQ(run.output, "full.dat: OK, 128 by 256 tiles, 4095 units\n");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(ProgramDirectoryContent(tree), before);
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"full.tgr", "full.enl"}));
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/full.tgr"), "earlier tgr");
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/full.enl"), "earlier enl");
}

// The ways to name the folder to save into, each before the files.
const std::vector<std::string> OutputFolderForms[] = {
    {"-o", OutputFolder},
    {"-o" + OutputFolder},
    {"--output-dir", OutputFolder},
    {"--output-dir=" + OutputFolder},
};

// Into the folder given, named by its full path in the line that says where
// the outputs went; nothing beside the program.
TEST(NativeOutputFolder, TakesTheFilesGivenInEachForm) {
  for (const std::vector<std::string>& form : OutputFolderForms) {
    SCOPED_TRACE(testing::PrintToString(form));
    const RunTree tree;
    const std::string copy = PrepareRun(tree);
    ASSERT_FALSE(copy.empty());
    const std::string folder = tree.work + "/" + OutputFolder;
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::vector<std::string> arguments = form;
    arguments.push_back("stage1.dat");
    arguments.push_back("maps dir/stage 2.dat");
    PipedRun run;
    ASSERT_TRUE(RunWithErrorsApart(Launch{ProgramCommand(copy, arguments), {}, tree.work}, "",
                                   PipedRunMilliseconds, run));
    EXPECT_EQ(run.output, SavedLine("stage1.dat", "stage1", folder) +
                              SavedLine("maps dir/stage 2.dat", "stage 2", folder) +
                              ConvertedSummary(2, 2));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
    EXPECT_EQ(FilesIn(folder),
              (std::set<std::string>{"stage1.tgr", "stage1.enl", "stage 2.tgr", "stage 2.enl"}));
    EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
    EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage 2.enl"), ExpectedEnl);
  }
}

// The prompt's path goes into the folder given too.
TEST(NativeOutputFolder, TakesThePathTyped) {
  ProgramRun program(NativeProgram());
  const RunTree& tree = program.Tree();
  const std::string folder = tree.work + "/" + OutputFolder;
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  ASSERT_NO_FATAL_FAILURE(program.Start({"--output-dir=" + OutputFolder}));
  program.Type("stage1.dat" + EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(ConsoleText("stage1.dat", SavedOutcome("stage1", folder)));
  program.ExpectProgramFiles({});
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.enl"), ExpectedEnl);
}

// A unix socket's entry, which no open takes.
bool PlaceSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socketFile = socket(AF_UNIX, SOCK_STREAM, 0);
  if (socketFile < 0) return false;
  const bool bound = bind(socketFile, reinterpret_cast<const sockaddr*>(&address),
                          sizeof address) == 0;
  close(socketFile);
  return bound;
}

struct ReasonCase {
  const char* name;
  // Run as the ordinary user, to whom the tree is given; the case takes back
  // what that user may not have.
  bool asUser;
  // Makes what the path names, in a tree of the sources and the program;
  // the path, as given; false when it cannot be made.
  bool (*place)(const RunTree& tree, std::string& path);
  const char* reason;
  // Null: the reason stands alone; otherwise the program directory follows
  // the reason, then this.
  const char* afterProgramDirectory;
  // Started in a working folder that is removed before it runs.
  bool workingFolderRemoved = false;
};

const ReasonCase ReasonCases[] = {
    // An empty argument: the path stays empty.
    {"EmptyPath", false, [](const RunTree&, std::string&) { return true; },
     "No path was given.", nullptr},
    // "./" over and over before a file that is there.
    {"PathOverTheLimit", false,
     [](const RunTree&, std::string& path) {
       path = "stage1.dat";
       while (path.size() < PATH_MAX) path = "./" + path;
       return true;
     },
     "The path is too long.", nullptr},
    // The path fits; the system refuses its name.
    {"NameOverTheSystemsLimit", false,
     [](const RunTree&, std::string& path) {
       path = "/" + std::string(NAME_MAX + 1, 'q');
       return true;
     },
     "The path is too long.", nullptr},
    {"NothingAtThePath", false,
     [](const RunTree&, std::string& path) {
       path = "nothere.dat";
       return true;
     },
     "There is no file at that path.", nullptr},
    {"AFileOnTheWay", false,
     [](const RunTree&, std::string& path) {
       path = "stage1.dat/stage1.dat";
       return true;
     },
     "There is no file at that path.", nullptr},
    {"Folder", false,
     [](const RunTree&, std::string& path) {
       path = "maps dir";
       return true;
     },
     "That is a folder, not a file.", nullptr},
    {"Fifo", false,
     [](const RunTree& tree, std::string& path) {
       path = "pipe.dat";
       return mkfifo((tree.work + "/" + path).c_str(), 0644) == 0;
     },
     "That is not a regular file.", nullptr},
    {"Socket", false,
     [](const RunTree& tree, std::string& path) {
       path = "socket.dat";
       return PlaceSocket(tree.work + "/" + path);
     },
     "That is not a regular file.", nullptr},
    {"Device", false,
     [](const RunTree&, std::string& path) {
       path = "/dev/null";
       return true;
     },
     "That is not a regular file.", nullptr},
    {"NotReadable", true,
     [](const RunTree& tree, std::string& path) {
       path = "stage1.dat";
       return GiveTo(tree.work + "/" + path, 0, 0600);
     },
     "The file cannot be read (permission denied).", nullptr},
    {"ProgramFolderNotWritable", true,
     [](const RunTree& tree, std::string& path) {
       path = "stage1.dat";
       return GiveTo(tree.program, 0, 0755);
     },
     "The program's folder cannot be written: ", "; give another with --output-dir"},
    // Entries at the working copy's name that this user may not replace, in
    // a folder the user may write: a folder, and in a folder where each may
    // remove only their own, another user's file.
    {"WorkingCopysNameTakenByAFolder", true,
     [](const RunTree& tree, std::string& path) {
       path = "stage1.dat";
       return fs::create_directory(tree.program + "/temp.bin");
     },
     "Another entry named temp.bin is in the way in ", "."},
    {"WorkingCopysNameTakenByAnotherUsersFile", true,
     [](const RunTree& tree, std::string& path) {
       path = "stage1.dat";
       return WriteFileBytes(tree.program + "/temp.bin", ValidSource) &&
              GiveTo(tree.program + "/temp.bin", 0, 0600) && GiveTo(tree.program, 0, 01777);
     },
     "Another entry named temp.bin is in the way in ", "."},
    // A relative path names nothing once its working folder has gone.
    {"RelativePathInARemovedWorkingFolder", false,
     [](const RunTree&, std::string& path) {
       path = "stage1.dat";
       return true;
     },
     "There is no file at that path.", nullptr, true},
    // A folder that its user may write but not read cannot be locked, and
    // another user's file at the working copy's name, which cannot be
    // opened to try its lock, may be any run's.
    {"ProgramFolderCannotBeLocked", true,
     [](const RunTree& tree, std::string& path) {
       path = "stage1.dat";
       const std::string copy = tree.program + "/temp.bin";
       return WriteFileBytes(copy, ValidSource) && GiveTo(copy, 0, 0600) &&
              GiveTo(tree.program, 0, 0733);
     },
     "The folder cannot be locked: ", ""},
    // The source is looked at first.
    {"NotReadableAndProgramFolderNotWritable", true,
     [](const RunTree& tree, std::string& path) {
       path = "stage1.dat";
       return GiveTo(tree.work + "/" + path, 0, 0600) && GiveTo(tree.program, 0, 0755);
     },
     "The file cannot be read (permission denied).", nullptr},
    // The working copy's own name is taken by the source itself, which is
    // never overwritten: neither the source nor the folder is at fault.
    {"SourceIsTheWorkingCopy", false,
     [](const RunTree& tree, std::string& path) {
       path = tree.program + "/temp.bin";
       return WriteFileBytes(path, ValidSource);
     },
     "The file could not be copied.", nullptr},
};

// What the program directory holds besides the program, byte for byte.
std::map<std::string, std::string> ProgramDirectoryContent(const RunTree& tree) {
  std::map<std::string, std::string> content;
  for (const std::string& name : FilesIn(tree.program)) {
    if (name != "trevok2tgr") content[name] = ReadFileBytes<std::string>(tree.program + "/" + name);
  }
  return content;
}

class NativeCopyReasons : public testing::TestWithParam<Named<ReasonCase>> {};

// The failure's line names the path as given and says why; nothing is made
// or changed in the program directory.
TEST_P(NativeCopyReasons, FollowTheCopyFailure) {
  const ReasonCase& c = GetParam();
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  if (c.asUser) {
    ASSERT_NO_FATAL_FAILURE(AssertUsersCanBeSwitched());
    // The program is a copy outside the build tree, which its user may not
    // enter; the tree's root is open to the user whatever the umask.
    ASSERT_TRUE(GiveTo(tree.root.text(), 0, 0755));
    for (const std::string& path : {tree.work, tree.program, copy}) {
      ASSERT_TRUE(GiveTo(path, OtherUserId, 0755)) << path;
    }
    ASSERT_TRUE(GiveTo(tree.work + "/stage1.dat", OtherUserId, 0644));
  }
  std::string path;
  ASSERT_TRUE(c.place(tree, path));
  const auto before = ProgramDirectoryContent(tree);
  std::vector<std::string> command = ProgramCommand(copy, {path});
  if (c.workingFolderRemoved) {
    command.insert(command.begin(), {"/bin/sh", "-c",
                                     "mkdir gone && cd gone && rmdir ../gone && exec \"$@\"", "sh"});
  }

  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(
      Launch{c.asUser ? AsUser(OtherUserId, command) : command, {}, tree.work}, "",
      PipedRunMilliseconds, run))
      << "did not end; wrote:\n" << run.output << run.errors;

  const std::string reason =
      std::string(c.reason) +
      (c.afterProgramDirectory != nullptr ? tree.program + c.afterProgramDirectory : "");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, FailedLine(path, reason));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(ProgramDirectoryContent(tree), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeCopyReasons, NamedValuesIn(ReasonCases), CaseName());

}  // namespace

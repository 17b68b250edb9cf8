// The native trevok2tgr as scripts run it: the files of lists of paths, read
// as the run goes; a wrong command line in a terminal; and the folder given
// to save into, as the system resolves it and refused when no file saved
// there would fit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "console_session.h"
#include "other_users.h"
#include "script_run.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/program_command.h"

namespace {

namespace fs = std::filesystem;

constexpr int RunMilliseconds = 20000;
const std::string ValidChecked = ": OK, 3 by 2 tiles, 0 units\n";

std::set<std::string> ProgramAnd(std::vector<std::string> names) {
  names.push_back("trevok2tgr");
  return {names.begin(), names.end()};
}

// The sources of every run and the program's copy; empty when not made.
std::string PrepareRun(const RunTree& tree) {
  const std::string copy = tree.program + "/trevok2tgr";
  return PlaceSources(tree) && CopyExecutable(TREVOK_NATIVE_EXE, copy) ? copy : "";
}

void RunGiven(const RunTree& tree, const std::string& copy, const std::vector<std::string>& arguments,
         const std::string& input, PipedRun& run) {
  ASSERT_TRUE(RunWithErrorsApart(Launch{ProgramCommand(copy, arguments), {}, tree.work}, input,
                                 RunMilliseconds, run))
      << "did not end; wrote:\n" << run.output << run.errors;
}

struct ListCase {
  const char* name;
  std::string list;  // the bytes of list.txt, in the working folder
  std::vector<std::string> arguments;  // list.txt is given after them
  std::string output;
  std::string errors;
  int status;
};

const std::string Summary2Of2 = "2 of 2 files passed the check\n";

const ListCase ListCases[] = {
    {"LfLines", "stage1.dat\nmaps dir/stage 2.dat\n", {"--check"},
     "stage1.dat" + ValidChecked + "maps dir/stage 2.dat" + ValidChecked + Summary2Of2, "", 0},
    {"CrLfLinesAndAByteOrderMark", "\xEF\xBB\xBFstage1.dat\r\nmaps dir/stage 2.dat\r\n",
     {"--check"},
     "stage1.dat" + ValidChecked + "maps dir/stage 2.dat" + ValidChecked + Summary2Of2, "", 0},
    // Empty lines are no files, a last line needs no end, and a mark
    // anywhere but at the start is part of its line, shown as a character
    // of no cells is.
    {"EmptyLinesAndNoLastEnd", "\n\r\nstage1.dat\n\n\r\n\xEF\xBB\xBFstage1.dat", {"--check"},
     "stage1.dat" + ValidChecked + CheckedSummary(1, 2),
     FailedLine("\xEF\xBF\xBDstage1.dat", NoFileReason), 1},
    // The FILEs come first, then the list's lines.
    {"AfterTheFiles", "maps dir/stage 2.dat\n", {"--check", "broken.dat"},
     "maps dir/stage 2.dat" + ValidChecked + CheckedSummary(1, 2),
     FailedLine("broken.dat", CorruptedSourceLine), 1},
    // Spaces are part of a path; a CR not at the line's end too.
    {"SpacesAndAnInnerCarriageReturn", " stage1.dat\nstage1.dat \nsta\rge1.dat\n", {"--check"},
     CheckedSummary(0, 3),
     FailedLine(" stage1.dat", NoFileReason) + FailedLine("stage1.dat ", NoFileReason) +
         FailedLine("sta\xEF\xBF\xBDge1.dat", NoFileReason),
     1},
    // No path holds a NUL: a line with one is no file, not the one before it.
    {"ANulInALine", std::string("stage1.dat\0x\n", 13), {"--check"}, "",
     FailedLine("stage1.dat\xEF\xBF\xBDx", NoFileReason), 1},
    // A line longer than any path fails as too long, whole, and the next one
    // is read after it.
    {"ALineOf5000Bytes", std::string(4990, 'a') + ".dat/stage\nstage1.dat\n", {"--check"},
     "stage1.dat" + ValidChecked + CheckedSummary(1, 2),
     FailedLine(std::string(4990, 'a') + ".dat/stage", PathTooLongReason), 1},
    // An empty list and no FILE: nothing to take, nothing failed.
    {"EmptyCheck", "", {"--check"}, "", "", 0},
    {"EmptyConversion", "\xEF\xBB\xBF\r\n\n", {}, "", "", 0},
    {"Quiet", "stage1.dat\nnothere.dat\n", {"-q", "--check"}, "",
     FailedLine("nothere.dat", NoFileReason), 1},
};

class NativeLists : public testing::TestWithParam<Named<ListCase>> {};

TEST_P(NativeLists, GiveTheirLinesInTurn) {
  const ListCase& c = GetParam();
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ASSERT_TRUE(WriteFileBytes(tree.work + "/list.txt", c.list));
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.end(), {"--files-from", "list.txt"});
  PipedRun run;
  ASSERT_NO_FATAL_FAILURE(RunGiven(tree, copy, arguments, "", run));
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.errors, c.errors);
  EXPECT_EQ(run.exitStatus, c.status);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
}

INSTANTIATE_TEST_SUITE_P(Lists, NativeLists, NamedValuesIn(ListCases), CaseName());

// 20,000 paths in CR LF lines after a byte-order mark, each its own file,
// checked in the list's order after the FILE given; the joined spelling.
TEST(NativeLongList, ChecksEveryPathInOrder) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  const std::string maps = tree.work + "/maps";
  ASSERT_TRUE(fs::create_directory(maps));
  constexpr int Paths = 20000;
  std::string list = "\xEF\xBB\xBF";
  std::string expected = "stage1.dat" + ValidChecked;
  for (int i = 0; i < Paths; ++i) {
    const std::string path = "maps/m" + std::to_string(i) + ".dat";
    ASSERT_TRUE(WriteFileBytes(tree.work + "/" + path, ValidSource));
    list += path + "\r\n";
    expected += path + ValidChecked;
  }
  expected += CheckedSummary(Paths + 1, Paths + 1);
  ASSERT_TRUE(WriteFileBytes(tree.root / "list.txt", list));
  PipedRun run;
  ASSERT_NO_FATAL_FAILURE(
      RunGiven(tree, copy, {"--check", "stage1.dat", "--files-from=" + (tree.root / "list.txt")}, "", run));
  EXPECT_TRUE(run.output == expected) << "the lines differ; the last are:\n"
                                      << run.output.substr(run.output.size() > 400 ? run.output.size() - 400 : 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.exitStatus, 0);
}

// "-" is standard input, read as the run goes; the files convert, each its line.
TEST(NativeListFromStandardInput, ConvertsItsFiles) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  PipedRun run;
  ASSERT_NO_FATAL_FAILURE(
      RunGiven(tree, copy, {"--files-from", "-"}, "stage1.dat\r\nnothere.dat\nmaps dir/stage 2.dat", run));
  EXPECT_EQ(run.output, SavedLine("stage1.dat", "stage1", tree.program) +
                            SavedLine("maps dir/stage 2.dat", "stage 2", tree.program) +
                            ConvertedSummary(2, 3));
  EXPECT_EQ(run.errors, FailedLine("nothere.dat", NoFileReason));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(FilesIn(tree.program),
            ProgramAnd({"stage1.tgr", "stage1.enl", "stage 2.tgr", "stage 2.enl"}));
  ExpectConvertedFiles(tree, "stage1");
  ExpectConvertedFiles(tree, "stage 2");
}

// A list that its user may not read is a wrong command line: nothing of the
// FILEs before it is converted.
TEST(NativeUnreadableList, IsAWrongCommandLine) {
  ASSERT_NO_FATAL_FAILURE(AssertUsersCanBeSwitched());
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ASSERT_TRUE(GiveTo(tree.root.text(), 0, 0755));
  for (const std::string& path : {tree.work, tree.program, copy}) {
    ASSERT_TRUE(GiveTo(path, OtherUserId, 0755)) << path;
  }
  ASSERT_TRUE(GiveTo(tree.work + "/stage1.dat", OtherUserId, 0644));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/secret.txt", std::string("stage1.dat\n")));
  ASSERT_TRUE(GiveTo(tree.work + "/secret.txt", 0, 0600));
  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(
      Launch{AsUser(OtherUserId,
                    ProgramCommand(copy, {"stage1.dat", "--files-from", "secret.txt"})),
             {}, tree.work},
      "", RunMilliseconds, run));
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "trevok2tgr: the list 'secret.txt' cannot be read\n");
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
}

// With a terminal for its input, a wrong command line is answered on
// standard error at once, and nothing waits for a key.
TEST(NativeScriptInATerminal, AWrongCommandLineEndsWithTwo) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ScriptRun run;
  ASSERT_TRUE(RunScriptInTerminal(ProgramCommand(copy, {"stage1.dat", "-x"}), tree.work,
                                  tree.root.text(), false, RunMilliseconds, run))
      << "did not end without a key";
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "trevok2tgr: unknown option '-x'; see trevok2tgr --help\n");
  EXPECT_EQ(run.terminal.exitStatus, 2);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
}

// A failure's line that standard error cannot take is lost, and the run goes
// on; a success's that standard output cannot take ends it, with 1.
TEST(NativeUnwrittenLines, OfAFailureAreLostAndTheRunGoesOn) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  const std::vector<std::string> files = {"nothere.dat", "stage1.dat", "maps dir/stage 2.dat"};
  for (const char* redirection : {"2>/dev/full", ">/dev/full"}) {
    SCOPED_TRACE(redirection);
    std::vector<std::string> command = {"/bin/sh", "-c",
                                        std::string("exec \"$@\" ") + redirection, "sh"};
    for (const std::string& word : ProgramCommand(copy, files)) command.push_back(word);
    PipedRun run;
    ASSERT_TRUE(RunWithErrorsApart(Launch{command, {}, tree.work}, "", RunMilliseconds, run));
    EXPECT_EQ(run.exitStatus, 1);
    if (std::string(redirection) == "2>/dev/full") {
      EXPECT_EQ(run.output, SavedLine("stage1.dat", "stage1", tree.program) +
                                SavedLine("maps dir/stage 2.dat", "stage 2", tree.program) +
                                ConvertedSummary(2, 3));
      EXPECT_EQ(FilesIn(tree.program),
                ProgramAnd({"stage1.tgr", "stage1.enl", "stage 2.tgr", "stage 2.enl"}));
    } else {
      // The first success's line is not written: the files after it are not taken.
      EXPECT_EQ(run.errors, FailedLine("nothere.dat", NoFileReason) +
                                "trevok2tgr: the answer could not be written\n");
      EXPECT_EQ(FilesIn(tree.program), ProgramAnd({"stage1.tgr", "stage1.enl"}));
    }
    for (const std::string& name : FilesIn(tree.program)) {
      if (name != "trevok2tgr") fs::remove(tree.program + "/" + name);
    }
  }
}

std::string NoOutputFolder(const std::string& shown) {
  return "trevok2tgr: the output folder '" + shown + "' does not exist or is not a folder\n";
}

std::string TooLongOutputFolder(const std::string& shown) {
  return "trevok2tgr: the output folder '" + shown + "' is too long for the files saved there\n";
}

// In the working folder: link, a link to real/inner; real/sibling; a file.
bool PlaceLinkedFolders(const RunTree& tree) {
  const std::string real = tree.work + "/real";
  return fs::create_directories(real + "/inner") && fs::create_directory(real + "/sibling") &&
         (fs::create_directory_symlink(real + "/inner", tree.work + "/link"), true) &&
         WriteFileBytes(tree.work + "/afile", std::string("not a folder"));
}

struct ResolvedCase {
  const char* name;
  std::string folder;  // as given to -o
  std::string savedIn;  // under the working folder; empty: refused as missing
};

const ResolvedCase ResolvedCases[] = {
    // As ls goes: ".." after a link is the folder that holds its target.
    {"ParentOfALink", "link/..", "real"},
    {"SiblingThroughALink", "link/../sibling", "real/sibling"},
    {"TheLinkItself", "link", "real/inner"},
    // A part that is missing or no folder is refused, whatever follows it.
    {"ParentOfNothing", "missing/..", ""},
    {"ParentOfAFile", "afile/..", ""},
    {"ThroughAFile", "afile/../real", ""},
};

class NativeOutputFolderResolved : public testing::TestWithParam<Named<ResolvedCase>> {};

// The folder saved into is the one the system names, and its line names it
// by its full path, links resolved.
TEST_P(NativeOutputFolderResolved, IsTheFolderTheSystemNames) {
  const ResolvedCase& c = GetParam();
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ASSERT_TRUE(PlaceLinkedFolders(tree));
  PipedRun run;
  ASSERT_NO_FATAL_FAILURE(RunGiven(tree, copy, {"-o", c.folder, "stage1.dat"}, "", run));
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
  if (c.savedIn.empty()) {
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, NoOutputFolder(c.folder));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_FALSE(fs::exists(tree.work + "/stage1.tgr"));
    return;
  }
  const std::string folder = fs::canonical(tree.work + "/" + c.savedIn).string();
  EXPECT_EQ(run.output, SavedLine("stage1.dat", "stage1", folder));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.enl"), ExpectedEnl);
  EXPECT_FALSE(fs::exists(tree.work + "/stage1.tgr")) << "saved where the text of the path leads";
}

INSTANTIATE_TEST_SUITE_P(Folders, NativeOutputFolderResolved, NamedValuesIn(ResolvedCases),
                         CaseName());

// The longest name a conversion makes in its output folder: its working
// copy's or its new outputs'.
constexpr std::size_t LongestNameMade = sizeof TemporaryCopyName - 1 > NewOutputNameSize - 1
                                            ? sizeof TemporaryCopyName - 1
                                            : NewOutputNameSize - 1;

// A folder under base whose full path is length bytes, of elements of 200.
std::string FolderOfLength(const std::string& base, std::size_t length) {
  std::string folder = base;
  while (folder.size() < length) {
    const std::size_t left = length - folder.size() - 1;
    folder += "/" + std::string(left > 200 ? 200 : left, 'f');
  }
  return folder;
}

// Linux takes a path of PATH_MAX bytes with its terminator. A folder whose
// full path leaves room for the separator and the longest name made there
// converts; one a byte longer is refused on the command line, with 2, and
// nothing is converted.
TEST(NativeOutputFolderLength, OneTooLongForItsFilesIsRefused) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  const std::size_t longest = PATH_MAX - 1 - 1 - LongestNameMade;
  for (const std::size_t length : {longest, longest + 1}) {
    SCOPED_TRACE(length);
    const std::string folder = FolderOfLength(tree.work + "/deep", length);
    ASSERT_EQ(folder.size(), length);
    fs::create_directories(folder);
    const std::string given = folder.substr(tree.work.size() + 1);
    PipedRun run;
    // A base name no longer than the names made there, so that its outputs fit.
    ASSERT_TRUE(WriteFileBytes(tree.work + "/a.dat", ValidSource));
    ASSERT_NO_FATAL_FAILURE(RunGiven(tree, copy, {"-o", given, "a.dat"}, "", run));
    if (length == longest) {
      EXPECT_EQ(run.output, SavedLine("a.dat", "a", folder));
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"a.tgr", "a.enl"}));
    } else {
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors, TooLongOutputFolder(given));
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_TRUE(FilesIn(folder).empty());
    }
  }
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
}

}  // namespace

// Where the native program's outputs go and what keeps them: no file of a run
// replaces an earlier one's, an output folder given as an ordinary user, one
// folder reached by two spellings, and paths as long as Linux takes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console_session.h"
#include "native_program.h"
#include "other_users.h"
#include "source_maker/sectioned_source.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/held_lock.h"
#include "tests/support/program_command.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr int PipedRunMilliseconds = 10000;

// A valid source other than ValidSource, whose outputs would show in place of its.
std::string OtherSource() {
  const Bytes bytes =
      Sectioned(EmptyHeader(), MapSection(2, 2), UnitSection(TranslatableUnits(2, 3))).bytes;
  return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> ProgramAnd(std::vector<std::string> names) {
  names.push_back("trevok2tgr");
  return {names.begin(), names.end()};
}

// The program's copy in the tree, runnable by anyone.
std::string CopyProgram(const RunTree& tree) {
  const std::string copy = tree.program + "/trevok2tgr";
  return CopyExecutable(TREVOK_NATIVE_EXE, copy) ? copy : "";
}

// Every folder on the way to the tree's own and the tree open to the
// ordinary user, each path given to that user.
void OpenTreeTo(const RunTree& tree, const std::vector<std::string>& paths) {
  ASSERT_NO_FATAL_FAILURE(AssertUsersCanBeSwitched());
  ASSERT_TRUE(GiveTo(tree.root.text(), 0, 0755));
  for (const std::string& path : paths) ASSERT_TRUE(GiveTo(path, OtherUserId, 0755)) << path;
}

// Two maps of one name in one run: the earlier's outputs stay byte for
// byte, the later is refused with the TGR save's text and nothing of it is
// written, the run goes on, and its status tells that one did not convert.
TEST(NativeRunOfSameNames, LaterFileIsRefusedAndTheEarlierOutputsStay) {
  const RunTree tree;
  const std::string copy = CopyProgram(tree);
  ASSERT_FALSE(copy.empty());
  for (const char* folder : {"a", "b", "c"}) fs::create_directory(tree.work + "/" + folder);
  ASSERT_TRUE(WriteFileBytes(tree.work + "/a/stage1.dat", ValidSource));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/b/stage1.dat", OtherSource()));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/c/other.dat", ValidSource));

  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(
      Launch{ProgramCommand(copy, {"a/stage1.dat", "b/stage1.dat", "c/other.dat"}), {}, tree.work},
      "", PipedRunMilliseconds, run))
      << "did not end; wrote:\n" << run.output;

  EXPECT_EQ(run.output, SavedLine("a/stage1.dat", "stage1", tree.program) +
                            SavedLine("c/other.dat", "other", tree.program) +
                            ConvertedSummary(2, 3));
  EXPECT_EQ(run.errors,
            FailedLine("b/stage1.dat",
                       "Another file of this run, a/stage1.dat, is saved as stage1.tgr and "
                       "stage1.enl."));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(FilesIn(tree.program),
            ProgramAnd({"stage1.tgr", "stage1.enl", "other.tgr", "other.enl"}));
  ExpectConvertedFiles(tree, "stage1");
  ExpectConvertedFiles(tree, "other");
}

// An output folder that the user may not write: the reason line names it as
// the output folder, and nothing is made anywhere.
TEST(NativeOutputFolderAsUser, NotWritableIsTheReasonLine) {
  const RunTree tree;
  const std::string copy = CopyProgram(tree);
  ASSERT_FALSE(copy.empty());
  const std::string folder = tree.work + "/out";
  ASSERT_TRUE(fs::create_directory(folder));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/stage1.dat", ValidSource));
  ASSERT_NO_FATAL_FAILURE(OpenTreeTo(tree, {tree.work, tree.program, copy}));
  ASSERT_TRUE(GiveTo(tree.work + "/stage1.dat", OtherUserId, 0644));
  ASSERT_TRUE(GiveTo(folder, 0, 0755));

  PipedRun run;
  ASSERT_TRUE(RunWithPipes(
      Launch{AsUser(OtherUserId, ProgramCommand(copy, {"-o", "out", "stage1.dat"})), {},
             tree.work},
      "", PipedRunMilliseconds, run))
      << "did not end; wrote:\n" << run.output;

  EXPECT_EQ(run.output,
            FailedLine("stage1.dat", "The output folder cannot be written: " + folder));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
}

// Installed where the user may not write, as in /usr/local/bin, the program
// converts into the folder given.
TEST(NativeOutputFolderAsUser, ProgramInAReadOnlyFolderConvertsIntoIt) {
  const RunTree tree;
  const std::string copy = CopyProgram(tree);
  ASSERT_FALSE(copy.empty());
  const std::string folder = tree.work + "/out";
  ASSERT_TRUE(fs::create_directory(folder));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/stage1.dat", ValidSource));
  ASSERT_NO_FATAL_FAILURE(OpenTreeTo(tree, {tree.work, folder}));
  ASSERT_TRUE(GiveTo(tree.work + "/stage1.dat", OtherUserId, 0644));
  ASSERT_TRUE(GiveTo(tree.program, 0, 0755));
  ASSERT_TRUE(GiveTo(copy, 0, 0755));

  PipedRun run;
  ASSERT_TRUE(RunWithPipes(
      Launch{AsUser(OtherUserId, ProgramCommand(copy, {"-o", "out", "stage1.dat"})), {},
             tree.work},
      "", PipedRunMilliseconds, run))
      << "did not end; wrote:\n" << run.output;

  EXPECT_EQ(run.output, SavedLine("stage1.dat", "stage1", folder));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.enl"), ExpectedEnl);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
}

// One output folder named by two spellings (its path and a link to it) is one
// folder: a run into it by the link waits while another holds it by its path,
// says so on standard error, and converts once it is free; its line names the
// folder itself, as the system resolves the link.
TEST(NativeOutputFolderSpellings, RunsIntoOneFolderTakeTurns) {
  const RunTree tree;
  const std::string copy = CopyProgram(tree);
  ASSERT_FALSE(copy.empty());
  ASSERT_TRUE(PlaceSources(tree));
  const std::string folder = tree.work + "/out";
  ASSERT_TRUE(fs::create_directory(folder));
  fs::create_directory_symlink(folder, tree.work + "/out link");
  HeldDirectoryLock lock;
  ASSERT_TRUE(lock.Hold(folder));
  TerminalRun run;
  ASSERT_TRUE(StartInTerminal(
      Launch{ProgramCommand(copy, {"-o", "out link", "stage1.dat"}), {}, tree.work}, run));
  const std::string notice =
      "trevok2tgr: waiting for another conversion in the output folder to finish\n";
  ASSERT_TRUE(ReadUntil(run, OnTerminal(notice), 10000)) << testing::PrintToString(run.output);
  ReadFor(run, 300);
  ASSERT_FALSE(HasExited(run)) << "it did not wait";
  EXPECT_TRUE(FilesIn(folder).empty());

  lock.Release();
  ASSERT_TRUE(WaitForExit(run, 10000)) << "it did not end by itself";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, OnTerminal(notice + SavedLine("stage1.dat", "stage1", folder)));
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
  EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
  FinishRun(run);
}

// A folder under base whose full path, with "/stage1.dat" after it, is
// length bytes long: elements of at most elementBytes, of letter repeated
// (then 'd' to make up the length). Made and written from inside, as its
// file's path may be longer than Linux takes by name.
std::string SourceFolderOfLength(const std::string& base, std::size_t length,
                                 const std::string& letter, std::size_t elementBytes) {
  const std::size_t rest = std::string("/stage1.dat").size();
  std::string folder = base;
  while (folder.size() + rest < length) {
    folder += "/";
    std::string element;
    while (element.size() + letter.size() <= elementBytes &&
           folder.size() + element.size() + letter.size() + rest <= length) {
      element += letter;
    }
    if (element.empty()) element = std::string(length - rest - folder.size(), 'd');
    folder += element;
  }
  return folder;
}

struct LongPathCase {
  const char* name;
  std::size_t bytes;  // of the path given, which is its full path
  std::string letter;
  std::size_t letters;  // at least this many of letter in it
  bool converts;        // or fails for its length
};

class NativeLongPaths : public testing::TestWithParam<LongPathCase> {};

// Linux's own limit: a path of up to 4095 bytes, whatever its letters take,
// converts; one of 4096, PATH_MAX with its terminator, is too long.
TEST_P(NativeLongPaths, ConvertUpToTheSystemsLimit) {
  const LongPathCase& c = GetParam();
  const RunTree tree;
  const std::string copy = CopyProgram(tree);
  ASSERT_FALSE(copy.empty());
  const std::string folder = SourceFolderOfLength(tree.work, c.bytes, c.letter, 240);
  const std::string path = folder + "/stage1.dat";
  ASSERT_EQ(path.size(), c.bytes);
  std::size_t letters = 0;
  for (std::size_t at = path.find(c.letter); at != std::string::npos;
       at = path.find(c.letter, at + c.letter.size())) {
    ++letters;
  }
  ASSERT_GE(letters, c.letters);
  fs::create_directories(folder);
  {
    const WorkingDirectoryAt inside(folder);
    ASSERT_TRUE(WriteFileBytes(std::string("stage1.dat"), ValidSource));
  }

  PipedRun run;
  ASSERT_TRUE(RunWithPipes(Launch{ProgramCommand(copy, {path}), {}, tree.work}, "",
                           PipedRunMilliseconds, run))
      << "did not end";
  {
    const WorkingDirectoryAt inside(folder);
    fs::remove("stage1.dat");
  }

  if (c.converts) {
    EXPECT_EQ(run.output, SavedLine(path, "stage1", tree.program));
    EXPECT_EQ(run.exitStatus, 0);
    ExpectConvertedFiles(tree, "stage1");
  } else {
    EXPECT_EQ(run.output, FailedLine(path, PathTooLongReason));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(FilesIn(tree.program), ProgramAnd({}));
  }
}

// 地 takes three bytes: 1300 of them are 3900.
INSTANTIATE_TEST_SUITE_P(
    Paths, NativeLongPaths,
    testing::Values(LongPathCase{"Of4000Bytes", 4000, "d", 0, true},
                    LongPathCase{"Of1300JapaneseLetters", 4000, "\xE5\x9C\xB0", 1300, true},
                    LongPathCase{"Of4095Bytes", PATH_MAX - 1, "d", 0, true},
                    LongPathCase{"Of4096Bytes", PATH_MAX, "d", 0, false}),
    [](const testing::TestParamInfo<LongPathCase>& info) { return std::string(info.param.name); });

// A folder of a user's numbered files, and the program as the first process
// of a process namespace of its own, as in a container, where process numbers
// start at 1: every one of them stays byte for byte, and the run leaves no
// file of its own beside its outputs.
TEST(NativeNewOutputNames, LeaveAUsersNumberedFilesAlone) {
  ASSERT_EQ(geteuid(), 0u) << "a process namespace of its own takes root";
  const std::string unshare = "/usr/bin/unshare";
  ASSERT_TRUE(fs::exists(unshare)) << unshare << " is missing: install util-linux";
  const RunTree tree;
  const std::string copy = CopyProgram(tree);
  ASSERT_FALSE(copy.empty());
  const std::string folder = tree.work + "/out";
  ASSERT_TRUE(fs::create_directory(folder));
  ASSERT_TRUE(WriteFileBytes(tree.work + "/stage1.dat", ValidSource));
  const std::string precious = "precious\n";
  std::set<std::string> numbered;
  for (unsigned number = 0; number <= 16; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x", number);
    ASSERT_TRUE(WriteFileBytes(folder + "/" + name, precious));
    numbered.insert(name);
  }
  std::vector<std::string> command = {unshare, "--pid", "--fork", "--kill-child"};
  for (const std::string& word : ProgramCommand(copy, {"-o", "out", "stage1.dat"})) {
    command.push_back(word);
  }

  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(Launch{command, {}, tree.work}, "", PipedRunMilliseconds, run))
      << "did not end; wrote:\n" << run.output << run.errors;

  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  std::set<std::string> expected = numbered;
  expected.insert({"stage1.tgr", "stage1.enl"});
  EXPECT_EQ(FilesIn(folder), expected);
  for (const std::string& name : numbered) {
    EXPECT_EQ(ReadFileBytes<std::string>(folder + "/" + name), precious) << name;
  }
  EXPECT_EQ(ReadFileBytes<std::string>(folder + "/stage1.tgr"), ExpectedTgr);
}

}  // namespace

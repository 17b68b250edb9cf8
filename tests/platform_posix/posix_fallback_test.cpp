// The program built over the plain POSIX ways that stand in for Linux's own
// calls (TREVOK_POSIX_FALLBACKS), given a file on its command line: it copies
// the source with reads and writes of its own, finds its folder, where the
// outputs land, from the name it was started by rather than from /proc, and
// flushes every file system where its folder cannot be read. strace shows
// that no Linux call was made in their place.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/end_to_end/console_session.h"
#include "tests/end_to_end/other_users.h"
#include "tests/end_to_end/program_directory.h"
#include "tests/end_to_end/pty_driver.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/program_command.h"
#include "tests/support/strace_words.h"

namespace {

constexpr int RunMilliseconds = 10000;
const std::string Name = "trevok2tgr";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// How the program is named when it is started.
enum class StartedBy {
  FullPath,
  RelativePath,  // from the working folder
  Link,          // a symbolic link in another folder: the folder is the file's own
  PathSearch,    // its bare name, found in PATH past a folder without it and a decoy
};

struct StartCase {
  const char* name;
  StartedBy how;
};

const StartCase StartCases[] = {
    {"FullPath", StartedBy::FullPath},
    {"RelativePath", StartedBy::RelativePath},
    {"Link", StartedBy::Link},
    {"PathSearch", StartedBy::PathSearch},
};

// The program copied into the tree's program folder and the sources placed.
std::string PrepareRun(const RunTree& tree) {
  const std::string copy = tree.program + "/" + Name;
  return PlaceSources(tree) && CopyExecutable(TREVOK_FALLBACK_EXE, copy) ? copy : "";
}

// The words that start command under strace, which writes the calls named
// (and the program's start, which shows that it traced) to the file trace.
std::vector<std::string> Traced(const std::string& trace, const std::string& calls,
                                const std::vector<std::string>& command) {
  std::vector<std::string> words = StraceWords({"-e", "trace=execve," + calls});
  for (std::string& word : words) {
    if (word == "/dev/null") word = trace;
  }
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

// The calls that the trace shows, the start of the program at path among them.
std::string TracedCalls(const std::string& trace, const std::string& program) {
  const std::string calls = ReadFileBytes<std::string>(trace);
  EXPECT_NE(calls.find("execve(\"" + program + "\""), std::string::npos) << calls;
  return calls;
}

// stage1.dat converted into the program folder, and nothing else there.
void ExpectConverted(const RunTree& tree, const PipedRun& run) {
  EXPECT_EQ(run.output, SavedLine("stage1.dat", "stage1", tree.program));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(FilesIn(tree.program), (std::set<std::string>{Name, "stage1.tgr", "stage1.enl"}));
  ExpectConvertedFiles(tree, "stage1");
}

class PosixFallbackStart : public testing::TestWithParam<Named<StartCase>> {};

TEST_P(PosixFallbackStart, FindsTheProgramFolderFromItsName) {
  const StartCase& c = GetParam();
  RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  std::vector<std::string> command;
  std::vector<std::string> environment;
  switch (c.how) {
    case StartedBy::FullPath:
      command = ProgramCommand(copy, {"stage1.dat"});
      break;
    case StartedBy::RelativePath:
      command = ProgramCommand(fs::relative(copy, tree.work).string(), {"stage1.dat"});
      ASSERT_EQ(command[RunnerWords().size()].rfind("../", 0), 0u);
      break;
    case StartedBy::Link: {
      const std::string links = tree.root / "links";
      ASSERT_TRUE(fs::create_directory(links));
      fs::create_symlink(copy, links + "/t2t");
      command = ProgramCommand(links + "/t2t", {"stage1.dat"});
      break;
    }
    case StartedBy::PathSearch: {
      // The emulator is given a path, which it does not look up in PATH.
      if (ProgramIsEmulated) GTEST_SKIP() << "an emulated program is started by its path";
      const std::string decoy = tree.root / "decoy";
      ASSERT_TRUE(fs::create_directory(decoy));
      ASSERT_TRUE(WriteFileBytes(decoy + "/" + Name, std::string("not a program")));
      environment = {"PATH=" + (tree.root / "none") + ":" + decoy + ":" + tree.program};
      command = {"/usr/bin/env", Name, "stage1.dat"};
      break;
    }
  }
  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(Launch{command, environment, tree.work}, "", RunMilliseconds, run))
      << "did not end; wrote:\n" << run.output << run.errors;
  ExpectConverted(tree, run);
}

INSTANTIATE_TEST_SUITE_P(Starts, PosixFallbackStart, NamedValuesIn(StartCases), CaseName());

// Under the emulator strace would see the emulator's calls, not the program's.
constexpr char EmulatorTraced[] = "strace sees the emulator's calls, not the program's";

void AssertStraceInstalled() {
  ASSERT_TRUE(fs::exists(StracePath)) << StracePath << " is missing: install strace";
}

TEST(PosixFallbacks, CopyAndFindTheFolderWithoutLinuxCalls) {
  if (ProgramIsEmulated) GTEST_SKIP() << EmulatorTraced;
  ASSERT_NO_FATAL_FAILURE(AssertStraceInstalled());
  RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  const std::string trace = tree.root / "trace";
  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(
      Launch{Traced(trace, "copy_file_range,readlink,readlinkat",
                    ProgramCommand(copy, {"stage1.dat"})),
             {}, tree.work},
      "", RunMilliseconds, run))
      << run.output << run.errors;
  ExpectConverted(tree, run);
  const std::string calls = TracedCalls(trace, copy);
  EXPECT_EQ(calls.find("copy_file_range("), std::string::npos) << calls;
  // The sanitizers' own start-up reads /proc/self/exe.
  if (!Sanitized) {
    EXPECT_EQ(calls.find("/proc/self/exe"), std::string::npos) << calls;
  }
}

// A program folder that its user may write and enter but not read cannot be
// opened to be flushed: every file system is, as sync flushes them.
TEST(PosixFallbacks, AFolderThatCannotBeReadIsFlushedWhole) {
  ASSERT_NO_FATAL_FAILURE(AssertUsersCanBeSwitched());
  RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ASSERT_TRUE(GiveTo(tree.work, OtherUserId, 0700) &&
              GiveTo(tree.work + "/stage1.dat", OtherUserId, 0600));
  ASSERT_TRUE(GiveTo(tree.program, OtherUserId, 0300));
  const std::string trace = tree.root / "trace";
  std::vector<std::string> command = AsUser(OtherUserId, ProgramCommand(copy, {"stage1.dat"}));
  // Emulated, the conversion alone is checked: EmulatorTraced.
  if (!ProgramIsEmulated) {
    ASSERT_NO_FATAL_FAILURE(AssertStraceInstalled());
    command = Traced(trace, "sync,syncfs", command);
  }
  PipedRun run;
  ASSERT_TRUE(RunWithErrorsApart(Launch{command, {}, tree.work}, "", RunMilliseconds, run))
      << run.output << run.errors;
  ASSERT_TRUE(GiveTo(tree.program, 0, 0700));
  ExpectConverted(tree, run);
  if (ProgramIsEmulated) return;
  const std::string calls = TracedCalls(trace, copy);
  EXPECT_NE(calls.find("sync()"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("syncfs("), std::string::npos) << calls;
}

}  // namespace

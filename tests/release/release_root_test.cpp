// The staged Linux program copied alone into an empty root, where only /proc
// is mounted, converts the shipped sample map from piped input, typed as the
// guide has it: it needs nothing of the system it runs on; and so it does
// where not even /proc is there, as in a bare chroot or container. An
// emulated program has its emulator, itself a static program, copied in
// beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/end_to_end/console_session.h"
#include "tests/end_to_end/pty_driver.h"
#include "tests/support/files.h"
#include "tests/support/program_command.h"
#include "tests/support/sample_map.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr char ReleaseProgram[] = TREVOK_RELEASE_PROGRAM;
constexpr char ShippedSample[] = TREVOK_RELEASE_SAMPLE;
constexpr char Unshare[] = "/usr/bin/unshare";
constexpr char Mount[] = "/bin/mount";
constexpr char Umount[] = "/bin/umount";
constexpr char Chroot[] = "/usr/sbin/chroot";
// Wide enough for an emulated start on a loaded machine.
constexpr int RunMilliseconds = 60000;

std::string CommandText(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& word : command) text += (text.empty() ? "" : " ") + word;
  return text;
}

PipedRun RunCommand(const std::vector<std::string>& command, const std::string& input) {
  Launch launch;
  launch.arguments = command;
  PipedRun run;
  if (!RunWithPipes(launch, input, RunMilliseconds, run)) run.exitStatus = -1;
  return run;
}

// Copies file into the root under name, runnable.
bool CopyIn(const std::string& file, const fs::path& root, const std::string& name) {
  std::error_code failed;
  fs::copy_file(file, root / name, failed);
  fs::permissions(root / name, fs::perms(0755), failed);
  return !failed;
}

// /proc mounted in this namespace, unmounted at the end of the scope.
struct ProcMount {
  std::string path;
  ~ProcMount() {
    if (!path.empty()) RunCommand({Umount, path}, "");
  }
};

// The program, its emulator if it has one, and the sample, in root; the
// command that starts the program there, and what the root then holds.
void PlaceInRoot(const TemporaryDirectory& root, std::vector<std::string>& inRoot,
                 std::set<std::string>& expected) {
  ASSERT_TRUE(CopyIn(ReleaseProgram, root.path(), "trevok2tgr")) << ReleaseProgram;
  expected = {"trevok2tgr", "examples", "stage1.tgr", "stage1.enl"};
  if (ProgramIsEmulated) {
    const std::string emulator = RunnerWords()[0];
    const std::string name = fs::path(emulator).filename().string();
    ASSERT_TRUE(CopyIn(emulator, root.path(), name)) << emulator;
    inRoot.push_back("/" + name);
    expected.insert(name);
  }
  inRoot.push_back("/trevok2tgr");
  ASSERT_TRUE(fs::create_directory(root / "examples"));
  ASSERT_TRUE(WriteFileBytes(root / "examples/stage1.dat", ReadFileBytes(ShippedSample)));
}

// The sample typed as the guide has it, converted beside the program.
void ExpectSampleConverts(const std::vector<std::string>& command, const TemporaryDirectory& root,
                          const std::set<std::string>& expected) {
  // chroot starts it in the root, as the guide has it start in its folder.
  const std::string typed = "examples/stage1.dat";
  const PipedRun run = RunCommand(command, typed + "\n");
  EXPECT_EQ(run.exitStatus, 1) << CommandText(command);
  ASSERT_EQ(run.output, ConsoleText(typed, SavedOutcome("stage1", "/")))
      << "from: " << CommandText(command);
  EXPECT_EQ(FilesIn(root.path()), expected);
  EXPECT_EQ(ReadFileBytes(root / "stage1.tgr"), SampleMapTgr());
  EXPECT_EQ(ReadFileBytes(root / "stage1.enl"), SampleMapEnl());
}

TEST(ReleaseRoot, ProgramAloneInAnEmptyRootConvertsTheSample) {
  const TemporaryDirectory root;
  ProcMount mounted;  // gone before the root is removed
  std::vector<std::string> inRoot;
  std::set<std::string> expected;
  ASSERT_NO_FATAL_FAILURE(PlaceInRoot(root, inRoot, expected));
  ASSERT_TRUE(fs::create_directory(root / "proc"));
  expected.insert("proc");

  // Where a mount namespace of its own is allowed, /proc is mounted in it and
  // goes with it; elsewhere it is mounted here and unmounted afterwards.
  const std::vector<std::string> ownNamespace = {Unshare, "--mount", "--propagation", "private"};
  std::vector<std::string> command;
  if (RunCommand(ownNamespace, "").exitStatus == 0) {
    command = ownNamespace;
    for (const char* word :
         {"/bin/sh", "-c",
          "mount -t proc proc \"$0/proc\" || { echo \"refused: mount -t proc proc $0/proc\"; "
          "exit 125; }; exec chroot \"$0\" \"$@\""}) {
      command.push_back(word);
    }
    command.push_back(root.text());
  } else {
    const std::vector<std::string> mount = {Mount, "-t", "proc", "proc", root / "proc"};
    const PipedRun mountRun = RunCommand(mount, "");
    ASSERT_EQ(mountRun.exitStatus, 0) << "refused: " << CommandText(mount) << "\n"
                                      << mountRun.output;
    mounted.path = root / "proc";
    command = {Chroot, root.text()};
  }
  command.insert(command.end(), inRoot.begin(), inRoot.end());
  ExpectSampleConverts(command, root, expected);
}

// Without /proc the program finds itself by the name it was started by.
// chroot takes root: run as another user, the suite fails and says so.
TEST(ReleaseRoot, ProgramAloneInAnEmptyRootWithoutProcConvertsTheSample) {
  ASSERT_EQ(geteuid(), 0u) << "a root of its own needs chroot, which takes root: run as root";
  const TemporaryDirectory root;
  std::vector<std::string> inRoot;
  std::set<std::string> expected;
  ASSERT_NO_FATAL_FAILURE(PlaceInRoot(root, inRoot, expected));
  std::vector<std::string> command = {Chroot, root.text()};
  command.insert(command.end(), inRoot.begin(), inRoot.end());
  ExpectSampleConverts(command, root, expected);
}

}  // namespace

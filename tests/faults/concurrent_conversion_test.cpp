// Two conversions in processes of their own racing in one program directory,
// on sources with many megabytes behind them: each must convert its own
// source, whichever way their stages interleave.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "conversion/conversion_driver.h"
#include "source_maker/sectioned_source.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/held_lock.h"
#include "tests/support/program_command.h"
#include "tests/support/temporary_directory.h"
#ifndef _WIN32
#include "tests/end_to_end/other_users.h"
#include "tests/support/strace_words.h"
#endif

namespace {

// Built beside this suite.
std::string ConversionProgram(const char* name = TREVOK_CONVERSION_PROCESS) {
#ifdef _WIN32
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string self(path, length);
  return self.substr(0, self.find_last_of('\\') + 1) + name;
#else
  return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
#endif
}

// One conversion_process: it converts sourcePath (or each of sourcePaths)
// into programDirectory.
// On POSIX it may be started through a command before it (another user's,
// strace's).
class ConversionProcess {
 public:
  ConversionProcess() = default;
  ConversionProcess(const ConversionProcess&) = delete;
  ConversionProcess& operator=(const ConversionProcess&) = delete;
  ~ConversionProcess() { Wait(); }

#ifdef _WIN32
  bool Start(const std::string& programDirectory, const std::string& sourcePath,
             const std::string& program = ConversionProgram()) {
    return Start(programDirectory, std::vector<std::string>{sourcePath}, program);
  }

  bool Start(const std::string& programDirectory, const std::vector<std::string>& sourcePaths,
             const std::string& program = ConversionProgram()) {
    std::string commandLine = "\"" + program + "\" \"" + programDirectory + "\"";
    for (const std::string& sourcePath : sourcePaths) commandLine += " \"" + sourcePath + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started)) {
      return false;
    }
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    return true;
  }

  bool HasEnded() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

  // As End task and taskkill /F end it.
  void Terminate() { TerminateProcess(process_, 9); }

  // The exit status; -1 when it was not started.
  int Wait() {
    if (process_ == nullptr) return -1;
    DWORD status = 0;
    WaitForSingleObject(process_, INFINITE);
    GetExitCodeProcess(process_, &status);
    CloseHandle(process_);
    process_ = nullptr;
    return static_cast<int>(status);
  }

 private:
  HANDLE process_ = nullptr;
#else
  bool Start(const std::string& programDirectory, const std::string& sourcePath) {
    return StartCommand(ProgramCommand(ConversionProgram(), {programDirectory, sourcePath}));
  }

  bool StartCommand(std::vector<std::string> command) {
    std::vector<char*> arguments;
    for (std::string& word : command) arguments.push_back(&word[0]);
    arguments.push_back(nullptr);
    return posix_spawn(&process_, arguments[0], nullptr, nullptr, arguments.data(), environ) == 0;
  }

  // Looked at, not collected.
  bool HasEnded() const {
    siginfo_t ended{};
    return waitid(P_PID, static_cast<id_t>(process_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == process_;
  }

  // The exit status; -1 when it was not started or did not exit.
  int Wait() {
    if (process_ <= 0) return -1;
    int status = 0;
    const bool waited = waitpid(process_, &status, 0) == process_;
    process_ = -1;
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t process_ = -1;
#endif
};

// The same directory by another name: its lock must be the same.
std::string AnotherSpellingOf(const std::string& directory) {
#ifdef _WIN32
  std::string upper = directory;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
#else
  return directory + "/.";
#endif
}

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct Interleaving {
  const char* name;
  int secondStartsAfterMs;  // after the first was started
  bool lockHeldAtStart;     // both start while the test holds the directory's lock
};

// Enough behind each source that copying it whole takes a while.
constexpr std::uintmax_t TrailingBytes = std::uintmax_t{24} << 20;
constexpr int Rounds = 4;
// Long enough for both processes to start and reach the lock.
constexpr int HeldLockMs = 300;

struct RacingSource {
  std::string baseName;
  SectionedSource source;
  std::string path;
  Bytes tgr;  // its outputs, converted alone
  Bytes enl;
};

class ConcurrentConversionTest : public ::testing::TestWithParam<Named<Interleaving>> {
 protected:
  void SetUp() override {
    for (RacingSource& racing : sources_) {
      racing.path = sources_directory_ / (racing.baseName + ".dat");
      ASSERT_TRUE(WriteFileBytes(racing.path, racing.source.bytes));
      ASSERT_TRUE(ConvertFile(racing.path.c_str(), ProgramFolderRun()).converted) << ConversionError;
      racing.tgr = ReadFileBytes(alone_ / (racing.baseName + ".tgr"));
      racing.enl = ReadFileBytes(alone_ / (racing.baseName + ".enl"));
      fs::resize_file(racing.path, racing.source.bytes.size() + TrailingBytes);
    }
  }

  RacingSource sources_[2] = {
      {"alpha", Sectioned(FullHeader(), MapSection(40, 30), UnitSection(TranslatableUnits(200, 11))),
       "", {}, {}},
      {"beta", Sectioned(EmptyHeader(), MapSection(-7, -9), UnitSection(TranslatableUnits(90, 0))),
       "", {}, {}},
  };
  TemporaryProgramDirectory alone_;
  TemporaryDirectory program_;
  TemporaryDirectory sources_directory_;
};

TEST_P(ConcurrentConversionTest, EachRunConvertsItsOwnSource) {
  const Interleaving& interleaving = GetParam();
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const auto& entry : fs::directory_iterator(program_.path())) fs::remove(entry.path());
    HeldDirectoryLock lock;
    if (interleaving.lockHeldAtStart) {
      ASSERT_TRUE(lock.Hold(AnotherSpellingOf(program_.text())));
    }

    ConversionProcess first;
    ConversionProcess second;
    EXPECT_TRUE(first.Start(program_.text(), sources_[0].path));
    if (interleaving.secondStartsAfterMs > 0) Pause(interleaving.secondStartsAfterMs);
    EXPECT_TRUE(second.Start(program_.text(), sources_[1].path));
    if (interleaving.lockHeldAtStart) {
      Pause(HeldLockMs);
      EXPECT_FALSE(first.HasEnded());
      EXPECT_FALSE(second.HasEnded());
      std::set<std::string> held;
#ifdef _WIN32
      held.insert("temp.bin");  // the test's own, which is the lock
#endif
      EXPECT_EQ(FilesIn(program_.path()), held) << "a run went on without the lock";
      lock.Release();
    }

    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(FilesIn(program_.path()),
              (std::set<std::string>{"alpha.tgr", "alpha.enl", "beta.tgr", "beta.enl"}));
    for (const RacingSource& racing : sources_) {
      // Compared whole: a mixed output would print thousands of bytes.
      EXPECT_TRUE(ReadFileBytes(program_ / (racing.baseName + ".tgr")) == racing.tgr)
          << racing.baseName << ".tgr is not its own source's";
      EXPECT_TRUE(ReadFileBytes(program_ / (racing.baseName + ".enl")) == racing.enl)
          << racing.baseName << ".enl is not its own source's";
    }
  }
}

#ifndef _WIN32
// A folder that its users may write but not read (mode 0733), which
// therefore cannot be opened to lock it: two runs there by another user, of
// two sources of one name, the first slowed at its second rename, while
// the second starts. They take turns, or the second fails with the lock's
// reason: the two outputs there are always one source's.
TEST(UnreadableFolder, RunsTakeTurns) {
  ASSERT_NO_FATAL_FAILURE(AssertUsersCanBeSwitched());
  TemporaryDirectory root;
  ASSERT_TRUE(GiveTo(root.text(), 0, 0755));
  const std::string program = root / "program";
  const std::string copy = root / "conversion_process";
  fs::create_directory(program);
  ASSERT_TRUE(GiveTo(program, 0, 0733));
  fs::copy_file(ConversionProgram(), copy);
  ASSERT_TRUE(GiveTo(copy, 0, 0755));
  const SectionedSource sources[2] = {
      Sectioned(FullHeader(), MapSection(40, 30), UnitSection(TranslatableUnits(200, 11))),
      Sectioned(EmptyHeader(), MapSection(-7, -9), UnitSection(TranslatableUnits(90, 0)))};
  std::string paths[2];
  for (int i = 0; i < 2; ++i) {
    const std::string folder = root / ("source" + std::to_string(i));
    fs::create_directory(folder);
    ASSERT_TRUE(GiveTo(folder, 0, 0755));
    paths[i] = folder + "/x.dat";
    ASSERT_TRUE(WriteFileBytes(paths[i], sources[i].bytes));
    ASSERT_TRUE(GiveTo(paths[i], 0, 0644));
  }
  const fs::path tgr = fs::path(program) / "x.tgr";
  const fs::path enl = fs::path(program) / "x.enl";
  constexpr int Rounds = 2;
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const auto& entry : fs::directory_iterator(program)) fs::remove(entry.path());
    ConversionProcess first;
    ConversionProcess second;
    std::vector<std::string> slowed = StraceWords(
        {"-e", "trace=rename", "-e", "inject=rename:delay_enter=600000:when=2"});
    const std::vector<std::string> firstRun = ProgramCommand(copy, {program, paths[0]});
    slowed.insert(slowed.end(), firstRun.begin(), firstRun.end());
    ASSERT_TRUE(first.StartCommand(AsUser(OtherUserId, slowed)));
    // The first has saved its TGR file and waits at the rename of its ENL file.
    for (int waited = 0; !fs::exists(tgr) && waited < 20000; waited += 5) Pause(5);
    ASSERT_TRUE(fs::exists(tgr));
    ASSERT_TRUE(
        second.StartCommand(AsUser(OtherUserId, ProgramCommand(copy, {program, paths[1]}))));
    EXPECT_EQ(first.Wait(), 0);
    const int secondStatus = second.Wait();
    EXPECT_TRUE(secondStatus == 0 || secondStatus == 1);
    const int from = secondStatus == 0 ? 1 : 0;
    // Compared whole: a mixed output would print thousands of bytes.
    EXPECT_TRUE(ReadFileBytes(tgr) == TgrOf(sources[from]))
        << "x.tgr is not source " << from << "'s";
    EXPECT_TRUE(ReadFileBytes(enl).size() == 8 + 12 * (from == 0 ? 200u : 90u))
        << "x.enl is not source " << from << "'s";
    EXPECT_EQ(FilesIn(program), (std::set<std::string>{"x.tgr", "x.enl"}));
  }
}
#endif

#ifdef _WIN32
// Another run's working copy that goes between a run's failed make of its
// own and its look at what stood there is a hand-over, not an entry in the
// way: the run makes its copy again and converts. The moment is held open
// by a build that marks it, while the test lets go of its hold.
TEST(HandOverBetweenRuns, NeverFailsAFile) {
  TemporaryDirectory program;
  TemporaryDirectory sources;
  const std::string source = sources / "stage1.dat";
  const Bytes bytes =
      Sectioned(EmptyHeader(), MapSection(4, 4), UnitSection(TranslatableUnits(3, 2))).bytes;
  ASSERT_TRUE(WriteFileBytes(source, bytes));
  HeldDirectoryLock held;
  ASSERT_TRUE(held.Hold(program.text()));
  const std::string mark = sources / "hand-over.mark";
  ASSERT_TRUE(SetEnvironmentVariableA("TREVOK_HAND_OVER_MARK", mark.c_str()));
  ConversionProcess run;
  const bool started =
      run.Start(program.text(), source, ConversionProgram(TREVOK_MARKED_CONVERSION_PROCESS));
  SetEnvironmentVariableA("TREVOK_HAND_OVER_MARK", nullptr);
  ASSERT_TRUE(started);
  for (int waited = 0; !fs::exists(mark) && waited < 60000; waited += 10) Pause(10);
  ASSERT_TRUE(fs::exists(mark)) << "the run never met the held copy";
  held.Release();
  fs::remove(mark);
  EXPECT_EQ(run.Wait(), 0) << "the hand-over failed the file";
  EXPECT_EQ(FilesIn(program.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
}

// The outputs of a conversion killed by TerminateProcess, which no handler
// can see, at any moment: each output's name holds its earlier content or
// the whole new one. A new output file that the run had just made and not
// yet marked for deletion may stay; it is in no later run's way.
class KilledConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFileBytes(sourcePath_, source_.bytes));
    ASSERT_TRUE(ConvertFile(sourcePath_.c_str(), ProgramFolderRun()).converted) << ConversionError;
    tgr_ = ReadFileBytes(alone_ / "stage1.tgr");
    enl_ = ReadFileBytes(alone_ / "stage1.enl");
  }

  void PlaceEarlierOutputs(bool earlier) {
    for (const auto& entry : fs::directory_iterator(program_.path())) fs::remove(entry.path());
    if (!earlier) return;
    ASSERT_TRUE(WriteFileBytes(program_ / "stage1.tgr", Earlier));
    ASSERT_TRUE(WriteFileBytes(program_ / "stage1.enl", Earlier));
  }

  void ExpectWholeOutputs(bool earlier) {
    const Bytes tgr = ReadFileBytes(program_ / "stage1.tgr");
    const Bytes enl = ReadFileBytes(program_ / "stage1.enl");
    const Bytes none;
    EXPECT_TRUE(tgr == tgr_ || tgr == (earlier ? Earlier : none)) << "stage1.tgr is cut";
    EXPECT_TRUE(enl == enl_ || enl == (earlier ? Earlier : none)) << "stage1.enl is cut";
  }

  const Bytes Earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  const SectionedSource source_ = FullCapacitySource();
  TemporaryProgramDirectory alone_;
  TemporaryDirectory program_;
  TemporaryDirectory sources_;
  const std::string sourcePath_ = sources_ / "stage1.dat";
  Bytes tgr_;
  Bytes enl_;
};

// Whether name is one that a run's new files take, as the guide tells them:
// ".trevok2tgr-" and eight small letters and digits.
bool IsNewOutputName(const std::string& name) {
  const std::string mark = ".trevok2tgr-";
  if (name.size() != mark.size() + 8 || name.compare(0, mark.size(), mark) != 0) return false;
  for (const char letter : name.substr(mark.size())) {
    if (!((letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z'))) return false;
  }
  return true;
}

// The steps of one save, each of which the ending build can end after:
// made, marked for deletion, written, flushed, unmarked, renamed, flushed
// again, closed.
constexpr int SaveStepCount = 8;

// A build of the conversion that ends itself after the step of its saves
// that TREVOK_END_AFTER_STEP counts to, for every step of both saves.
TEST_F(KilledConversion, AtEachStepOfTheSavesLeavesWholeOutputs) {
  constexpr int Steps = 2 * SaveStepCount;
  const std::string directory = program_.text();
  for (bool earlier : {false, true}) {
    for (int step = 1; step <= Steps + 1; ++step) {
      SCOPED_TRACE((earlier ? "over earlier outputs, ended after step " : "ended after step ") +
                   std::to_string(step));
      ASSERT_NO_FATAL_FAILURE(PlaceEarlierOutputs(earlier));
      ASSERT_TRUE(SetEnvironmentVariableA("TREVOK_END_AFTER_STEP", std::to_string(step).c_str()));
      ConversionProcess run;
      ASSERT_TRUE(run.Start(program_.text(), sourcePath_,
                            ConversionProgram(TREVOK_ENDING_CONVERSION_PROCESS)));
      EXPECT_EQ(run.Wait(), step <= Steps ? 9 : 0);
      ExpectWholeOutputs(earlier);
      // Ended as it made a new file or just before its rename, the run may
      // leave that file, under a name that says whose it is; nothing else.
      int left = 0;
      for (const std::string& name : FilesIn(program_.path())) {
        if (name == "stage1.tgr" || name == "stage1.enl") continue;
        ++left;
        EXPECT_TRUE(IsNewOutputName(name)) << name;
      }
      const int saveStep = (step - 1) % SaveStepCount + 1;
      EXPECT_EQ(left, step <= Steps && (saveStep == 1 || saveStep == 5) ? 1 : 0);
      // What it left is in no later run's way.
      EXPECT_TRUE(ConvertFile(sourcePath_.c_str(), NamedFolderRun(directory.c_str())).converted) << ConversionError;
      EXPECT_TRUE(ReadFileBytes(program_ / "stage1.enl") == enl_);
    }
  }
  SetEnvironmentVariableA("TREVOK_END_AFTER_STEP", nullptr);
}

// The program as shipped, ended at moments spread over its conversion.
TEST_F(KilledConversion, AtRandomMomentsLeavesWholeOutputs) {
  constexpr int Rounds = 16;
  std::srand(27);
  for (int round = 0; round < Rounds; ++round) {
    const bool earlier = round % 2 == 1;
    const int afterMs = std::rand() % 400;
    SCOPED_TRACE("round " + std::to_string(round) + ", ended after " + std::to_string(afterMs) +
                 " ms");
    ASSERT_NO_FATAL_FAILURE(PlaceEarlierOutputs(earlier));
    ConversionProcess run;
    ASSERT_TRUE(run.Start(program_.text(), sourcePath_));
    Pause(afterMs);
    run.Terminate();
    run.Wait();
    ExpectWholeOutputs(earlier);
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Interleavings, ConcurrentConversionTest,
    // Without the lock each of the first three once mixed the runs under
    // Wine, where every copy was whole; with the copies bounded, starting
    // together is the likeliest to.
    ::testing::Values(Interleaving{"StartedTogether", 0, false},
                      Interleaving{"SecondStartsAfter1Ms", 1, false},
                      Interleaving{"SecondStartsAfter5Ms", 5, false},
                      Interleaving{"BothWaitForAHeldLock", 0, true}),
    CaseName());

}  // namespace

// Every signal that ends a process and that a process may catch, sent to the
// native program at the prompt and injected at its copy and at its first
// rename: each run dies of its signal with the terminal as it was and nothing
// of the run left behind. The runs go side by side, a few at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console_session.h"
#include "native_program.h"
#include "tests/support/same_modes.h"

namespace {

// Those whose default action is to stop the process, to go on with it or to
// ignore them, and the two that cannot be caught.
constexpr int NotEnding[] = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU,
                             SIGCONT, SIGCHLD, SIGURG,  SIGWINCH};

enum class Moment { Prompt, Copy, Rename };

// From 1 to the last real-time signal, less those above and those the C
// library keeps for itself (sigaction refuses them). Under an emulator a
// SIGSEGV or SIGBUS sent by another process may be taken for its own fault,
// and strace, which injects the host's signal, names real-time signals by
// the host's numbers, not the emulated program's.
std::vector<int> EndingSignals() {
  std::vector<int> signals;
  for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber) {
    bool ending = true;
    for (const int spared : NotEnding) ending = ending && spared != signalNumber;
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0) ending = false;
    if (ProgramIsEmulated) {
      // The emulator has too few of the host's real-time signals for all of
      // its own, and a probe of which it has can bring it down: none is sent.
      if (signalNumber == SIGSEGV || signalNumber == SIGBUS) ending = false;
      if (signalNumber >= SIGRTMIN) ending = false;
    }
    if (ending) signals.push_back(signalNumber);
  }
  return signals;
}

// Those that strace can inject at a call: under an emulator, no real-time one.
std::vector<int> InjectedSignals(const std::vector<int>& ending) {
  std::vector<int> signals;
  for (const int signalNumber : ending) {
    if (!ProgramIsEmulated || signalNumber < SIGRTMIN) signals.push_back(signalNumber);
  }
  return signals;
}

std::string SignalText(int signalNumber) {
  if (signalNumber >= SIGRTMIN) return "SIGRTMIN+" + std::to_string(signalNumber - SIGRTMIN);
  return std::string("SIG") + sigabbrev_np(signalNumber);
}

// strace delivers the signal as the call is made; the rename is made to fail,
// so that the new TGR never takes its name.
ProgramKind KindFor(Moment moment, int signalNumber) {
  ProgramKind kind = NativeProgram();
  if (moment == Moment::Prompt) return kind;
  const std::string calls =
      moment == Moment::Copy ? "copy_file_range" : "rename,renameat,renameat2";
  const std::string fault = moment == Moment::Copy ? "" : ":error=EIO";
  kind.runner = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls,
                 "-e", "inject=" + calls + fault + ":signal=" + std::to_string(signalNumber) +
                           ":when=1"};
  for (const std::string& word : RunnerWords()) kind.runner.push_back(word);
  return kind;
}

// One start at a time: a file being written while another thread forks is
// held open in that child, and the program copied into it cannot be run.
std::mutex Starting;

void EndsLeavingNothing(Moment moment, int signalNumber) {
  SCOPED_TRACE(SignalText(signalNumber));
  ProgramRun program(KindFor(moment, signalNumber));
  {
    const std::lock_guard<std::mutex> one(Starting);
    ASSERT_NO_FATAL_FAILURE(program.Start());
  }
  TerminalRun& run = program.Terminal();
  if (moment == Moment::Prompt) {
    program.Type("stage1");
    ASSERT_TRUE(ReadUntil(run, ">stage1", 5000));
    ASSERT_EQ(kill(run.pid, signalNumber), 0);
  } else {
    program.Type("stage1.dat" + EnterKey);
  }
  ASSERT_TRUE(WaitForExit(run, 20000)) << testing::PrintToString(run.output);
  EXPECT_EQ(run.endSignal, signalNumber) << "exit status " << run.exitStatus;
  EXPECT_EQ(run.output.find(Success), std::string::npos);
  program.ExpectProgramFiles({});
  termios modes{};
  ASSERT_EQ(tcgetattr(run.master, &modes), 0);
  EXPECT_TRUE(SameModes(modes, run.initialModes)) << "terminal modes not restored";
  EXPECT_GT(run.output.rfind("\x1b[?2004l"), run.output.rfind("\x1b[?2004h"))
      << "bracketed paste left on";
}

// Runs beside each other, each in a terminal of its own.
constexpr unsigned RunsAtOnce = 6;

// Each moment's signals, found before any of the suite's threads starts:
// an emulator may not survive a signal sent to itself once threads have run.
std::vector<int> SignalsAt[3];

void EachSignalAt(Moment moment) {
  const std::vector<int>& signals = SignalsAt[static_cast<int>(moment)];
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < RunsAtOnce; ++i) {
    workers.emplace_back([&] {
      for (std::size_t at = next++; at < signals.size(); at = next++) {
        EndsLeavingNothing(moment, signals[at]);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
}

class NativeEndingSignal : public testing::Test {
 protected:
  // A core dump would only slow each run down.
  static void SetUpTestSuite() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    const std::vector<int> ending = EndingSignals();
    SignalsAt[static_cast<int>(Moment::Prompt)] = ending;
    SignalsAt[static_cast<int>(Moment::Copy)] = InjectedSignals(ending);
    SignalsAt[static_cast<int>(Moment::Rename)] = InjectedSignals(ending);
  }
};

TEST_F(NativeEndingSignal, AtThePromptRestoresTheTerminal) {
  EachSignalAt(Moment::Prompt);
}

TEST_F(NativeEndingSignal, AtTheCopyLeavesNoWorkingCopy) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/strace")) << "install strace";
  EachSignalAt(Moment::Copy);
}

TEST_F(NativeEndingSignal, AtTheRenameLeavesNoNewFile) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/strace")) << "install strace";
  EachSignalAt(Moment::Rename);
}

}  // namespace

#include "platform/posix/terminal/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/posix/terminal/key_event_input.h"
#include "platform/posix/terminal/terminal_type.h"
#include "tests/support/key_events.h"
#include "tests/support/program_command.h"
#include "tests/support/same_modes.h"
#include "tests/support/signal_name.h"

namespace {

// The terminal as the child holding it sees it.
int HeldTerminal = -1;

const std::string PasteOn = "\x1b[?2004h";
const std::string PasteOff = "\x1b[?2004l";

bool IsRaw(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | IEXTEN)) == 0 && (modes.c_iflag & ICRNL) == 0 &&
         (modes.c_lflag & ISIG) != 0 && (modes.c_oflag & OPOST) != 0 &&
         (modes.c_oflag & ONLCR) != 0;
}

// A real pseudo-terminal; the test plays the terminal at the master side.
class TerminalModes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(terminal, &ownModes), 0);
    ASSERT_FALSE(IsRaw(ownModes)) << "a new pseudo-terminal starts in canonical mode";
  }
  void TearDown() override {
    ReleaseTerminal();
    close(terminal);
    close(master);
  }
  termios Modes() {
    termios modes{};
    EXPECT_EQ(tcgetattr(terminal, &modes), 0);
    return modes;
  }
  // What the program wrote to the terminal, up to and including the text
  // awaited; empty when it did not come within a few seconds.
  std::string ReadUntil(const std::string& awaited) {
    std::string seen;
    while (seen.find(awaited) == std::string::npos) {
      pollfd ready{master, POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) return "";
      char bytes[256];
      const ssize_t count = read(master, bytes, sizeof bytes);
      if (count <= 0) return "";
      seen.append(bytes, static_cast<std::size_t>(count));
    }
    return seen;
  }

  int master = -1;
  int terminal = -1;
  termios ownModes{};
};

TEST_F(TerminalModes, HoldingSetsRawInputAndPasteReleasingRestoresBoth) {
  ASSERT_TRUE(HoldTerminal(terminal, true));
  EXPECT_TRUE(IsRaw(Modes()));
  EXPECT_EQ(ReadUntil(PasteOn), PasteOn);
  ReleaseTerminal();
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  EXPECT_EQ(ReadUntil(PasteOff), PasteOff);
}

TEST_F(TerminalModes, APipeIsNoTerminalAndIsLeftAlone) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(HoldTerminal(ends[0], true));
  close(ends[0]);
  close(ends[1]);
}

TEST_F(TerminalModes, TypedKeysArriveAtOnceUntranslatedAndUnechoed) {
  ASSERT_TRUE(HoldTerminal(terminal, true));
  ASSERT_EQ(ReadUntil(PasteOn), PasteOn);
  ASSERT_EQ(write(master, "a\r", 2), 2);
  // Canonical mode would hold these back until a line ended.
  pollfd ready{terminal, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 5000), 1);
  char bytes[2];
  ASSERT_EQ(read(terminal, bytes, 2), 2);
  EXPECT_EQ(std::string(bytes, 2), "a\r");
  ASSERT_EQ(write(terminal, "Z\n", 2), 2);
  // No echo came before the program's own output, and its newline still ends a line.
  EXPECT_EQ(ReadUntil("Z\r\n"), "Z\r\n");
}

// Set for one test, the environment as it was afterwards.
class TerminalType {
 public:
  explicit TerminalType(const char* type) {
    const char* before = std::getenv("TERM");
    hadType_ = before != nullptr;
    if (hadType_) before_ = before;
    setenv("TERM", type, 1);
  }
  ~TerminalType() {
    if (hadType_) {
      setenv("TERM", before_.c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }

 private:
  bool hadType_ = false;
  std::string before_;
};

TEST(TerminalTypes, OnlyADumbTerminalTakesNoEscapeSequences) {
  {
    const TerminalType dumb("dumb");
    EXPECT_FALSE(TerminalTakesEscapeSequences());
  }
  for (const char* type : {"xterm", "xterm-256color", "tmux-256color", "linux"}) {
    const TerminalType named(type);
    EXPECT_TRUE(TerminalTakesEscapeSequences()) << type;
  }
}

TEST_F(TerminalModes, ADumbTerminalGetsRawModesButNoPasteSwitch) {
  ASSERT_TRUE(HoldTerminal(terminal, false));
  EXPECT_TRUE(IsRaw(Modes()));
  // Whatever the holding wrote comes before this mark.
  ASSERT_EQ(write(terminal, "held\n", 5), 5);
  EXPECT_EQ(ReadUntil("held\r\n"), "held\r\n");
  ReleaseTerminal();
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  ASSERT_EQ(write(terminal, "released\n", 9), 9);
  EXPECT_EQ(ReadUntil("released\r\n"), "released\r\n");
}

TEST_F(TerminalModes, KeysFromTheTerminalBecomeEvents) {
  ASSERT_TRUE(HoldTerminal(terminal, true));
  auto input = std::make_unique<KeyEventInput>();
  StartKeyEventInput(*input, terminal);
  const InputSource source = KeyEventInputSource(*input);
  const std::string typed = "x\x1b[D\x1b[200~'/a b.dat' \x1b[201~\r";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string characters;
  for (int i = 0; i < 11; ++i) {
    ASSERT_TRUE(source.waitForEvent(source.context, InfiniteWait));
    KeyEvent event{};
    EXPECT_TRUE(source.readEvent(source.context, event));
    characters += TextOf(event);
  }
  EXPECT_EQ(characters, std::string("x\0/a b.dat\r", 11));
}

// The program's side of each way out runs in a child, as the real program would.
class TerminalModesOnTheWayOut : public TerminalModes {
 protected:
  void TearDown() override {
    if (holder > 0) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    TerminalModes::TearDown();
  }
  // Starts a child that holds the terminal and then waits; returns when it holds it.
  pid_t StartHolder(bool controllingTerminal, void (*afterHold)()) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    HeldTerminal = terminal;
    holder = fork();
    if (holder == 0) {
      close(ready[0]);
      close(master);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP}) signal(s, SIG_DFL);
      if (controllingTerminal) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
      } else {
        setpgid(0, 0);  // a group of its own, not orphaned: Ctrl-Z can stop it
      }
      if (!HoldTerminal(terminal, true)) _exit(3);
      if (write(ready[1], "R", 1) != 1) _exit(4);
      if (afterHold != nullptr) afterHold();
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the child could not hold the terminal";
    close(ready[0]);
    EXPECT_EQ(ReadUntil(PasteOn), PasteOn);
    EXPECT_TRUE(IsRaw(Modes()));
    return holder;
  }
  int WaitForEnd(pid_t child) {
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    holder = -1;
    return status;
  }
  // Waits a few seconds at most: a way out that blocks must fail the test,
  // not hang it. False, the child still running, when it did not end.
  bool EndsPromptly(pid_t child, int& status, int options = 0) {
    for (int waited = 0; waited < 5000; waited += 10) {
      const pid_t ended = waitpid(child, &status, WNOHANG | options);
      if (ended == child) {
        if (!WIFSTOPPED(status)) holder = -1;
        return true;
      }
      if (ended < 0) return false;
      poll(nullptr, 0, 10);
    }
    return false;
  }
  void StopHolder(pid_t child, int stopSignal) {
    ASSERT_EQ(kill(child, stopSignal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
  }
  // Continues a stopped holder, sees raw mode come back, and sees the next
  // way out still restore.
  void ContinueHolderThenEndIt(pid_t child) {
    ASSERT_EQ(kill(child, SIGCONT), 0);
    EXPECT_NE(ReadUntil(PasteOn), "");
    EXPECT_TRUE(IsRaw(Modes()));
    ASSERT_EQ(kill(child, SIGTERM), 0);
    const int status = WaitForEnd(child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(SameModes(Modes(), ownModes));
  }

  pid_t holder = -1;
};

class FatalSignal : public TerminalModesOnTheWayOut, public testing::WithParamInterface<int> {};

TEST_P(FatalSignal, RestoresTheTerminalThenDiesOfTheSignal) {
  const int signalNumber = GetParam();
  const pid_t child = StartHolder(false, nullptr);
  ASSERT_EQ(kill(child, signalNumber), 0);
  const int status = WaitForEnd(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  EXPECT_NE(ReadUntil(PasteOff), "");
}

// Under an emulator a SIGSEGV or SIGBUS sent by another process may be taken
// by the emulator itself, which uses them for its own faults and cannot hold
// them off while it runs the program (once in some forty runs under
// qemu-aarch64-static): those two are sent to the program natively only.
std::vector<int> FatalSignalsSent() {
  std::vector<int> signals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT, SIGPIPE};
  if (!ProgramIsEmulated) signals.insert(signals.end(), {SIGSEGV, SIGBUS});
  return signals;
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal, testing::ValuesIn(FatalSignalsSent()),
                         SignalName());

// A terminal that takes no output: its output suspended (as by a stalled
// connection or XOFF), or its buffer full because nobody reads it.
enum class Stall { Suspended, BufferFull };

const char* StallName(Stall stall) {
  return stall == Stall::Suspended ? "Suspended" : "BufferFull";
}

void PrintTo(Stall stall, std::ostream* os) {
  *os << StallName(stall);
}

void StallTerminal(Stall stall, int master, int terminal) {
  if (stall == Stall::Suspended) {
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    return;
  }
  // A description of its own, so that the shared one keeps its blocking writes.
  const int writer = open(ptsname(master), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string filler(4096, 'x');
  while (write(writer, filler.data(), filler.size()) > 0) {
  }
  EXPECT_EQ(errno, EAGAIN);
  close(writer);
}

class FatalSignalOnAStalledTerminal : public TerminalModesOnTheWayOut,
                                      public testing::WithParamInterface<std::tuple<Stall, int>> {};

TEST_P(FatalSignalOnAStalledTerminal, RestoresTheModesAndDiesPromptly) {
  const auto [stall, signalNumber] = GetParam();
  const int statusFlags = fcntl(terminal, F_GETFL);
  const pid_t child = StartHolder(false, nullptr);
  ASSERT_NO_FATAL_FAILURE(StallTerminal(stall, master, terminal));
  ASSERT_EQ(kill(child, signalNumber), 0);
  int status = 0;
  ASSERT_TRUE(EndsPromptly(child, status)) << "blocked on the stalled terminal";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  EXPECT_EQ(fcntl(terminal, F_GETFL), statusFlags) << "the shared file status was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FatalSignalOnAStalledTerminal,
    testing::Combine(testing::Values(Stall::Suspended, Stall::BufferFull),
                     testing::Values(SIGTERM, SIGHUP, SIGINT)),
    [](const testing::TestParamInfo<std::tuple<Stall, int>>& info) {
      return std::string(StallName(std::get<0>(info.param))) +
             sigabbrev_np(std::get<1>(info.param));
    });

TEST_F(TerminalModesOnTheWayOut, CtrlZOnAStalledTerminalStillStopsAndContinues) {
  const int statusFlags = fcntl(terminal, F_GETFL);
  const pid_t child = StartHolder(false, nullptr);
  ASSERT_NO_FATAL_FAILURE(StallTerminal(Stall::Suspended, master, terminal));
  ASSERT_EQ(kill(child, SIGTSTP), 0);
  int status = 0;
  ASSERT_TRUE(EndsPromptly(child, status, WUNTRACED)) << "blocked on the stalled terminal";
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  ASSERT_EQ(kill(child, SIGCONT), 0);
  ASSERT_EQ(kill(child, SIGTERM), 0);
  ASSERT_TRUE(EndsPromptly(child, status)) << "blocked on the stalled terminal";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  EXPECT_EQ(fcntl(terminal, F_GETFL), statusFlags) << "the shared file status was changed";
}

TEST_F(TerminalModesOnTheWayOut, CtrlCTypedAtTheTerminalStillInterrupts) {
  const pid_t child = StartHolder(true, nullptr);
  ASSERT_EQ(write(master, "\x03", 1), 1);
  const int status = WaitForEnd(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  EXPECT_NE(ReadUntil(PasteOff), "");
}

TEST_F(TerminalModesOnTheWayOut, ExitWithoutReleaseRestores) {
  const pid_t child = StartHolder(false, [] {
    char key = 0;
    if (read(HeldTerminal, &key, 1) == 1) std::exit(1);
  });
  ASSERT_EQ(write(master, "q", 1), 1);
  const int status = WaitForEnd(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  EXPECT_NE(ReadUntil(PasteOff), "");
}

TEST_F(TerminalModesOnTheWayOut, CtrlZRestoresWhileStoppedAndRawModeComesBack) {
  const pid_t child = StartHolder(false, nullptr);
  StopHolder(child, SIGTSTP);
  EXPECT_TRUE(SameModes(Modes(), ownModes));
  EXPECT_NE(ReadUntil(PasteOff), "");
  ContinueHolderThenEndIt(child);
}

TEST_F(TerminalModesOnTheWayOut, ContinuedAfterAnyStopRawModeComesBack) {
  const pid_t child = StartHolder(false, nullptr);
  StopHolder(child, SIGSTOP);
  // The shell puts its own modes back while the program is stopped.
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &ownModes), 0);
  ContinueHolderThenEndIt(child);
}

}  // namespace

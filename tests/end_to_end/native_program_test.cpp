// The native trevok2tgr in a terminal, and with its input on a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_session.h"

namespace {

ProgramKind NativeProgram() {
  return {TREVOK_NATIVE_EXE, "trevok2tgr", {}, {}, "", 20, 10000, 10000, true};
}

class NativeConsole : public testing::TestWithParam<ConsoleCase> {};

TEST_P(NativeConsole, ShowsExactTextAndLeavesFiles) {
  RunConsoleCase(NativeProgram(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Runs, NativeConsole, testing::ValuesIn(ConsoleCases()),
                         [](const testing::TestParamInfo<ConsoleCase>& info) {
                           return std::string(info.param.name);
                         });

// What only the terminal source of the native program does.

TEST(NativeTerminal, PastedQuotedPathIsConverted) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string directory = program.Tree().work + "/dir with space";
  ASSERT_TRUE(MakeDirectory(directory));
  ASSERT_TRUE(WriteFileBytes(directory + "/stage 2.dat", ValidSource));
  const std::string path = directory + "/stage 2.dat";
  program.PasteBytes("\x1b[200~'" + path + "' \x1b[201~");
  ReadFor(program.Terminal(), 300);
  program.Type(EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(ConsoleText(path, Success));
  program.ExpectProgramFiles({"stage 2.enl", "stage 2.tgr"});
  program.ExpectConvertedFiles("stage 2");
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(NativeTerminal, RawWhileRunningRestoredAfterExit) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  TerminalRun& run = program.Terminal();
  termios modes{};
  // Start has seen canonical mode and echo off; the master side reports the
  // other modes of the terminal that the program has.
  ASSERT_EQ(tcgetattr(run.master, &modes), 0);
  EXPECT_NE(modes.c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";
  EXPECT_NE(modes.c_oflag & OPOST, 0u) << "output processing must stay on";
  EXPECT_EQ(modes.c_iflag & ICRNL, 0u) << "carriage return must not be translated";
  EXPECT_NE(run.output.find("\x1b[?2004h"), std::string::npos) << "bracketed paste not on";
  program.Type("nothere.dat" + EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  ASSERT_EQ(tcgetattr(run.master, &modes), 0);
  EXPECT_TRUE(SameModes(modes, run.initialModes)) << "terminal modes not restored";
  const std::size_t lastOff = run.output.rfind("\x1b[?2004l");
  ASSERT_NE(lastOff, std::string::npos) << "bracketed paste never turned off";
  EXPECT_GT(lastOff, run.output.rfind("\x1b[?2004h")) << "bracketed paste left on";
}

// A terminal that takes no output, as a stalled connection is: the program's
// side of it suspended.
class NativeStalledTerminal : public testing::TestWithParam<int> {};

TEST_P(NativeStalledTerminal, AFatalSignalRestoresTheModesAndEndsThere) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  TerminalRun& run = program.Terminal();
  const int programSide = open(ptsname(run.master), O_RDWR | O_NOCTTY);
  ASSERT_GE(programSide, 0);
  ASSERT_EQ(tcflow(programSide, TCOOFF), 0);
  ASSERT_EQ(kill(run.pid, GetParam()), 0);
  const bool ended = WaitForExit(run, 5000);
  close(programSide);
  ASSERT_TRUE(ended) << "blocked on the stalled terminal";
  EXPECT_EQ(run.endSignal, GetParam());
  termios modes{};
  ASSERT_EQ(tcgetattr(run.master, &modes), 0);
  EXPECT_TRUE(SameModes(modes, run.initialModes)) << "terminal modes not restored";
  program.ExpectProgramFiles({});
}

INSTANTIATE_TEST_SUITE_P(Signals, NativeStalledTerminal, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

struct HangupCase {
  const char* name;
  const char* hangupAction;  // as the shell's trap sets it before the program starts
  int endSignal;             // 0: the program ends by itself
};

class NativeHangup : public testing::TestWithParam<HangupCase> {};

// The terminal goes while "stage1" stands typed, a file of that name lies
// beside "stage1.dat", and outputs of their base name are already there:
// nothing is converted, nothing in the program directory is touched.
TEST_P(NativeHangup, EndsTheRunAndConvertsNothing) {
  const HangupCase& c = GetParam();
  ProgramKind kind = NativeProgram();
  kind.runner = {"/bin/sh", "-c", std::string("trap ") + c.hangupAction + " HUP; exec \"$0\""};
  ProgramRun program(kind);
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string before = "earlier output";
  ASSERT_TRUE(WriteFileBytes(program.Tree().work + "/stage1", ValidSource));
  ASSERT_TRUE(WriteFileBytes(program.Tree().program + "/stage1.tgr", before));
  ASSERT_TRUE(WriteFileBytes(program.Tree().program + "/stage1.enl", before));
  program.Type("stage1");
  ASSERT_TRUE(ReadUntil(program.Terminal(), ">stage1", 5000));
  TerminalRun& run = program.Terminal();
  ASSERT_TRUE(HangUp(run, 5000)) << "went on without its terminal";
  EXPECT_EQ(run.endSignal, c.endSignal);
  if (c.endSignal == 0) {
    EXPECT_EQ(run.exitStatus, 1);
  }
  program.ExpectProgramFiles({"stage1.enl", "stage1.tgr"});
  for (const char* output : {"/stage1.tgr", "/stage1.enl"}) {
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(program.Tree().program + output, bytes));
    EXPECT_EQ(bytes, before) << output << " was replaced";
  }
}

INSTANTIATE_TEST_SUITE_P(Dispositions, NativeHangup,
                         testing::Values(HangupCase{"SighupIgnored", "''", 0},
                                         HangupCase{"SighupDefault", "-", SIGHUP}),
                         [](const testing::TestParamInfo<HangupCase>& info) {
                           return std::string(info.param.name);
                         });

// A dumb terminal shows escape sequences as garbage: it gets none, neither
// the title nor the paste switch, and the text is the same to the byte.
TEST(NativeTerminal, DumbTerminalGetsPlainText) {
  ProgramKind kind = NativeProgram();
  kind.environment = {"TERM=dumb"};
  ProgramRun program(kind);
  ASSERT_NO_FATAL_FAILURE(program.Start());
  program.Type("stage1.dat" + EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  EXPECT_EQ(program.Terminal().output, OnTerminal(ConsoleText("stage1.dat", Success)));
  program.ExpectConvertedFiles("stage1");
}

struct PipedCase {
  const char* name;
  std::string input;
};

class NativePipedInput : public testing::TestWithParam<PipedCase> {};

// Input from a pipe is read as keys, and its end ends the line and the final
// wait: the program converts and exits without a terminal to wait on.
TEST_P(NativePipedInput, ConvertsAndExits) {
  struct ScopedTree {
    RunTree tree;
    ~ScopedTree() { RemoveRunTree(tree); }
  } scoped;
  const RunTree& tree = scoped.tree;
  ASSERT_TRUE(MakeRunTree(scoped.tree));
  ASSERT_TRUE(PlaceSources(tree));
  const std::string copy = tree.program + "/trevok2tgr";
  ASSERT_TRUE(CopyExecutable(TREVOK_NATIVE_EXE, copy));
  Launch launch;
  launch.arguments = {copy};
  launch.workingDirectory = tree.work;
  PipedRun run;
  const bool ended = RunWithPipes(launch, GetParam().input, 10000, run);
  EXPECT_TRUE(ended) << "did not end on the end of its input; wrote:\n" << run.output;
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, ConsoleText("stage1.dat", Success));
  EXPECT_EQ(DirectoryEntries(tree.program),
            (std::vector<std::string>{"stage1.enl", "stage1.tgr", "trevok2tgr"}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, NativePipedInput,
                         testing::Values(PipedCase{"LineWithNewline", "stage1.dat\n"},
                                         PipedCase{"LineWithoutNewline", "stage1.dat"}),
                         [](const testing::TestParamInfo<PipedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

// The native trevok2tgr in a terminal, and with its input on a pipe.
#include <gtest/gtest.h>
#include <termios.h>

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

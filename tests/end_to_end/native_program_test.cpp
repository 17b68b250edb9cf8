// The native trevok2tgr in a terminal, and with its input on a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console_session.h"
#include "native_program.h"
#include "other_users.h"
#include "platform/posix/terminal/key_decoder.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/held_lock.h"
#include "tests/support/program_command.h"
#include "tests/support/same_modes.h"
#include "tests/support/signal_name.h"
#include "tests/support/strace_words.h"

namespace {

class NativeConsole : public testing::TestWithParam<Named<ConsoleCase>> {};

TEST_P(NativeConsole, ShowsExactTextAndLeavesFiles) {
  RunConsoleCase(NativeProgram(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Runs, NativeConsole, NamedValuesIn(ConsoleCases()), CaseName());

// What only the terminal source of the native program does.

TEST(NativeTerminal, PastedQuotedPathIsConverted) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string directory = program.Tree().work + "/dir with space";
  ASSERT_TRUE(fs::create_directory(directory));
  ASSERT_TRUE(WriteFileBytes(directory + "/stage 2.dat", ValidSource));
  const std::string path = directory + "/stage 2.dat";
  program.PasteBytes("\x1b[200~'" + path + "' \x1b[201~");
  ReadFor(program.Terminal(), 300);
  program.Type(EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(ConsoleText(path, program.Saved("stage 2")));
  program.ExpectProgramFiles({"stage 2.enl", "stage 2.tgr"});
  program.ExpectConvertedFiles("stage 2");
}

struct DropCase {
  const char* name;
  const char* fileName;  // in "My Maps" in the working directory
  std::string (*typed)(const std::string& path);
};

const DropCase DropCases[] = {
    {"SingleQuotedWithSpace", "stage 2.dat", [](const std::string& p) { return SingleQuoted(p) + " "; }},
    {"SingleQuoted", "stage 2.dat", SingleQuoted},
    {"SingleQuotedWithQuote", "Tom's 2.dat", [](const std::string& p) { return SingleQuoted(p) + " "; }},
    {"BackslashEscaped", "stage 2.dat", BackslashEscaped},
    {"FileUri", "stage 2.dat", FileUri},
    {"BareWithSpace", "stage 2.dat", [](const std::string& p) { return p + " "; }},
};

class NativeDrop : public testing::TestWithParam<Named<DropCase>> {
 protected:
  // Starts the program with the source in place; the path that the terminal types for it.
  std::string Start() {
    EXPECT_NO_FATAL_FAILURE(program.Start());
    const std::string directory = program.Tree().work + "/My Maps";
    EXPECT_TRUE(fs::create_directory(directory));
    const std::string path = directory + "/" + GetParam().fileName;
    EXPECT_TRUE(WriteFileBytes(path, ValidSource));
    return path;
  }
  std::string BaseName() const {
    const std::string name = GetParam().fileName;
    return name.substr(0, name.rfind('.'));
  }
  ProgramRun program{NativeProgram()};
};

TEST_P(NativeDrop, InOneWriteIsConverted) {
  const std::string path = Start();
  ASSERT_FALSE(testing::Test::HasFailure());
  program.PasteBytes(GetParam().typed(path));
  ASSERT_TRUE(ReadUntil(program.Terminal(), ">" + path, 5000)) << "the path is not echoed";
  program.Type(EnterKey);
  ASSERT_NO_FATAL_FAILURE(EndAfterOutcome(program.Terminal()));
  program.ExpectConsole(ConsoleText(path, program.Saved(BaseName())));
  program.ExpectProgramFiles({BaseName() + ".enl", BaseName() + ".tgr"});
  program.ExpectConvertedFiles(BaseName());
}

// A user may type quotes and escapes: keys that come one at a time are the
// path as it is written.
TEST_P(NativeDrop, AByteAtATimeIsTheLiteralText) {
  const std::string path = Start();
  ASSERT_FALSE(testing::Test::HasFailure());
  const std::string literal = GetParam().typed(path);
  program.Type(literal + EnterKey);
  ASSERT_NO_FATAL_FAILURE(EndAfterOutcome(program.Terminal()));
  program.ExpectConsole(ConsoleText(
      literal,
      "Error converting file -> " + CopyFailureText(literal) + "\nThere is no file at that path."));
  program.ExpectProgramFiles({});
}

INSTANTIATE_TEST_SUITE_P(Forms, NativeDrop, NamedValuesIn(DropCases), CaseName());

struct DecoyDropCase {
  const char* name;
  const char* fileName;   // in "My Maps" in the working directory
  const char* decoyName;  // beside it: what a name that lost its quotes or its end would be
  std::string (*typed)(const std::string& path);
  bool marked;  // in paste markers; otherwise in one write, as typed
};

std::string DoubleQuoted(const std::string& path) {
  std::string word = "\"";
  for (const char c : path) word += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return word + "\"";
}

constexpr char QuotedName[] = "my \"best\" map.dat";
constexpr char QuotedDecoy[] = "my best map.dat";
constexpr char SpaceEndedName[] = "stage 2.dat ";
constexpr char SpaceEndedDecoy[] = "stage 2.dat";

const DecoyDropCase DecoyDropCases[] = {
    {"QuotesSingleQuoted", QuotedName, QuotedDecoy, [](const std::string& p) { return SingleQuoted(p) + " "; }, false},
    {"QuotesSingleQuotedPasted", QuotedName, QuotedDecoy, SingleQuoted, true},
    {"QuotesEscaped", QuotedName, QuotedDecoy, [](const std::string& p) { return BackslashEscaped(p) + " "; }, false},
    {"QuotesEscapedPasted", QuotedName, QuotedDecoy, BackslashEscaped, true},
    {"QuotesFileUri", QuotedName, QuotedDecoy, FileUri, false},
    {"QuotesFileUriPasted", QuotedName, QuotedDecoy, FileUri, true},
    {"QuotesBare", QuotedName, QuotedDecoy, [](const std::string& p) { return p + " "; }, false},
    {"QuotesBarePasted", QuotedName, QuotedDecoy, [](const std::string& p) { return p + " "; }, true},
    {"QuotesDoubleQuotedPasted", QuotedName, QuotedDecoy, DoubleQuoted, true},
    {"SpaceEndSingleQuoted", SpaceEndedName, SpaceEndedDecoy, [](const std::string& p) { return SingleQuoted(p) + " "; }, false},
    {"SpaceEndSingleQuotedPasted", SpaceEndedName, SpaceEndedDecoy, SingleQuoted, true},
    {"SpaceEndEscaped", SpaceEndedName, SpaceEndedDecoy, BackslashEscaped, false},
    {"SpaceEndEscapedThenSpace", SpaceEndedName, SpaceEndedDecoy, [](const std::string& p) { return BackslashEscaped(p) + " "; }, false},
    {"SpaceEndEscapedPasted", SpaceEndedName, SpaceEndedDecoy, BackslashEscaped, true},
    {"SpaceEndEscapedThenSpacePasted", SpaceEndedName, SpaceEndedDecoy, [](const std::string& p) { return BackslashEscaped(p) + " "; }, true},
    {"SpaceEndFileUri", SpaceEndedName, SpaceEndedDecoy, FileUri, false},
    {"SpaceEndFileUriPasted", SpaceEndedName, SpaceEndedDecoy, FileUri, true},
    {"SpaceEndDoubleQuotedPasted", SpaceEndedName, SpaceEndedDecoy, DoubleQuoted, true},
};

class NativeDecoyDrop : public testing::TestWithParam<Named<DecoyDropCase>> {};

// The dropped file's name holds double quotes, or ends in a space; beside it
// lies a decoy named as it would be without them, which is no map: the
// dropped file converts, and the decoy is never opened.
TEST_P(NativeDecoyDrop, TheDroppedFileConvertsNeverTheDecoy) {
  const DecoyDropCase& c = GetParam();
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string directory = program.Tree().work + "/My Maps";
  ASSERT_TRUE(fs::create_directory(directory));
  const std::string path = directory + "/" + c.fileName;
  ASSERT_TRUE(WriteFileBytes(path, ValidSource));
  ASSERT_TRUE(WriteFileBytes(directory + "/" + c.decoyName, std::string("not a map")));
  const std::string name = c.fileName;
  const std::string baseName = name.substr(0, name.rfind('.'));
  const std::string typed = c.typed(path);
  program.PasteBytes(c.marked ? "\x1b[200~" + typed + "\x1b[201~" : typed);
  ASSERT_TRUE(ReadUntil(program.Terminal(), ">" + path, 5000))
      << "the path is not echoed: " << testing::PrintToString(program.Terminal().output);
  ReadFor(program.Terminal(), 100);
  program.Type(EnterKey);
  ASSERT_NO_FATAL_FAILURE(EndAfterOutcome(program.Terminal()));
  program.ExpectConsole(ConsoleText(path, program.Saved(baseName)));
  program.ExpectProgramFiles({baseName + ".enl", baseName + ".tgr"});
  program.ExpectConvertedFiles(baseName);
}

INSTANTIATE_TEST_SUITE_P(Forms, NativeDecoyDrop, NamedValuesIn(DecoyDropCases), CaseName());

// The sources beside the program directory; the executable's copy in it.
std::string PrepareRun(const RunTree& tree) {
  if (!PlaceSources(tree)) return "";
  const std::string copy = tree.program + "/trevok2tgr";
  return CopyExecutable(TREVOK_NATIVE_EXE, copy) ? copy : "";
}

struct ScopedTerminal {
  TerminalRun run;
  ~ScopedTerminal() { FinishRun(run); }
};

// Keys typed before the prompt shows, an Enter among them, reach the editor as typed.
TEST(NativeTerminal, PathAndEnterTypedAheadAreTyped) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ScopedTerminal terminal;
  ASSERT_TRUE(StartInTerminal(Launch{ProgramCommand(copy), {}, tree.work}, terminal.run));
  Paste(terminal.run, "stage1.dat" + EnterKey);
  ASSERT_NO_FATAL_FAILURE(EndAfterOutcome(terminal.run));
  EXPECT_NE(terminal.run.output.find(">stage1.dat\r\n" + Success), std::string::npos)
      << testing::PrintToString(terminal.run.output);
  EXPECT_EQ(FilesIn(tree.program),
            (std::set<std::string>{"stage1.enl", "stage1.tgr", "trevok2tgr"}));
}

// Collects output until the text shows after the first `from` bytes.
bool ReadUntilAfter(TerminalRun& run, const std::string& text, std::size_t from,
                    int timeoutMilliseconds) {
  for (int waited = 0; run.output.find(text, from) == std::string::npos; waited += 20) {
    if (waited >= timeoutMilliseconds) return false;
    ReadFor(run, 20);
  }
  return true;
}

// The last of what the terminal showed from `from` on, printable in a report.
std::string Shown(const std::string& output, std::size_t from = 0) {
  constexpr std::size_t Limit = 1500;
  const std::size_t start = output.size() > from + Limit ? output.size() - Limit : from;
  return testing::PrintToString(output.substr(std::min(start, output.size())));
}

// Lines that, run by a shell, print LEAKED-42; as typed they print only themselves.
std::string LeakingLines(std::size_t atLeast, const std::string& lineBreak) {
  std::string lines;
  while (lines.size() < atLeast) lines += "echo LEAKED-$((6*7))" + lineBreak;
  return lines;
}

std::string Pasted(const std::string& text) {
  return "\x1b[200~" + text + "\x1b[201~";
}

struct ShellCase {
  const char* name;
  std::string atPrompt;     // then Enter is typed
  std::string atFinalWait;  // all in one write
};

const ShellCase ShellCases[] = {
    {"PasteAndBurstOverOneRead", Pasted(LeakingLines(300, "\r")), LeakingLines(300, "\r")},
    {"PasteAndBurstOverFourKilobytes", Pasted(LeakingLines(5000, "\n")), LeakingLines(5000, "\r")},
    {"PastesOverFourKilobytes", Pasted(LeakingLines(5000, "\r\n")),
     Pasted(LeakingLines(20000, "\r"))},
};

class NativeFromShell : public testing::TestWithParam<Named<ShellCase>> {};

// Started from an interactive shell: a paste at the prompt and a burst or
// paste at the final wait all go to the program, none of it to the shell,
// which afterwards runs what is typed to it.
TEST_P(NativeFromShell, NothingMeantForTheProgramIsRunByTheShell) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  ScopedTerminal terminal;
  TerminalRun& run = terminal.run;
  const Launch shell{{"/bin/bash", "--norc", "--noprofile", "-i"},
                     {"PS1=shell$ ", "HISTFILE=/dev/null", "INPUTRC=/dev/null", "TERM=xterm"},
                     tree.work};
  ASSERT_TRUE(StartInTerminal(shell, run));
  ASSERT_TRUE(ReadUntil(run, "shell$ ", 10000)) << Shown(run.output);
  std::string command;
  for (const std::string& word : ProgramCommand(copy)) command += SingleQuoted(word) + " ";
  Paste(run, command + "\r");
  ASSERT_TRUE(ReadUntil(run, "then press Enter:\r\n\r\n>", 10000))
      << Shown(run.output);
  Paste(run, GetParam().atPrompt);
  ReadFor(run, 100);
  TypeKeys(run, EnterKey, 0);
  ASSERT_TRUE(ReadUntil(run, PressAnyKey, 10000)) << Shown(run.output);
  ReadFor(run, FinalKeyPauseMilliseconds);
  const std::size_t finalWait = run.output.size();
  Paste(run, GetParam().atFinalWait);
  ASSERT_TRUE(ReadUntilAfter(run, "shell$ ", finalWait, 10000))
      << "the shell did not come back: " << Shown(run.output, finalWait);
  const std::size_t shellBack = run.output.size();
  Paste(run, "echo ALIVE-$((2+3))\r");
  EXPECT_TRUE(ReadUntilAfter(run, "ALIVE-5", shellBack, 10000))
      << "the shell ran nothing typed to it: " << Shown(run.output, shellBack);
  EXPECT_EQ(run.output.find("LEAKED-42"), std::string::npos)
      << "the shell ran what was meant for the program: "
      << Shown(run.output, finalWait);
  // The whole paste was one line: its line breaks pressed no Enter.
  const std::string pastedLines = "echo LEAKED-$((6*7))echo LEAKED-$((6*7))";
  const std::string failureBefore = CopyFailureText(pastedLines);
  EXPECT_NE(run.output.find(failureBefore.substr(0, failureBefore.size() - 1)), std::string::npos)
      << Shown(run.output);
  Paste(run, "exit\r");
  EXPECT_TRUE(WaitForExit(run, 10000)) << "the shell did not exit";
}

INSTANTIATE_TEST_SUITE_P(Inputs, NativeFromShell, NamedValuesIn(ShellCases), CaseName());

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
                         SignalName());

struct HangupCase {
  const char* name;
  const char* hangupAction;  // as the shell's trap sets it before the program starts
  int endSignal;             // 0: the program ends by itself
};

class NativeHangup : public testing::TestWithParam<Named<HangupCase>> {};

// The terminal goes while "stage1" stands typed, a file of that name lies
// beside "stage1.dat", and outputs of their base name are already there:
// nothing is converted, nothing in the program directory is touched.
TEST_P(NativeHangup, EndsTheRunAndConvertsNothing) {
  const HangupCase& c = GetParam();
  ProgramKind kind = NativeProgram();
  kind.runner = {"/bin/sh", "-c", std::string("trap ") + c.hangupAction + " HUP; exec \"$@\"",
                 "sh"};
  for (const std::string& word : RunnerWords()) kind.runner.push_back(word);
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
    EXPECT_EQ(ReadFileBytes<std::string>(program.Tree().program + output), before)
        << output << " was replaced";
  }
}

INSTANTIATE_TEST_SUITE_P(Dispositions, NativeHangup,
                         testing::Values(HangupCase{"SighupIgnored", "''", 0},
                                         HangupCase{"SighupDefault", "-", SIGHUP}),
                         CaseName());

// A dumb terminal shows escape sequences as garbage: it gets none, neither
// the title nor the paste switch, and the text is the same to the byte.
TEST(NativeTerminal, DumbTerminalGetsPlainText) {
  ProgramKind kind = NativeProgram();
  kind.environment = {"TERM=dumb"};
  ProgramRun program(kind);
  ASSERT_NO_FATAL_FAILURE(program.Start());
  program.Type("stage1.dat" + EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  EXPECT_EQ(program.Terminal().output, OnTerminal(ConsoleText("stage1.dat", program.Saved("stage1"))));
  program.ExpectConvertedFiles("stage1");
}

struct KeysAfterEnterCase {
  const char* name;
  std::string keys;  // typed right after the Enter that ends the path, 30 ms apart
};

class NativeKeysAfterEnter : public testing::TestWithParam<Named<KeysAfterEnterCase>> {};

// A second Enter, or a held key's repeats, come within the half second after
// the outcome and are not taken for the key that ends the final wait; a key
// a second later ends it.
TEST_P(NativeKeysAfterEnter, DoNotEndTheFinalWait) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  TerminalRun& run = program.Terminal();
  program.Type("stage1.dat" + EnterKey);
  TypeKeys(run, GetParam().keys, 30);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(ConsoleText("stage1.dat", program.Saved("stage1")));
  program.ExpectConvertedFiles("stage1");
}

INSTANTIATE_TEST_SUITE_P(Keys, NativeKeysAfterEnter,
                         testing::Values(KeysAfterEnterCase{"SecondEnter", "\r"},
                                         KeysAfterEnterCase{"HeldEnterRepeating", "\r\r\r\r\r\r"},
                                         KeysAfterEnterCase{"HeldLetterRepeating", "xxxxxx"}),
                         CaseName());

// The final wait still stands: a key typed now ends it, and the screen is
// stage1.dat's conversion.
void ExpectAKeyNowEndsTheWait(ProgramRun& program) {
  TerminalRun& run = program.Terminal();
  TypeKeys(run, "x", 0);
  ASSERT_TRUE(WaitForExit(run, 10000)) << "a key after the half second did not end the wait";
  EXPECT_EQ(run.exitStatus, 1);
  program.ExpectConsole(ConsoleText("stage1.dat", program.Saved("stage1")));
}

// The program started at its prompt, stage1.dat typed and converted, and
// the final wait shown.
void ReachTheFinalWait(ProgramRun& program) {
  ASSERT_NO_FATAL_FAILURE(program.Start());
  program.Type("stage1.dat" + EnterKey);
  ASSERT_TRUE(ReadUntil(program.Terminal(), PressAnyKey, 10000))
      << testing::PrintToString(program.Terminal().output);
}

class NativeKeyLateInTheDroppedHalfSecond : public testing::TestWithParam<Named<KeysAfterEnterCase>> {};

// Keys that come 0.45 s after the outcome shows are dropped, also those
// whose bytes are decoded only after the half second is over; a key at 0.6 s
// ends the wait.
TEST_P(NativeKeyLateInTheDroppedHalfSecond, IsDroppedAndALaterKeyEndsTheWait) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(ReachTheFinalWait(program));
  TerminalRun& run = program.Terminal();
  // An emulated program sees the key later than it was sent, by more than
  // the half second leaves.
  const int sentAt = ProgramIsEmulated ? 300 : 450;
  ReadFor(run, sentAt);
  Paste(run, GetParam().keys);
  ReadFor(run, 600 - sentAt);
  ASSERT_FALSE(HasExited(run)) << "a key within the half second ended the final wait, status "
                               << run.exitStatus << ", signal " << run.endSignal;
  ExpectAKeyNowEndsTheWait(program);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NativeKeyLateInTheDroppedHalfSecond,
    testing::Values(KeysAfterEnterCase{"Escape", "\x1b"},
                    KeysAfterEnterCase{"Arrow", "\x1b[A"},
                    KeysAfterEnterCase{"Paste", "\x1b[200~/home/u/a.dat \x1b[201~"}),
    CaseName());

struct SplitKeyCase {
  const char* name;
  std::string begun;  // sent within the half second
  std::string rest;   // sent after it, within the patience of what was begun
};

class NativeKeyFinishedAfterTheDroppedHalfSecond
    : public testing::TestWithParam<Named<SplitKeyCase>> {};

// A paste or a character begun 0.45 s after the outcome shows and finished
// 0.1 s later, after the half second, is dropped whole: its end is no key of
// its own. A key at 0.8 s ends the wait.
TEST_P(NativeKeyFinishedAfterTheDroppedHalfSecond, IsDroppedWholeAndALaterKeyEndsTheWait) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(ReachTheFinalWait(program));
  TerminalRun& run = program.Terminal();
  const int sentAt = ProgramIsEmulated ? 300 : 450;
  // Within a character's patience, and past the half second.
  const int restAfter = 100;
  static_assert(restAfter < CharacterPatienceMilliseconds, "the rest comes within the patience");
  ReadFor(run, sentAt);
  Paste(run, GetParam().begun);
  ReadFor(run, restAfter);
  Paste(run, GetParam().rest);
  ReadFor(run, 800 - sentAt - restAfter);
  ASSERT_FALSE(HasExited(run)) << "the end of a key begun within the half second ended the final "
                                  "wait, status "
                               << run.exitStatus << ", signal " << run.endSignal;
  ExpectAKeyNowEndsTheWait(program);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NativeKeyFinishedAfterTheDroppedHalfSecond,
    testing::Values(SplitKeyCase{"Paste", "\x1b[200~/x/", "y.dat \x1b[201~"},
                    SplitKeyCase{"Character", "\xC3", "\xA9"},
                    SplitKeyCase{"CharacterOfFourBytes", "\xF0\x9F", "\x8E\xAE"}),
    CaseName());

struct LoneByteCase {
  const char* name;
  std::string byte;
};

class NativeLoneByteAtTheFinalWait : public testing::TestWithParam<Named<LoneByteCase>> {};

// On a terminal of a one-byte encoding a key sends one byte that in UTF-8
// would begin a character: é in ISO-8859-1, a Cyrillic letter in KOI8-R.
// Sent alone after the half second, it ends the wait once its patience is over.
TEST_P(NativeLoneByteAtTheFinalWait, EndsTheWait) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(ReachTheFinalWait(program));
  TerminalRun& run = program.Terminal();
  ReadFor(run, 800);
  Paste(run, GetParam().byte);
  ASSERT_TRUE(WaitForExit(run, 10000)) << "a lone byte did not end the wait";
  EXPECT_EQ(run.exitStatus, 1);
  program.ExpectConsole(ConsoleText("stage1.dat", program.Saved("stage1")));
}

INSTANTIATE_TEST_SUITE_P(Bytes, NativeLoneByteAtTheFinalWait,
                         testing::Values(LoneByteCase{"LatinSmallEWithAcute", "\xE9"},
                                         LoneByteCase{"LeadOfTwo", "\xC3"},
                                         LoneByteCase{"LeadOfFour", "\xF0"}),
                         CaseName());

// At the prompt too: a lone byte shows as its echo once its patience is
// over, without waiting for the key after it.
TEST(NativeTerminal, LoneByteAtThePromptIsEchoedOnceItsPatienceIsOver) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  TerminalRun& run = program.Terminal();
  program.Type("stage1.dat");
  Paste(run, "\xE9");
  ASSERT_TRUE(ReadUntil(run, "stage1.dat\xEF\xBF\xBD", 10000))
      << "no echo of the lone byte: " << testing::PrintToString(run.output);
  program.Type(BackspaceKey + EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(ConsoleText("stage1.dat\xEF\xBF\xBD\b \b", program.Saved("stage1")));
  program.ExpectConvertedFiles("stage1");
}

struct HeldLockCase {
  const char* name;
  bool interrupted;  // Ctrl-C while it waits; otherwise the lock is given up
};

class NativeHeldLock : public testing::TestWithParam<Named<HeldLockCase>> {};

// Another process holds the program directory's lock: the run says so at
// once, under the echo, and waits without another word until the lock is
// free, then converts; Ctrl-C ends the wait at once, the terminal restored
// and nothing made.
TEST_P(NativeHeldLock, SaysItWaitsThenConvertsOrEndsOnCtrlC) {
  ProgramRun program(NativeProgram());
  ASSERT_NO_FATAL_FAILURE(program.Start());
  TerminalRun& run = program.Terminal();
  HeldDirectoryLock lock;
  ASSERT_TRUE(lock.Hold(program.Tree().program));
  program.Type("stage1.dat" + EnterKey);
  const std::string waiting = OnTerminal(Prompt + "stage1.dat" + WaitNoticeText);
  ASSERT_TRUE(ReadUntil(run, waiting, 10000)) << testing::PrintToString(run.output);
  ReadFor(run, 1000);
  EXPECT_EQ(run.output.substr(run.output.find(OnTerminal(Prompt))), waiting)
      << "more was written while it waited";
  ASSERT_FALSE(HasExited(run)) << "it did not wait";
  program.ExpectProgramFiles({});

  if (GetParam().interrupted) {
    TypeKeys(run, "\x03", 0);
    ASSERT_TRUE(WaitForExit(run, 10000)) << "Ctrl-C did not end the wait";
    EXPECT_EQ(run.endSignal, SIGINT);
    termios modes{};
    ASSERT_EQ(tcgetattr(run.master, &modes), 0);
    EXPECT_TRUE(SameModes(modes, run.initialModes)) << "terminal modes not restored";
    EXPECT_GT(run.output.rfind("\x1b[?2004l"), run.output.rfind("\x1b[?2004h"))
        << "bracketed paste left on";
    program.ExpectProgramFiles({});
    return;
  }
  lock.Release();
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(ConsoleText("stage1.dat" + WaitNoticeText, program.Saved("stage1")));
  program.ExpectProgramFiles({"stage1.enl", "stage1.tgr"});
  program.ExpectConvertedFiles("stage1");
}

INSTANTIATE_TEST_SUITE_P(Ends, NativeHeldLock,
                         testing::Values(HeldLockCase{"LockGivenUp", false},
                                         HeldLockCase{"CtrlC", true}),
                         CaseName());

// A signal that arrives while the ENL's new file stands written, before it
// takes the output's name (strace injects it at that rename, which does not
// happen): the run dies of it, leaving neither the working copy nor the new
// file, the TGR saved and the earlier ENL as it was.
TEST(NativeKilledMidSave, LeavesNoWorkingCopyOrNewFile) {
  const std::string strace = "/usr/bin/strace";
  ASSERT_TRUE(fs::exists(strace)) << strace << " is missing: install strace";
  ProgramKind kind = NativeProgram();
  kind.runner = {strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
                 "-e", "inject=rename,renameat,renameat2:error=EIO:signal=SIGTERM:when=2"};
  for (const std::string& word : RunnerWords()) kind.runner.push_back(word);
  ProgramRun program(kind);
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string earlier = "earlier output";
  ASSERT_TRUE(WriteFileBytes(program.Tree().program + "/stage1.enl", earlier));
  TerminalRun& run = program.Terminal();
  program.Type("stage1.dat" + EnterKey);
  ASSERT_TRUE(WaitForExit(run, 20000)) << testing::PrintToString(run.output);
  EXPECT_EQ(run.endSignal, SIGTERM);
  EXPECT_EQ(run.output.find(Success), std::string::npos);
  program.ExpectProgramFiles({"stage1.enl", "stage1.tgr"});
  EXPECT_EQ(ReadFileBytes<std::string>(program.Tree().program + "/stage1.tgr"), ExpectedTgr);
  EXPECT_EQ(ReadFileBytes<std::string>(program.Tree().program + "/stage1.enl"), earlier);
  termios modes{};
  ASSERT_EQ(tcgetattr(run.master, &modes), 0);
  EXPECT_TRUE(SameModes(modes, run.initialModes)) << "terminal modes not restored";
}

// A call of a conversion that fails, injected by strace: the stage it
// belongs to fails with its text and the line that says why, from the
// system's error, and leaves the earlier outputs. The first fsync is the TGR
// file's new file's, the second the ENL's, the third the folder's, after
// both renames: it fails the ENL save, as the outputs may not be on the
// disk. The first rename is the TGR file's. The working copy is written
// through pwrite where it is not copied in the kernel.
struct InjectedFaultCase {
  const char* name;
  std::vector<std::string> injections;  // strace's -e inject= of each
  const char* failure;  // null: the copy stage's
  std::string reason;
  bool tgrNew;
  bool enlNew;
};

const std::string Renames = "rename,renameat,renameat2";

const InjectedFaultCase InjectedFaultCases[] = {
    {"TgrFlushMeetsADiskError", {"fsync:error=EIO:when=1"}, TgrSaveFailureText, DiskErrorReason,
     false, false},
    {"EnlFlushMeetsADiskError", {"fsync:error=EIO:when=2"}, EnlSaveFailureText, DiskErrorReason,
     true, false},
    {"FolderFlushMeetsADiskError", {"fsync:error=EIO:when=3"}, EnlSaveFailureText,
     DiskErrorReason, true, true},
    {"TgrFlushOverItsQuota", {"fsync:error=EDQUOT:when=1"}, TgrSaveFailureText, QuotaUsedUpReason,
     false, false},
    {"TgrRenameOnADiskMadeReadOnly", {Renames + ":error=EROFS:when=1"}, TgrSaveFailureText,
     ReadOnlyDiskReason, false, false},
    {"EnlRenameOnADiskMadeReadOnly", {Renames + ":error=EROFS:when=2"}, EnlSaveFailureText,
     ReadOnlyDiskReason, true, false},
    {"TgrRenameRefusedOtherwise", {Renames + ":error=EXDEV:when=1"}, TgrSaveFailureText,
     "The system refused the save (error 18).", false, false},
    {"CopyOverItsQuota", {"copy_file_range:error=EXDEV", "pwrite64:error=EDQUOT:when=1"}, nullptr,
     QuotaUsedUpReason, false, false},
    {"CopyMeetsADiskError", {"copy_file_range:error=EXDEV", "pwrite64:error=EIO:when=1"}, nullptr,
     DiskErrorReason, false, false},
};

class NativeInjectedFault : public testing::TestWithParam<Named<InjectedFaultCase>> {};

TEST_P(NativeInjectedFault, FailsItsStageSayingWhy) {
  const InjectedFaultCase& c = GetParam();
  ASSERT_TRUE(fs::exists(StracePath)) << StracePath << " is missing: install strace";
  std::vector<std::string> options;
  for (const std::string& injection : c.injections) {
    options.insert(options.end(), {"-e", "inject=" + injection});
  }
  ProgramKind kind = NativeProgram();
  kind.runner = StraceWords(options);
  for (const std::string& word : RunnerWords()) kind.runner.push_back(word);
  ProgramRun program(kind);
  ASSERT_NO_FATAL_FAILURE(program.Start());
  const std::string earlier = "earlier output";
  for (const char* name : {"/stage1.tgr", "/stage1.enl"}) {
    ASSERT_TRUE(WriteFileBytes(program.Tree().program + name, earlier));
  }
  program.Type("stage1.dat" + EnterKey);
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  const std::string failure = c.failure != nullptr ? c.failure : CopyFailureText("stage1.dat");
  program.ExpectConsole(ConsoleText("stage1.dat", FailurePrefix + failure + "\n" + c.reason));
  program.ExpectProgramFiles({"stage1.enl", "stage1.tgr"});
  EXPECT_EQ(ReadFileBytes<std::string>(program.Tree().program + "/stage1.tgr"),
            c.tgrNew ? ExpectedTgr : earlier);
  EXPECT_EQ(ReadFileBytes<std::string>(program.Tree().program + "/stage1.enl"),
            c.enlNew ? ExpectedEnl : earlier);
}

INSTANTIATE_TEST_SUITE_P(Calls, NativeInjectedFault, NamedValuesIn(InjectedFaultCases),
                         CaseName());

// The victim of what another user, the planter, plants.
constexpr unsigned VictimId = OtherUserId;
constexpr unsigned PlanterId = 4242;

struct PlantedCase {
  const char* name;
  mode_t programDirectoryMode;  // the victim's when not sticky, root's when sticky
  // Run as the planter, in the program directory, with the victim's private file.
  std::vector<std::string> (*plant)(const std::string& program, const std::string& secret);
  const char* failure;  // null: the run converts
  const char* reason;   // the line after it, the folder filling its %s
};

const PlantedCase PlantedCases[] = {
    // In a folder the planter may write: a link at the TGR's name to the
    // victim's private file, a FIFO that nobody reads at the ENL's.
    {"LinkAndFifo", 0777,
     [](const std::string& program, const std::string& secret) {
       return std::vector<std::string>{
           "/bin/sh", "-c",
           "ln -s '" + secret + "' '" + program + "/stage1.tgr' && mkfifo -m 0666 '" + program +
               "/stage1.enl'"};
     },
     nullptr, nullptr},
    // In a sticky folder a co-user's entry is theirs: the save fails, and it stays.
    {"CoUsersFileInAStickyFolder", 01777,
     [](const std::string& program, const std::string&) {
       return std::vector<std::string>{
           "/bin/sh", "-c",
           "printf planted > '" + program + "/stage1.tgr' && chmod 0666 '" + program +
               "/stage1.tgr'"};
     },
     TgrSaveFailureText, "Another entry named stage1.tgr is in the way in %s."},
};

class NativePlantedOutputs : public testing::TestWithParam<Named<PlantedCase>> {};

// Another user plants entries at the outputs' names before the victim's run:
// nothing planted is written through or waited on, and the victim's private
// file stays as it was. The program is a copy outside the build tree, which
// the other users may not enter.
TEST_P(NativePlantedOutputs, AreNeverWrittenThrough) {
  const PlantedCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(AssertUsersCanBeSwitched());
  const RunTree tree;
  const std::string home = tree.root / "home";
  const std::string secret = home + "/notes.txt";
  const std::string notes = "the victim's own notes";
  ASSERT_TRUE(fs::create_directory(home));
  ASSERT_TRUE(WriteFileBytes(secret, notes));
  ASSERT_TRUE(GiveTo(secret, VictimId, 0600) && GiveTo(home, VictimId, 0700));
  ASSERT_TRUE(PlaceSources(tree));
  ASSERT_TRUE(GiveTo(tree.work + "/stage1.dat", VictimId, 0644) &&
              GiveTo(tree.work, VictimId, 0755));
  const std::string copy = tree.program + "/trevok2tgr";
  ASSERT_TRUE(CopyExecutable(TREVOK_NATIVE_EXE, copy) && GiveTo(copy, VictimId, 0755));
  const bool sticky = (c.programDirectoryMode & S_ISVTX) != 0;
  ASSERT_TRUE(GiveTo(tree.program, sticky ? 0 : VictimId, c.programDirectoryMode));

  PipedRun planted;
  ASSERT_TRUE(RunWithPipes(Launch{AsUser(PlanterId, c.plant(tree.program, secret)), {}, "/"}, "",
                           10000, planted));
  ASSERT_EQ(planted.exitStatus, 0) << planted.output;
  // A reader that never reads keeps the FIFO open, so that a write there would be taken.
  const std::string fifo = tree.program + "/stage1.enl";
  const int reader = fs::is_fifo(fifo) ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
  const std::set<std::string> plants = FilesIn(tree.program);
  const std::string plantedTgr = ReadFileBytes<std::string>(tree.program + "/stage1.tgr");

  PipedRun run;
  const bool ended = RunWithPipes(
      Launch{AsUser(VictimId, ProgramCommand(copy)), {}, tree.work}, "stage1.dat\n", 20000, run);

  EXPECT_TRUE(ended) << "waited on what was planted; wrote:\n" << run.output;
  char reason[FailureReasonSize] = "";
  if (c.reason != nullptr) std::snprintf(reason, sizeof reason, c.reason, tree.program.c_str());
  EXPECT_EQ(run.output, ConsoleText("stage1.dat", c.failure == nullptr
                                                     ? SavedOutcome("stage1", tree.program)
                                                     : "Error converting file -> " +
                                                           std::string(c.failure) + "\n" +
                                                           reason));
  EXPECT_EQ(ReadFileBytes<std::string>(secret), notes);
  EXPECT_EQ(FilesIn(tree.program), plants) << "a new file or the working copy is left";
  if (c.failure == nullptr) {
    for (const char* output : {"/stage1.tgr", "/stage1.enl"}) {
      struct stat status {};
      ASSERT_EQ(lstat((tree.program + output).c_str(), &status), 0);
      EXPECT_TRUE(S_ISREG(status.st_mode)) << output << " is not a new file";
      EXPECT_EQ(status.st_uid, VictimId) << output;
    }
    EXPECT_EQ(ReadFileBytes<std::string>(tree.program + "/stage1.tgr"), ExpectedTgr);
    EXPECT_EQ(ReadFileBytes<std::string>(tree.program + "/stage1.enl"), ExpectedEnl);
  } else {
    EXPECT_EQ(ReadFileBytes<std::string>(tree.program + "/stage1.tgr"), plantedTgr);
  }
  if (reader >= 0) {
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0) << "something was written into the FIFO";
    close(reader);
  }
}

INSTANTIATE_TEST_SUITE_P(Plants, NativePlantedOutputs, NamedValuesIn(PlantedCases), CaseName());

struct PipedCase {
  const char* name;
  std::string input;
};

class NativePipedInput : public testing::TestWithParam<Named<PipedCase>> {};

// Input from a pipe is read as keys, and its end ends the line and the final
// wait: the program converts and exits without a terminal to wait on.
TEST_P(NativePipedInput, ConvertsAndExits) {
  const RunTree tree;
  const std::string copy = PrepareRun(tree);
  ASSERT_FALSE(copy.empty());
  Launch launch;
  launch.arguments = ProgramCommand(copy);
  launch.workingDirectory = tree.work;
  PipedRun run;
  const bool ended = RunWithPipes(launch, GetParam().input, 10000, run);
  EXPECT_TRUE(ended) << "did not end on the end of its input; wrote:\n" << run.output;
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, ConsoleText("stage1.dat", SavedOutcome("stage1", tree.program)));
  EXPECT_EQ(FilesIn(tree.program),
            (std::set<std::string>{"stage1.enl", "stage1.tgr", "trevok2tgr"}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, NativePipedInput,
                         testing::Values(PipedCase{"LineWithNewline", "stage1.dat\n"},
                                         PipedCase{"LineWithoutNewline", "stage1.dat"}),
                         CaseName());

}  // namespace

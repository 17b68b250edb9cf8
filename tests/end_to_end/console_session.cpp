/*
 * Runs the program in a terminal against a fresh directory tree and compares what it wrote, its
 * exit status and its files with expected values. The free functions build the expected texts and
 * check the files, while ProgramRun holds the tree and the terminal run that its methods share.
 * Start must come first, then keys, then ExpectOutcomeThenKeyEnds, and last the checks of console
 * and files. RunConsoleCase takes one table entry through that order. Output gathers in run_, so
 * the console checks judge everything since the start, either as bytes or as a rendered screen.
 */
#include "console_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>

#include "screen_model.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"

// These strings are built at start-up in the order they stand here, so a later one may use an
// earlier one. A static object in another file cannot count on their being ready.
const std::string Success = "File converted successfully!";
const std::string FailurePrefix = "Error converting file -> ";
const std::string EnterKey = "\r";
const std::string BackspaceKey = "\x7f";
const std::string Title = "Trevok_2_Tgr";
// Ends at the mark without a newline because the echo follows on the same row.
const std::string Prompt =
    "*** Trevok-2-Tgr ***\nType or drag & drop a file path, then press Enter:\n\n>";
const std::string PressAnyKey = "Press any key to exit...";
const std::string WaitNoticeText = "\nWaiting for another conversion in this folder to finish...";
// An empty header (14 bytes), a 3 x 2 map, no units.
const std::string ValidSource = std::string(6, '\0') + "\x11\x11\x22\x22\x33\x44\x44\x44" +
                                std::string("\x03\x00\x02\x00", 4) + "\x01\x02\x03\x04\x05\x06" +
                                std::string(2, '\0');
// The length is given because the literal holds zero bytes, at the first of which a plain
// conversion to a string would stop. The size and the six map bytes are those of ValidSource.
const std::string ExpectedTgr =
    std::string("TGR\x10\x03\x00\x02\x00", 8) + "\x01\x02\x03\x04\x05\x06";
const std::string ExpectedEnl = std::string("ENL\0\0\0\0\0", 8);

namespace {

// The terminal sequence that sets the window title, ended by BEL. Where bytes are compared
// exactly, the output must begin with it.
const std::string TitleSequence = "\x1b]0;" + Title + "\a";
// A first length byte of 32 is too long for the first header text.
const std::string CorruptedSource = "\x20";

// The bracketed-paste switch is the terminal source's own business, checked
// on its own; it is taken out before the console text is compared.
std::string WithoutPasteSwitch(std::string bytes) {
  for (const std::string sequence : {"\x1b[?2004h", "\x1b[?2004l"}) {
    // Searches from the start again after each removal, until the sequence is nowhere left.
    for (std::size_t at; (at = bytes.find(sequence)) != std::string::npos;) {
      bytes.erase(at, sequence.size());
    }
  }
  return bytes;
}

}  // namespace

std::string SavedOutcome(const std::string& baseName, const std::string& shownDirectory) {
  return Success + "\nSaved " + baseName + ".tgr and " + baseName + ".enl in " + shownDirectory;
}

std::string ConsoleText(const std::string& echo, const std::string& outcome) {
  // The outcome brings no newline of its own: the first one here ends its row, and the next two
  // leave two empty rows above the closing line.
  return Prompt + echo + "\n" + outcome + "\n" + "\n\n" + PressAnyKey + "\n";
}

std::string GivenFilesText(const std::vector<GivenFile>& files) {
  std::string text = Prompt;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Prompt already ends with the first file's mark. For later files the previous outcome's row
    // has ended, so this newline leaves an empty row before the mark. With one file the result
    // equals that of ConsoleText.
    if (i > 0) text += "\n>";
    text += files[i].echo + "\n" + files[i].outcome + "\n";
  }
  return text + "\n\n" + PressAnyKey + "\n";
}

// Unlike SavedOutcome, this is one row with its newline, such as "stage1.dat: saved stage1.tgr and
// stage1.enl in /p".
std::string SavedLine(const std::string& path, const std::string& baseName,
                      const std::string& shownDirectory) {
  return path + ": saved " + baseName + ".tgr and " + baseName + ".enl in " + shownDirectory +
         "\n";
}

std::string FailedLine(const std::string& path, const std::string& said) {
  return path + ": " + said + "\n";
}

std::string ConvertedSummary(int converted, int files) {
  return std::to_string(converted) + " of " + std::to_string(files) + " files converted\n";
}

std::string CheckedSummary(int passed, int files) {
  return std::to_string(passed) + " of " + std::to_string(files) + " files passed the check\n";
}

std::string OnTerminal(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return bytes;
}

void ExpectProgramFiles(const RunTree& tree, const std::string& executableName,
                        std::vector<std::string> names) {
  // As a set, the names may come in any order or twice; a file too many fails the check just as a
  // missing one does.
  std::set<std::string> expected(names.begin(), names.end());
  expected.insert(executableName);
  EXPECT_EQ(FilesIn(tree.program), expected);
}

void ExpectConvertedFiles(const RunTree& tree, const std::string& baseName) {
  EXPECT_EQ(ReadFileBytes<std::string>(tree.program + "/" + baseName + ".tgr"), ExpectedTgr);
  EXPECT_EQ(ReadFileBytes<std::string>(tree.program + "/" + baseName + ".enl"), ExpectedEnl);
}

bool PlaceSources(const RunTree& tree) {
  // Stops at the first failure. create_directory gives false for a folder that already exists, so
  // a tree can be filled only once, and a ProgramRun started only once.
  return WriteFileBytes(tree.work + "/stage1.dat", ValidSource) &&
         WriteFileBytes(tree.work + "/broken.dat", CorruptedSource) &&
         fs::create_directory(tree.work + "/maps dir") &&
         WriteFileBytes(tree.work + "/maps dir/stage 2.dat", ValidSource);
}

ProgramRun::~ProgramRun() {
  // Runs before the members are destroyed, so the run is finished while tree_ still exists, also
  // when a failed assertion cut the test short.
  FinishRun(run_);
}

void ProgramRun::Start(const std::vector<std::string>& arguments) {
  ASSERT_TRUE(fs::is_regular_file(kind_.executable))
      << kind_.executable << " is missing" << kind_.missingHint;
  ASSERT_TRUE(PlaceSources(tree_));
  // The copy is what runs, so that the outputs are looked for beside it and not beside the build.
  const std::string copy = tree_.program + "/" + kind_.executableName;
  ASSERT_TRUE(CopyExecutable(kind_.executable, copy));
  Launch launch;
  // The order is runner, copy, arguments; with an empty runner the copy itself is the command.
  launch.arguments = kind_.runner;
  launch.arguments.push_back(copy);
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.environment = kind_.environment;
  launch.workingDirectory = tree_.work;
  // The end of Prompt. The terminal's CR comes before the LF, so this pair is found in the raw
  // bytes too.
  ASSERT_TRUE(StartUntilShown(launch, run_, "\n>", kind_.startMilliseconds))
      << "no prompt; the console shows:\n" << Shown() << "\nexit status " << run_.exitStatus;
  // Wine's console takes its terminal out of echo only a moment after the
  // prompt shows; keys typed before would be echoed by the terminal too.
  ASSERT_TRUE(WaitForRawInput(run_, kind_.stepMilliseconds))
      << "the terminal stays in canonical mode or echo at the prompt";
}

void ProgramRun::Type(const std::string& keys) {
  TypeKeys(run_, keys, kind_.keyPauseMilliseconds);
}

void ProgramRun::PasteBytes(const std::string& bytes) {
  Paste(run_, bytes);
}

void ProgramRun::ExpectOutcomeThenKeyEnds(int status) {
  ASSERT_TRUE(ReadUntil(run_, PressAnyKey, kind_.stepMilliseconds))
      << "no outcome; the console shows:\n" << Shown();
  // Neither the release of Enter nor this second may end the final wait.
  ReadFor(run_, FinalKeyPauseMilliseconds);
  ASSERT_FALSE(HasExited(run_)) << "ended before a key was pressed";
  // Taken after the pause, so that whatever came late with the outcome is not counted as written
  // after the key.
  const std::string beforeKey = run_.output;
  TypeKeys(run_, "x", 0);
  ASSERT_TRUE(WaitForExit(run_, kind_.stepMilliseconds)) << "a key did not end the run";
  EXPECT_EQ(run_.exitStatus, status);
  if (kind_.exactBytes) {
    EXPECT_EQ(WithoutPasteSwitch(run_.output.substr(beforeKey.size())), "")
        << "written after the key";
  } else {
    // More bytes may come here, as long as the text they leave on the screen is the same.
    EXPECT_EQ(RenderScreen(run_.output).text, RenderScreen(beforeKey).text)
        << "the screen changed after the key";
  }
}

void ProgramRun::ExpectConsole(const std::string& text) {
  if (kind_.exactBytes) {
    EXPECT_EQ(WithoutPasteSwitch(run_.output), TitleSequence + OnTerminal(text));
    return;
  }
  const Screen screen = RenderScreen(run_.output);
  // The expected text is rendered too, so that an echo such as "stagx\b \be" becomes "stage" on
  // both sides.
  EXPECT_EQ(screen.text, RenderScreen(OnTerminal(text)).text)
      << "drawn by " << testing::PrintToString(run_.output);
  EXPECT_EQ(screen.title, Title);
}

// The member hides the free function of the same name, hence the leading :: in the call.
void ProgramRun::ExpectProgramFiles(std::vector<std::string> names) {
  ::ExpectProgramFiles(tree_, kind_.executableName, std::move(names));
}

void ProgramRun::ExpectConvertedFiles(const std::string& baseName) {
  ::ExpectConvertedFiles(tree_, baseName);
}

std::string ProgramRun::Saved(const std::string& baseName) const {
  return SavedOutcome(baseName, kind_.shownPath(tree_.program));
}

std::string ProgramRun::Shown() {
  return kind_.exactBytes ? testing::PrintToString(run_.output) : RenderScreen(run_.output).text;
}

// In BackspaceAndQuotes the first Backspace meets an empty line and echoes nothing, and neither
// quote is echoed. The second Backspace takes back the x, as "\b \b", which leaves maps dir/stage
// 2.dat.
std::vector<ConsoleCase> ConsoleCases() {
  return {
      {"Converts", "stage1.dat" + EnterKey, "stage1.dat", Success,
       {"stage1.enl", "stage1.tgr"}},
      {"BackspaceAndQuotes",
       BackspaceKey + "\"maps dir/stagx" + BackspaceKey + "e 2.dat\"" + EnterKey,
       "maps dir/stagx\b \be 2.dat",
       Success,
       {"stage 2.enl", "stage 2.tgr"}},
      {"MissingFile", "nothere.dat" + EnterKey, "nothere.dat",
       FailurePrefix + CopyFailureText("nothere.dat") + "\nThere is no file at that path.", {}},
      {"Folder", "maps dir" + EnterKey, "maps dir",
       FailurePrefix + CopyFailureText("maps dir") + "\nThat is a folder, not a file.", {}},
      // Windows cannot make such a name full: it names nothing, and is not too long.
      {"OnlySpaces", "   " + EnterKey, "   ",
       FailurePrefix + CopyFailureText("   ") + "\nThere is no file at that path.", {}},
      {"CorruptedFile", "broken.dat" + EnterKey, "broken.dat",
       FailurePrefix + HeaderFailureText + "\n" + CorruptedSourceLine, {}},
      {"EmptyLine", EnterKey, "", FailurePrefix + CopyFailureText("") + "\nNo path was given.",
       {}},
  };
}

std::string CaseOutcome(const ConsoleCase& c, const std::string& shownDirectory) {
  // Success alone marks a case whose full text depends on the directory; other outcomes are used
  // as they stand.
  if (c.outcome != Success) return c.outcome;
  // A case that succeeds must list at least one output. "stage 2.enl" is cut at its last dot to
  // "stage 2", which names both outputs.
  const std::string& first = c.outputs[0];
  return SavedOutcome(first.substr(0, first.rfind('.')), shownDirectory);
}

void RunConsoleCase(const ProgramKind& kind, const ConsoleCase& c) {
  ProgramRun program(kind);
  ASSERT_NO_FATAL_FAILURE(program.Start());
  program.Type(c.keys);
  // The default status of 1 holds for the successful cases too, since the path is typed.
  ASSERT_NO_FATAL_FAILURE(program.ExpectOutcomeThenKeyEnds());
  program.ExpectConsole(
      ConsoleText(c.echo, CaseOutcome(c, kind.shownPath(program.Tree().program))));
  ExpectCaseFiles(program.Tree(), kind.executableName, c);
}

void ExpectCaseFiles(const RunTree& tree, const std::string& executableName, const ConsoleCase& c) {
  ExpectProgramFiles(tree, executableName, c.outputs);
  // A failing case lists no outputs, so the check above has already required that the executable
  // is alone in its directory.
  if (!c.outputs.empty()) {
    const std::string& output = c.outputs[0];
    ExpectConvertedFiles(tree, output.substr(0, output.rfind('.')));
  }
  EXPECT_EQ(ReadFileBytes<std::string>(tree.work + "/stage1.dat"), ValidSource)
      << "the source was changed";
}

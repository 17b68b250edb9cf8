// One run of the built program as a user meets it: started in a terminal of
// its own from a fresh program directory, typed into key by key, its console
// text, exit status and program directory checked. The native program's bytes
// are checked exactly; the Windows program's screen, as Wine's console draws
// it with sequences of its own.
#pragma once

#include <string>
#include <vector>

#include "program_directory.h"
#include "pty_driver.h"

extern const std::string Success;
// What a failure's text follows.
extern const std::string FailurePrefix;
extern const std::string EnterKey;
extern const std::string BackspaceKey;
extern const std::string Title;
// The banner and the prompt, up to the mark behind which the path is echoed.
extern const std::string Prompt;
extern const std::string PressAnyKey;
// Written under the echo when the conversion must wait for another.
extern const std::string WaitNoticeText;
// A valid source and the outputs it gives.
extern const std::string ValidSource;
extern const std::string ExpectedTgr;
extern const std::string ExpectedEnl;
// The line after the failure of broken.dat, which every run finds in its
// working folder: its first text is too long.
// A constant, so that tables of other files can take it as they start.
constexpr char CorruptedSourceLine[] =
    "Text 1 of the header, at byte 0 (0x0), is 32 bytes long; at most 31 fit.";

// Keys that come within half a second of the outcome are not meant for the
// final wait and are dropped: a key meant to end it comes this long after
// the outcome shows, well past that.
constexpr int FinalKeyPauseMilliseconds = 1000;

// A success's outcome: its text and the line that says where the outputs
// went, in the program directory as the program names it.
std::string SavedOutcome(const std::string& baseName, const std::string& shownDirectory);

// What the program writes around the echo of the path, with "\n" for newlines.
std::string ConsoleText(const std::string& echo, const std::string& outcome);
// A file given on the command line: its echo and its outcome, as for ConsoleText.
struct GivenFile {
  std::string echo;
  std::string outcome;
};
// What the program writes for the files given: each echoed as if typed, the
// prompt's mark again before each after the first.
std::string GivenFilesText(const std::vector<GivenFile>& files);
// A script's run of files given: the line on standard output of a file that
// converted, the line on standard error of one that failed (what it says:
// its reason line, or its failure text where it has none), and the summary
// after more than one file.
std::string SavedLine(const std::string& path, const std::string& baseName,
                      const std::string& shownDirectory);
std::string FailedLine(const std::string& path, const std::string& said);
std::string ConvertedSummary(int converted, int files);
std::string CheckedSummary(int passed, int files);
// The same text as a terminal's output processing passes it on: CR LF for each newline.
std::string OnTerminal(const std::string& text);

// How one kind of build is started and how its console is judged.
struct ProgramKind {
  std::string executable;           // as built
  std::string executableName;       // its copy in the program directory
  std::vector<std::string> runner;  // what starts it, before its path
  std::vector<std::string> environment;
  // How the program names a file or folder of the tree: as it is natively,
  // on drive Z: under Wine.
  std::string (*shownPath)(const std::string& path);
  std::string missingHint;  // how to get the executable when it is not there
  int keyPauseMilliseconds;
  int startMilliseconds;
  int stepMilliseconds;
  bool exactBytes;
};

// The sources every run can reach from its working directory.
bool PlaceSources(const RunTree& tree);
// The program directory holds the executable and exactly these files.
void ExpectProgramFiles(const RunTree& tree, const std::string& executableName,
                        std::vector<std::string> names);
void ExpectConvertedFiles(const RunTree& tree, const std::string& baseName);

class ProgramRun {
 public:
  explicit ProgramRun(const ProgramKind& kind) : kind_(kind) {}
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Makes the tree, starts the program and waits for the prompt with the
  // terminal ready for keys; use under ASSERT_NO_FATAL_FAILURE.
  void Start(const std::vector<std::string>& arguments = {});
  void Type(const std::string& keys);
  void PasteBytes(const std::string& bytes);
  // The outcome shows; the program goes on waiting, ends on a key, with
  // status: 1 for a path typed, the outcome's for files given.
  void ExpectOutcomeThenKeyEnds(int status = 1);
  void ExpectConsole(const std::string& text);
  // The program directory holds the executable and exactly these files.
  void ExpectProgramFiles(std::vector<std::string> names);
  void ExpectConvertedFiles(const std::string& baseName);
  // The outcome of a success whose outputs are named baseName.
  std::string Saved(const std::string& baseName) const;

  TerminalRun& Terminal() { return run_; }
  const RunTree& Tree() const { return tree_; }

 private:
  std::string Shown();

  ProgramKind kind_;
  RunTree tree_;
  TerminalRun run_;
};

struct ConsoleCase {
  const char* name;
  std::string keys;
  std::string echo;
  std::string outcome;               // Success stands for the success of the first output
  std::vector<std::string> outputs;  // in the program directory, besides the executable
};

// Alike for both builds: success, failures, the empty line, editing.
std::vector<ConsoleCase> ConsoleCases();
// A case's outcome, with the program directory as the program names it.
std::string CaseOutcome(const ConsoleCase& c, const std::string& shownDirectory);
void RunConsoleCase(const ProgramKind& kind, const ConsoleCase& c);
// What a finished case leaves: its outputs beside the executable, the source unchanged.
void ExpectCaseFiles(const RunTree& tree, const std::string& executableName, const ConsoleCase& c);

#include "console/console_flow.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/path_line_editor.h"
#include "console/text_cells.h"
#include "conversion/conversion_driver.h"
#include "platform/console_io.h"
#include "platform/program_host.h"
#include "platform/script_streams.h"

namespace {

constexpr char Banner[] = "*** Trevok-2-Tgr ***\n";
// The echo of the path begins behind its last row.
constexpr char Prompt[] = "Type or drag & drop a file path, then press Enter:\n\n>";
constexpr char FinalWaitText[] = "\n\nPress any key to exit...\n";
// After a success: the names of the two outputs, then the folder saved into.
constexpr char SavedFormat[] = "Saved %s and %s in %s\n";
// The batch's lines, one a file, each beginning with the path as given: a
// conversion that succeeded, a check that passed, a failure (its reason line
// where it has one, else its text); then, after a run of more than one file,
// what came of them.
constexpr char SavedLineFormat[] = "%s: saved %s and %s in %s\n";
constexpr char CheckPassedFormat[] = "%s: OK, %d by %d tiles, %d units\n";
constexpr char FailedLineFormat[] = "%s: %s\n";
constexpr char ConvertedSummaryFormat[] = "%d of %d files converted\n";
constexpr char CheckedSummaryFormat[] = "%d of %d files passed the check\n";
// A script's run says on standard error, apart from the files' lines, that it waits.
constexpr char ScriptWaitNoticeText[] =
    "trevok2tgr: waiting for another conversion in the output folder to finish\n";
constexpr char AnswerNotWrittenText[] = "trevok2tgr: the answer could not be written\n";
constexpr char StartupFailureText[] = "Failure setting program path";

using Clock = std::chrono::steady_clock;

// Keys that reach a terminal or console this soon after the outcome shows
// were not meant for the final wait: a second Enter, a held key's repeats,
// anything typed while the conversion ran.
constexpr std::chrono::milliseconds KeysDroppedAfterOutcome{500};

// Reads and drops every event that comes before the deadline, also those of
// a key or paste that came before it and that are ready only after it.
void DropEventsUntil(const InputSource& input, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    if (!input.waitForEvent(input.context, wait)) {
      if (wait == 0) return;
      continue;
    }
    KeyEvent dropped{};
    // A console gone has nothing more to drop: the wait then ends at once.
    if (input.readEvent(input.context, dropped) && dropped.key == Key::ConsoleGone) return;
  }
}

// Any key that goes down ends the wait, modifiers included; releases do not.
// Typed input first drops what was not meant for it; a pipe's or a file's is
// taken as it comes, its end being Enter. A console gone ends it, and the
// run goes on to its end.
void WaitForKeyPress(const InputSource& input) {
  if (InputIsTyped()) DropEventsUntil(input, Clock::now() + KeysDroppedAfterOutcome);
  for (;;) {
    if (!input.waitForEvent(input.context, InfiniteWait)) return;
    KeyEvent event{};
    if (input.readEvent(input.context, event)) return;
  }
}

// Said once, from inside the conversion, when it must wait for another.
void ShowWaitNotice() {
  WriteConsoleText("\nWaiting for another conversion in this folder to finish...");
}

void SayWaitOnStandardError() {
  WriteStandardError(ScriptWaitNoticeText);
}

// Allocated once, exactly as long as the text, and kept until the process ends.
bool SettleProgramDirectory() {
  char path[PathBufferSize] = "";
  GetExecutablePath(path, sizeof path);
  RemoveLastPathElement(path);
  if (!IsExistingDirectory(path)) return false;
  const std::size_t size = std::strlen(path) + 1;
  char* directory = static_cast<char*>(std::malloc(size));
  if (directory == nullptr) return false;
  std::memcpy(directory, path, size);
  ProgramDirectory = directory;
  return true;
}

// A format filled with texts of any length and numbers.
template <typename... Values>
std::string Formatted(const char* format, Values... values) {
  const int length = std::snprintf(nullptr, 0, format, values...);
  if (length < 0) return "";
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), format, values...);
  return text.data();
}

// What a file given comes to: refused before its copy, converted in the run
// and noted there, or, without a run, checked.
ConversionOutcome TakeFile(const GivenFile& file, RunRecord* run, void (*waitNotice)()) {
  if (file.refusal != nullptr) return RefuseFile(file.path.c_str(), file.refusal);
  if (run == nullptr) return CheckFile(file.path.c_str());
  const ConversionOutcome outcome = ConvertFile(file.path.c_str(), *run, waitNotice);
  NoteConversion(*run, file.path.c_str(), outcome);
  return outcome;
}

// Shows a conversion's outcome under its echo.
void ShowOutcome(const ConversionOutcome& outcome, const RunRecord& run) {
  if (outcome.converted) {
    WriteConsoleText("\nFile converted successfully!\n");
    // Where the outputs went: not where the user stands.
    WriteConsoleText(Formatted(SavedFormat, EchoText(outcome.tgrName).c_str(),
                               EchoText(outcome.enlName).c_str(),
                               EchoText(run.outputDirectory).c_str())
                         .c_str());
    return;
  }
  // The failure may quote the path, which is shown as its echo was.
  const std::string failure = "\nError converting file -> " + EchoText(ConversionError) + "\n";
  WriteConsoleText(failure.c_str());
  if (outcome.reason[0] != '\0') {
    WriteConsoleText((EchoText(outcome.reason) + "\n").c_str());
  }
}

// Says of each list whose read failed that it could not be read, where
// write says it; false when one failed.
bool SayUnreadLists(const CommandLine& command, bool (*write)(const char* text)) {
  bool read = true;
  for (const PathList& list : command.lists) {
    if (!list.failed) continue;
    read = false;
    write(ListNotReadText(list.name).c_str());
  }
  return read;
}

// Each file in the order given, shown as if typed at the prompt; the run's
// status.
int ConvertGivenFiles(CommandLine& command, RunRecord& run, void (*waitNotice)()) {
  GivenFiles files;
  StartGivenFiles(files, command.files, command.lists);
  GivenFile file;
  bool allConverted = true;
  bool first = true;
  while (TakeGivenFile(files, file)) {
    if (!first) WriteConsoleText("\n>");
    first = false;
    // Shown as a typed path's echo is; converted by its real name.
    WriteConsoleText(EchoText(file.path).c_str());
    const ConversionOutcome outcome = TakeFile(file, &run, waitNotice);
    ShowOutcome(outcome, run);
    if (!outcome.converted) allConverted = false;
  }
  const bool listsRead = SayUnreadLists(command, [](const char* text) {
    WriteConsoleText(("\n" + std::string(text)).c_str());
    return true;
  });
  return allConverted && listsRead ? EveryFileDoneStatus : FileFailedStatus;
}

// Where a batch's lines go: true when the text was written whole. What
// converted or passed and the summary go to output, failures to errors.
using LineWriter = bool (*)(const char* text);

struct BatchStreams {
  LineWriter output;
  LineWriter errors;
};

bool WriteToConsole(const char* text) {
  WriteConsoleText(text);
  return true;
}

constexpr BatchStreams ConsoleStreams{WriteToConsole, WriteToConsole};
constexpr BatchStreams StandardStreams{WriteStandardOutput, WriteStandardError};

// The line of a file that converted (in run) or passed its check (no run).
std::string SuccessLine(const std::string& shown, const ConversionOutcome& outcome,
                        const RunRecord* run) {
  if (run == nullptr) {
    return Formatted(CheckPassedFormat, shown.c_str(), outcome.summary.width,
                     outcome.summary.height, outcome.summary.units);
  }
  return Formatted(SavedLineFormat, shown.c_str(), EchoText(outcome.tgrName).c_str(),
                   EchoText(outcome.enlName).c_str(), EchoText(run->outputDirectory).c_str());
}

// Converts each file given in the run, or without one checks it, in turn, a
// line for each where streams say; after more than one, what came of them.
// 0 when every one converted or passed, 1 otherwise. A line of a success or
// the summary that cannot be written ends the run there, with 1: what reads
// them has gone. A failure's that cannot be written is lost, and the status
// tells.
int RunBatch(CommandLine& command, RunRecord* run, const BatchStreams& streams,
             void (*waitNotice)()) {
  GivenFiles files;
  StartGivenFiles(files, command.files, command.lists);
  GivenFile file;
  int taken = 0;
  int passed = 0;
  for (; TakeGivenFile(files, file); ++taken) {
    const ConversionOutcome outcome = TakeFile(file, run, waitNotice);
    const std::string shown = EchoText(file.path);
    if (!outcome.converted) {
      const char* said = outcome.reason[0] != '\0' ? outcome.reason : ConversionError;
      streams.errors(Formatted(FailedLineFormat, shown.c_str(), EchoText(said).c_str()).c_str());
      continue;
    }
    ++passed;
    if (!command.quiet && !streams.output(SuccessLine(shown, outcome, run).c_str())) {
      WriteAnswerFailure(AnswerNotWrittenText);
      return FileFailedStatus;
    }
  }
  const bool listsRead = SayUnreadLists(command, streams.errors);
  if (taken > 1 && !command.quiet &&
      !streams.output(Formatted(run != nullptr ? ConvertedSummaryFormat : CheckedSummaryFormat,
                                passed, taken)
                          .c_str())) {
    WriteAnswerFailure(AnswerNotWrittenText);
    return FileFailedStatus;
  }
  return passed == taken && listsRead ? EveryFileDoneStatus : FileFailedStatus;
}

// An answer on the standard streams: its status, unless it could not be written.
int AnswerOnStandardStreams(const CommandLine& command) {
  if (WriteAnswerText(command.answer.c_str(), command.status != EveryFileDoneStatus)) {
    return command.status;
  }
  WriteAnswerFailure(AnswerNotWrittenText);
  return FileFailedStatus;
}

// What the program's own console shows: an answer, a check's lines, or the
// banner and the prompt, then each file given or the path typed; and then
// the final wait where the console is the program's. The run's status.
int RunWithConsole(CommandLine& command, RunRecord& run) {
  SetConsoleTitleText("Trevok_2_Tgr");
  int status = FileFailedStatus;
  bool consoleStays = true;
  if (command.kind == RunKind::Answer) {
    WriteConsoleText(command.answer.c_str());
    status = command.status;
  } else if (command.kind == RunKind::Check) {
    status = RunBatch(command, nullptr, ConsoleStreams, nullptr);
  } else {
    WriteConsoleText(Banner);
    WriteConsoleText(Prompt);
    if (GivesFiles(command)) {
      status = ConvertGivenFiles(command, run, ShowWaitNotice);
    } else {
      consoleStays = RunConsole(run);
    }
  }
  if (consoleStays && ConsoleRunEndsWithWait()) {
    WriteConsoleText(FinalWaitText);
    WaitForKeyPress(GetConsoleInput());
  }
  return status;
}

// Where no console could be had, nothing can be shown or waited for there.
// The files given are converted or checked all the same, and only the
// status tells; without them, or for an answer, there is nothing to do.
int RunWithoutConsole(CommandLine& command, RunRecord& run) {
  if (command.kind == RunKind::Check) return RunBatch(command, nullptr, ConsoleStreams, nullptr);
  if (command.kind == RunKind::Answer) return command.status;
  if (GivesFiles(command)) return ConvertGivenFiles(command, run, nullptr);
  ShowStartupFailure("Failure opening the console", "Error");
  return FileFailedStatus;
}

// Everything but the command line's reading: where the system's console
// programs answer, a run given files is a script's, its lines go there too
// and nothing waits; any other run has a console of its own.
int RunCommand(CommandLine& command) {
  const bool standardStreams = AnswersGoToStandardStreams();
  if (command.kind == RunKind::Answer && standardStreams) return AnswerOnStandardStreams(command);
  if (command.kind == RunKind::Check && standardStreams) {
    return RunBatch(command, nullptr, StandardStreams, nullptr);
  }
  const bool scriptRun =
      command.kind == RunKind::Convert && GivesFiles(command) && standardStreams;
  if (!SettleProgramDirectory()) {
    if (scriptRun) {
      WriteStandardError((std::string(StartupFailureText) + "\n").c_str());
    } else {
      ShowStartupFailure(StartupFailureText, "Error");
    }
    return command.kind == RunKind::Answer ? command.status : FileFailedStatus;
  }
  RunRecord run;
  const bool programFolder = command.outputDirectory.empty();
  StartRun(run, programFolder ? ProgramDirectory : command.outputDirectory.c_str(), programFolder);
  if (scriptRun) {
    StartScriptRun();
    return RunBatch(command, &run, StandardStreams, SayWaitOnStandardError);
  }
  const bool outputReopened = OpenConsole();
  const int status = HasConsole() ? RunWithConsole(command, run) : RunWithoutConsole(command, run);
  CloseConsole(outputReopened);
  return status;
}

}  // namespace

bool RunConsole(RunRecord& run) {
  // A line cut at its capacity is refused as too long, never taken for a shorter path.
  static_assert(PathLineCapacity > static_cast<std::size_t>(PathBufferSize),
                "the path line holds more than a path takes");
  GivenFile typed{"", nullptr};
  if (!ReadPathLine(GetConsoleInput(), GetConsoleOutput(), std::strrchr(Prompt, '\n') + 1,
                    typed.path)) {
    return false;
  }
  ShowOutcome(TakeFile(typed, &run, ShowWaitNotice), run);
  return true;
}

int RunProgram(int count, const char* const* words) {
  if (!RegisterProgramWindowClass()) return FileFailedStatus;
  CommandLine command = ReadCommandLine(count, words);
  const int status = RunCommand(command);
  CloseLists(command);
  return status;
}

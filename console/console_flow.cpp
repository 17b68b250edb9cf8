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

namespace {

constexpr char Banner[] = "*** Trevok-2-Tgr ***\n";
// The echo of the path begins behind its last row.
constexpr char Prompt[] = "Type or drag & drop a file path, then press Enter:\n\n>";
constexpr char FinalWaitText[] = "\n\nPress any key to exit...\n";
// After a success: the names of the two outputs, then the folder saved into.
constexpr char SavedFormat[] = "Saved %s and %s in %s\n";
// A check's line for each file: the path, then what was read or why it failed.
constexpr char CheckPassedFormat[] = "%s: OK, %d by %d tiles, %d units\n";
constexpr char CheckFailedFormat[] = "%s: %s\n";
constexpr char AnswerNotWrittenText[] = "trevok2tgr: the answer could not be written\n";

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
    input.readEvent(input.context, dropped);
  }
}

// Any key that goes down ends the wait, modifiers included; releases do not.
// Typed input first drops what was not meant for it; a pipe's or a file's is
// taken as it comes, its end being Enter. A wait without a limit that fails
// ends it, and the run goes on to its end.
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

// Converts the file at sourcePath in the run and shows its outcome, which it
// notes in the run. waitNotice is said if it must wait for another conversion.
ConversionOutcome ConvertAndShow(const char* sourcePath, RunRecord& run, void (*waitNotice)()) {
  const ConversionOutcome outcome = ConvertFile(sourcePath, run, waitNotice);
  NoteConversion(run, sourcePath, outcome);
  if (outcome.converted) {
    WriteConsoleText("\nFile converted successfully!\n");
    // Where the outputs went: not where the user stands.
    WriteConsoleText(Formatted(SavedFormat, EchoText(outcome.tgrName).c_str(),
                               EchoText(outcome.enlName).c_str(),
                               EchoText(run.outputDirectory).c_str())
                         .c_str());
    return outcome;
  }
  // The failure may quote the path, which is shown as its echo was.
  const std::string failure = "\nError converting file -> " + EchoText(ConversionError) + "\n";
  WriteConsoleText(failure.c_str());
  if (outcome.reason[0] != '\0') {
    WriteConsoleText((EchoText(outcome.reason) + "\n").c_str());
  }
  return outcome;
}

// Each file in the order given, shown as if typed at the prompt; the run's
// status is 0 only when every one converted.
void ConvertGivenFiles(const std::vector<const char*>& files, RunRecord& run,
                       void (*waitNotice)()) {
  bool allConverted = true;
  bool first = true;
  for (const char* sourcePath : files) {
    if (!first) WriteConsoleText("\n>");
    first = false;
    // Shown as a typed path's echo is; converted by its real name.
    WriteConsoleText(EchoText(sourcePath).c_str());
    if (!ConvertAndShow(sourcePath, run, waitNotice).converted) allConverted = false;
  }
  ProgramExitStatus = allConverted ? 0 : 1;
}

// Where a check's lines go: true when the text was written whole.
using LineWriter = bool (*)(const char* text);

bool WriteToConsole(const char* text) {
  WriteConsoleText(text);
  return true;
}

bool WriteToStandardOutput(const char* text) {
  return WriteAnswerText(text, false);
}

// Checks each file in the order given, a line for each and the failure's
// own line after it; 0 when every one passed, 1 otherwise. A line that
// cannot be written ends the run there, with 1.
int CheckGivenFiles(const std::vector<const char*>& files, LineWriter write) {
  int status = 0;
  for (const char* sourcePath : files) {
    const ConversionOutcome outcome = CheckFile(sourcePath);
    const std::string shown = EchoText(sourcePath);
    std::string lines;
    if (outcome.converted) {
      lines = Formatted(CheckPassedFormat, shown.c_str(), outcome.summary.width,
                        outcome.summary.height, outcome.summary.units);
    } else {
      status = 1;
      lines = Formatted(CheckFailedFormat, shown.c_str(), EchoText(ConversionError).c_str());
      if (outcome.reason[0] != '\0') lines += EchoText(outcome.reason) + "\n";
    }
    if (!write(lines.c_str())) {
      WriteAnswerFailure(AnswerNotWrittenText);
      return 1;
    }
  }
  return status;
}

// An answer on the standard streams: its status, or 1 when it could not be written.
int AnswerOnStandardStreams(const CommandLine& command) {
  if (WriteAnswerText(command.answer.c_str(), command.status != 0)) return command.status;
  WriteAnswerFailure(AnswerNotWrittenText);
  return 1;
}

}  // namespace

void RunConsole(RunRecord& run) {
  // A line cut at its capacity is refused as too long, never taken for a shorter path.
  static_assert(PathLineCapacity > static_cast<std::size_t>(PathBufferSize),
                "the path line holds more than a path takes");
  const std::string sourcePath =
      ReadPathLine(GetConsoleInput(), GetConsoleOutput(), std::strrchr(Prompt, '\n') + 1);
  ConvertAndShow(sourcePath.c_str(), run, ShowWaitNotice);
}

int RunProgram(int count, const char* const* words) {
  if (!RegisterProgramWindowClass()) return ProgramExitStatus;
  const CommandLine command = ReadCommandLine(count, words);
  if (command.kind != RunKind::Convert && AnswersGoToStandardStreams()) {
    ProgramExitStatus = command.kind == RunKind::Answer
                            ? AnswerOnStandardStreams(command)
                            : CheckGivenFiles(command.files, WriteToStandardOutput);
    return ProgramExitStatus;
  }
  if (command.kind == RunKind::Answer) ProgramExitStatus = command.status;
  if (!SettleProgramDirectory()) {
    ShowStartupFailure("Failure setting program path", "Error");
    return ProgramExitStatus;
  }
  RunRecord run;
  const bool programFolder = command.outputDirectory.empty();
  StartRun(run, programFolder ? ProgramDirectory : command.outputDirectory.c_str(), programFolder);
  const bool outputReopened = OpenConsole();
  if (!HasConsole()) {
    // Nothing could be shown or waited for there. The files given are
    // converted or checked all the same, and only the status tells;
    // without them, or for an answer, there is nothing to do.
    if (command.kind == RunKind::Check) {
      ProgramExitStatus = CheckGivenFiles(command.files, WriteToConsole);
    } else if (command.kind == RunKind::Convert && !command.files.empty()) {
      ConvertGivenFiles(command.files, run, nullptr);
    } else if (command.kind == RunKind::Convert) {
      ShowStartupFailure("Failure opening the console", "Error");
    }
    CloseConsole(outputReopened);
    return ProgramExitStatus;
  }
  SetConsoleTitleText("Trevok_2_Tgr");
  if (command.kind == RunKind::Answer) {
    WriteConsoleText(command.answer.c_str());
  } else if (command.kind == RunKind::Check) {
    ProgramExitStatus = CheckGivenFiles(command.files, WriteToConsole);
  } else {
    WriteConsoleText(Banner);
    WriteConsoleText(Prompt);
    if (!command.files.empty()) {
      ConvertGivenFiles(command.files, run, ShowWaitNotice);
    } else {
      RunConsole(run);
    }
  }
  WriteConsoleText(FinalWaitText);
  WaitForKeyPress(GetConsoleInput());
  CloseConsole(outputReopened);
  return ProgramExitStatus;
}

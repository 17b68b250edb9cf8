#include "console/console_flow.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/path_line_editor.h"
#include "console/text_cells.h"
#include "conversion/conversion_driver.h"
#include "platform/console_io.h"
#include "platform/program_host.h"

namespace {

constexpr char Banner[] = "*** Trevok-2-Tgr ***\n";
// The echo of the path begins behind its last row.
constexpr char Prompt[] = "Type or drag & drop a file path, then press Enter:\n\n>";

using Clock = std::chrono::steady_clock;

// Keys that reach a terminal or console this soon after the outcome shows
// were not meant for the final wait: a second Enter, a held key's repeats,
// anything typed while the conversion ran.
constexpr std::chrono::milliseconds KeysDroppedAfterOutcome{500};

// Reads and drops every event that comes before the deadline.
void DropEventsUntil(const InputSource& input, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    if (!input.waitForEvent(input.context, static_cast<int>(left.count()))) continue;
    InputRecord dropped{};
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
    InputRecord event{};
    input.readEvent(input.context, event);
    if (event.EventType == KeyEventType && event.Event.KeyEvent.bKeyDown != 0) return;
  }
}

// Said once, from inside the conversion, when it must wait for another.
void ShowWaitNotice() {
  WriteConsoleText("\nWaiting for another conversion in this folder to finish...");
}

// Allocated once, exactly as long as the text, and kept until the process ends.
bool SettleProgramDirectory() {
  char path[ExecutablePathCapacity] = "";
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

}  // namespace

void RunConsole() {
  const InputSource input = GetConsoleInput();
  const std::string path =
      ReadPathLine(input, GetConsoleOutput(), TextCells(std::strrchr(Prompt, '\n') + 1));
  if (ConvertFile(path.c_str())) {
    WriteConsoleText("\nFile converted successfully!\n");
  } else {
    // The failure may quote the path, which is shown as its echo was.
    const std::string failure = "\nError converting file -> " + EchoText(ConversionError) + "\n";
    WriteConsoleText(failure.c_str());
  }
  WriteConsoleText("\n\nPress any key to exit...\n");
  WaitForKeyPress(input);
}

int RunProgram() {
  if (!RegisterProgramWindowClass()) return ProgramExitStatus;
  if (!SettleProgramDirectory()) {
    ShowStartupFailure("Failure setting program path", "Error");
    return ProgramExitStatus;
  }
  const bool outputReopened = OpenConsole();
  // Without a console nothing could be read or shown there, and every wait
  // would fail at once.
  if (!HasConsole()) {
    CloseConsole(outputReopened);
    ShowStartupFailure("Failure opening the console", "Error");
    return ProgramExitStatus;
  }
  ConversionWaitNotice = ShowWaitNotice;
  SetConsoleTitleText("Trevok_2_Tgr");
  WriteConsoleText(Banner);
  WriteConsoleText(Prompt);
  RunConsole();
  CloseConsole(outputReopened);
  return ProgramExitStatus;
}

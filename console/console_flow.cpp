#include "console/console_flow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/path_line_editor.h"
#include "conversion/conversion_driver.h"
#include "platform/console_io.h"
#include "platform/program_host.h"

namespace {

// Any key that goes down ends the wait, modifiers included; releases do not.
void WaitForKeyPress(const InputSource& input) {
  for (;;) {
    if (!input.waitForEvent(input.context, InfiniteWait)) continue;
    InputRecord event{};
    input.readEvent(input.context, event);
    if (event.EventType == KeyEventType && event.Event.KeyEvent.bKeyDown != 0) return;
  }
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
  const std::string path = ReadPathLine(input, stdout);
  if (ConvertFile(path.c_str())) {
    std::fputs("\nFile converted successfully!\n", stdout);
  } else {
    std::fputs("\nError converting file -> ", stdout);
    std::fputs(ConversionError, stdout);
    std::fputs("\n", stdout);
  }
  std::fflush(stdout);
  std::fputs("\n\nPress any key to exit...\n", stdout);
  std::fflush(stdout);
  WaitForKeyPress(input);
}

int RunProgram() {
  if (!RegisterProgramWindowClass()) return ProgramExitStatus;
  if (!SettleProgramDirectory()) {
    ShowStartupFailure("Failure setting program path", "Error");
    return ProgramExitStatus;
  }
  const bool outputReopened = OpenConsole();
  SetConsoleTitleText("Trevok_2_Tgr");
  std::fputs("*** Trevok-2-Tgr ***\n", stdout);
  std::fflush(stdout);
  std::fputs("Type or drag & drop a file path, then press Enter:\n\n>", stdout);
  RunConsole();
  CloseConsole(outputReopened);
  return ProgramExitStatus;
}

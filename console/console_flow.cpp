#include "console/console_flow.h"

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
  SetConsoleTitleText("Trevok_2_Tgr");
  WriteConsoleText(Banner);
  WriteConsoleText(Prompt);
  RunConsole();
  CloseConsole(outputReopened);
  return ProgramExitStatus;
}

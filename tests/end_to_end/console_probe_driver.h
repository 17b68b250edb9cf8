// Drives console_probe.exe under Wine: it reads one program's console screen
// and types into its input through the console itself, whatever terminal or
// window shows that console.
#pragma once

#include <string>
#include <vector>

#include "screen_model.h"

struct ConsoleProbe {
  std::string probe;                     // console_probe.exe
  std::string wine;                      // what runs it
  std::vector<std::string> environment;  // the program's own Wine prefix and display
  std::string program;                   // the program's executable, as a Windows path
};

// Wine's drive Z: is the root of the file system.
std::string WindowsPath(const std::string& unixPath);
// Typed bytes as the probe's keys: Backspace for DEL, Enter for CR, the rest as text.
std::vector<std::string> ProbeKeys(const std::string& typed);

// Waits until the console's screen is exactly that text (rows joined by
// "\n", as RenderScreen gives them); what it showed last in any case.
bool ConsoleShows(const ConsoleProbe& probe, const std::string& screen, int milliseconds,
                  Screen& shown);
// Waits until the console's screen holds the text anywhere; what it showed
// last in any case.
bool ConsoleHolds(const ConsoleProbe& probe, const std::string& text, int milliseconds,
                  Screen& shown);
// Types the keys, then waits for the program's end as long as given: "running",
// "exited N", or what the probe said when it could not.
std::string TypeOnConsole(const ConsoleProbe& probe, const std::vector<std::string>& keys,
                          int milliseconds);
// Starts the program from a Windows program that hands it standard handles of
// its own, in that working directory.
bool StartWithOwnHandles(const ConsoleProbe& probe, const std::string& workingDirectory);
// Waits until the program shows a message box, presses its OK button and
// gives its caption, a newline and its text; what the probe said when it
// could not.
std::string PressMessageBox(const ConsoleProbe& probe, int milliseconds);
// "none" when the running program has no console, else "sharers N", the
// processes that share it with the program; what the probe said when it could
// not.
std::string ProgramConsole(const ConsoleProbe& probe);
// Ends the program if it still runs.
void EndProgram(const ConsoleProbe& probe);

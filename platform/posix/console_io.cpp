#include "platform/console_io.h"

#include <unistd.h>

#include <cstdio>

#include "platform/posix/key_event_input.h"
#include "platform/posix/terminal_modes.h"

namespace {

KeyEventInput ConsoleInput;
bool ConsoleInputStarted = false;

}  // namespace

// Standard output already is the terminal (or where it was sent): nothing is
// reopened, so there is nothing for CloseConsole to close.
bool OpenConsole() {
  // Every write, the editor's echo above all, must show at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  HoldTerminal(STDIN_FILENO);
  return false;
}

void SetConsoleTitleText(const char* title) {
  if (isatty(STDOUT_FILENO)) std::printf("\x1b]0;%s\a", title);
}

InputSource GetConsoleInput() {
  if (!ConsoleInputStarted) {
    StartKeyEventInput(ConsoleInput, STDIN_FILENO);
    ConsoleInputStarted = true;
  }
  return KeyEventInputSource(ConsoleInput);
}

// What came with the key that ended the final wait goes with the program, as
// a Windows console's queue goes with the console: left unread, the rest of a
// burst or a paste would be run by the shell.
void CloseConsole(bool) {
  if (ConsoleInputStarted) DiscardInputUnderWay(ConsoleInput);
  ReleaseTerminal();
}

#include "platform/console_io.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/fatal_signals.h"
#include "platform/posix/terminal/key_event_input.h"
#include "platform/posix/terminal/terminal_modes.h"
#include "platform/posix/terminal/terminal_type.h"

namespace {

KeyEventInput ConsoleInput;
bool ConsoleInputStarted = false;
bool InputIsTerminal = false;

// A terminal whose read fails or gives end of input has hung up (its window
// closed, its connection dropped, SIGHUP perhaps ignored): the run ends there,
// as closing the console window ends the process on Windows, and nothing that
// came before it is acted on, a half-typed path least of all. The exit puts
// the terminal's modes back. Other input keeps its end as Enter.
void EndRunIfTerminalHungUp() {
  if (InputIsTerminal && ConsoleInput.ended) std::exit(ProgramExitStatus);
}

bool WaitForConsoleEvent(void*, int timeoutMilliseconds) {
  const InputSource keys = KeyEventInputSource(ConsoleInput);
  const bool ready = keys.waitForEvent(keys.context, timeoutMilliseconds);
  EndRunIfTerminalHungUp();
  return ready;
}

void ReadConsoleEvent(void*, InputRecord& event) {
  const InputSource keys = KeyEventInputSource(ConsoleInput);
  keys.readEvent(keys.context, event);
  EndRunIfTerminalHungUp();
}

}  // namespace

// Standard output already is the terminal (or where it was sent): nothing is
// reopened, so there is nothing for CloseConsole to close.
// The fatal signals are caught whatever the input: they must remove what a
// conversion has made.
bool OpenConsole() {
  // Every write, the editor's echo above all, must show at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  CatchFatalSignals();
  HoldTerminal(STDIN_FILENO);
  return false;
}

bool HasConsole() {
  return true;
}

bool InputIsTyped() {
  return InputIsTerminal;
}

void SetConsoleTitleText(const char* title) {
  if (isatty(STDOUT_FILENO) && TerminalTakesEscapeSequences()) std::printf("\x1b]0;%s\a", title);
}

InputSource GetConsoleInput() {
  if (!ConsoleInputStarted) {
    // Asked now: a terminal that has hung up no longer answers as one.
    InputIsTerminal = isatty(STDIN_FILENO);
    StartKeyEventInput(ConsoleInput, STDIN_FILENO);
    ConsoleInputStarted = true;
  }
  return InputSource{nullptr, WaitForConsoleEvent, ReadConsoleEvent};
}

// What came with the key that ended the final wait goes with the program, as
// a Windows console's queue goes with the console: left unread, the rest of a
// burst or a paste would be run by the shell.
void CloseConsole(bool) {
  if (ConsoleInputStarted) DiscardInputUnderWay(ConsoleInput);
  ReleaseTerminal();
}

#include "platform/console_io.h"
#include "platform/console_glue.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/fatal_signals.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/terminal/key_event_input.h"
#include "platform/posix/terminal/terminal_modes.h"
#include "platform/posix/terminal/terminal_type.h"

namespace {

KeyEventInput ConsoleInput;
bool ConsoleInputStarted = false;
bool InputIsTerminal = false;
// Asked once, when the console opens.
bool OutputTakesEscapeSequences = false;

// A terminal whose read fails or gives end of input has hung up (its window
// closed, its connection dropped, SIGHUP perhaps ignored): the console has
// gone, as when a Windows console's window closes, and nothing read with
// the hang-up is acted on, a half-typed path least of all. Other input keeps
// its end as Enter.
bool TerminalHungUp() {
  return InputIsTerminal && ConsoleInput.ended;
}

bool WaitForConsoleEvent(void*, int timeoutMilliseconds) {
  if (TerminalHungUp()) return true;
  const InputSource keys = KeyEventInputSource(ConsoleInput);
  const bool ready = keys.waitForEvent(keys.context, timeoutMilliseconds);
  return ready || TerminalHungUp();
}

bool ReadConsoleEvent(void*, KeyEvent& event) {
  const InputSource keys = KeyEventInputSource(ConsoleInput);
  const bool read = !TerminalHungUp() && keys.readEvent(keys.context, event);
  if (!TerminalHungUp()) return read;
  event = KeyEvent{Key::ConsoleGone, 0, {}, 0};
  return true;
}

}  // namespace

int OutputColumns(void*) {
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// A terminal does not say where its cursor stands without a round trip
// through its input.
bool OutputCursor(void*, CellPlace&) {
  return false;
}

namespace {

// Counted by the handler of SIGWINCH, which the terminal sends on each
// change of its size; read against the count last seen.
volatile std::sig_atomic_t WindowResizes = 0;
std::sig_atomic_t WindowResizesSeen = 0;

void OnWindowResize(int) {
  WindowResizes = WindowResizes + 1;
}

// Restarted calls, so that a resize interrupts no read or write of a run.
void FollowWindowResizes() {
  struct sigaction action {};
  action.sa_handler = OnWindowResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
}

bool ResizedSinceLastAsked(void*) {
  const std::sig_atomic_t resizes = WindowResizes;
  const bool resized = resizes != WindowResizesSeen;
  WindowResizesSeen = resizes;
  return resized;
}

}  // namespace

bool (*const OutputResized)(void*) = ResizedSinceLastAsked;

void EraseOutput(void*, CellPlace from, CellPlace to) {
  std::string erase;
  AppendTerminalErase(erase, from, to, OutputTakesEscapeSequences);
  WriteConsoleText(erase.data(), erase.size());
}

// Standard output already is the terminal (or where it was sent): nothing is
// opened, so there is nothing for CloseConsole to close.
// The fatal signals are caught whatever the input: they must remove what a
// conversion has made.
bool OpenConsole() {
  const bool takesEscapeSequences = TerminalTakesEscapeSequences();
  OutputTakesEscapeSequences = isatty(STDOUT_FILENO) && takesEscapeSequences;
  CatchFatalSignals();
  if (isatty(STDOUT_FILENO)) FollowWindowResizes();
  HoldTerminal(STDIN_FILENO, takesEscapeSequences);
  return false;
}

bool HasConsole() {
  return true;
}

bool InputIsTyped() {
  return InputIsTerminal;
}

void SetConsoleTitleText(const char* title) {
  if (!OutputTakesEscapeSequences) return;
  const std::string sequence = std::string("\x1b]0;") + title + "\a";
  WriteConsoleText(sequence.data(), sequence.size());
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

// Unbuffered, so that every write shows at once; a stream that takes no
// more output loses the rest.
void WriteConsoleText(const char* text, std::size_t length) {
  WriteAll(STDOUT_FILENO, text, length);
}

bool AnswersGoToStandardStreams() {
  return true;
}

bool WriteAnswerText(const char* text, bool isError) {
  return WriteAll(isError ? STDERR_FILENO : STDOUT_FILENO, text, std::strlen(text));
}

void WriteAnswerFailure(const char* text) {
  WriteAll(STDERR_FILENO, text, std::strlen(text));
}

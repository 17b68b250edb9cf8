#include "platform/console_io.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

// Placeholder: the terminal-backed source replaces this.
namespace {
bool WaitForTerminalEvent(void*, int timeoutMilliseconds) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, timeoutMilliseconds) > 0;
}
void ReadTerminalEvent(void*, InputRecord& event) {
  unsigned char byte = '\r';
  if (read(STDIN_FILENO, &byte, 1) != 1) byte = '\r';
  if (byte == '\n') byte = '\r';
  event.EventType = KeyEventType;
  event.Event.KeyEvent.bKeyDown = 1;
  event.Event.KeyEvent.wRepeatCount = 1;
  event.Event.KeyEvent.wVirtualKeyCode = (byte == 0x7F || byte == 0x08) ? 0x08 : 0;
  event.Event.KeyEvent.uChar.AsciiChar = static_cast<char>(byte);
}
}  // namespace

bool OpenConsole() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return false;
}
void SetConsoleTitleText(const char*) {}
InputSource GetConsoleInput() {
  return InputSource{nullptr, WaitForTerminalEvent, ReadTerminalEvent};
}
void CloseConsole(bool) {}

#include "platform/console_io.h"

#include <windows.h>

#include <cstdio>

namespace {

std::FILE* ConsoleOutput = nullptr;

bool WaitForConsoleEvent(void* context, int timeoutMilliseconds) {
  const DWORD timeout = timeoutMilliseconds == InfiniteWait
                            ? INFINITE
                            : static_cast<DWORD>(timeoutMilliseconds);
  return WaitForSingleObject(static_cast<HANDLE>(context), timeout) == WAIT_OBJECT_0;
}

void ReadConsoleEvent(void* context, InputRecord& event) {
  INPUT_RECORD record{};
  DWORD eventsRead = 0;
  ReadConsoleInputA(static_cast<HANDLE>(context), &record, 1, &eventsRead);
  event.EventType = record.EventType;
  if (record.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    event.Event.KeyEvent.bKeyDown = key.bKeyDown;
    event.Event.KeyEvent.wRepeatCount = key.wRepeatCount;
    event.Event.KeyEvent.wVirtualKeyCode = key.wVirtualKeyCode;
    event.Event.KeyEvent.uChar.AsciiChar = key.uChar.AsciiChar;
  }
}

}  // namespace

bool OpenConsole() {
  AllocConsole();
  if (freopen_s(&ConsoleOutput, "CONOUT$", "w", stdout) != 0) ConsoleOutput = nullptr;
  // Every write, the editor's echo above all, must show at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return ConsoleOutput != nullptr;
}

void SetConsoleTitleText(const char* title) {
  SetConsoleTitleA(title);
}

InputSource GetConsoleInput() {
  return InputSource{GetStdHandle(STD_INPUT_HANDLE), WaitForConsoleEvent, ReadConsoleEvent};
}

void CloseConsole(bool closeOutput) {
  if (closeOutput) std::fclose(ConsoleOutput);
  FreeConsole();
}

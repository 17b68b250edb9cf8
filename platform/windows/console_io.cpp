#include "platform/console_io.h"
#include "platform/console_glue.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/windows/console_keys.h"
#include "platform/windows/standard_handles.h"
#include "platform/windows/system_calls.h"
#include "platform/windows/wide_text.h"

namespace {

// Builds for the tests only: Wine always gives a console, and its waits never
// fail, so these play a system that refuses the process its console, and
// one whose console's waits fail, as a console that has gone does.
#ifdef TREVOK_REFUSE_CONSOLE
constexpr bool ConsoleRefused = true;
#else
constexpr bool ConsoleRefused = false;
#endif
#ifdef TREVOK_FAIL_CONSOLE_WAITS
constexpr bool ConsoleWaitsFail = true;
#else
constexpr bool ConsoleWaitsFail = false;
#endif

// Where console text goes: the console's own output, opened here, or, where
// none can be had, the standard output that the process started with.
HANDLE Output = nullptr;
HANDLE OpenedConsoleOutput = nullptr;
// The console's input, opened here only when standard input is not it, and
// closed again at teardown.
HANDLE OpenedConsoleInput = nullptr;
ConsoleKeys Keys{};

HANDLE OpenConsoleDevice(const wchar_t* name) {
  if (ConsoleRefused) return INVALID_HANDLE_VALUE;
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// Set once a wait on the console has failed: it would fail again at once,
// for ever. The console is gone, as when its window closes.
bool ConsoleGone = false;

// Keys already made wait for no console.
bool WaitForConsoleEvent(void* context, int timeoutMilliseconds) {
  if (Keys.events.count > 0 || ConsoleGone) return true;
  const DWORD timeout = timeoutMilliseconds == InfiniteWait
                            ? INFINITE
                            : static_cast<DWORD>(timeoutMilliseconds);
  const DWORD waited =
      ConsoleWaitsFail ? WAIT_FAILED : WaitForSingleObject(static_cast<HANDLE>(context), timeout);
  ConsoleGone = waited != WAIT_OBJECT_0 && waited != WAIT_TIMEOUT;
  return waited != WAIT_TIMEOUT;
}

// A record that is no key, or a release, is taken here and reads as none:
// a change of the console's size among them, which the line editor then
// finds in the width.
bool ReadConsoleEvent(void* context, KeyEvent& event) {
  if (ConsoleGone) {
    event = KeyEvent{Key::ConsoleGone, 0, {}, 0};
    return true;
  }
  if (TakeConsoleKeyEvent(Keys, event)) return true;
  INPUT_RECORD record{};
  DWORD eventsRead = 0;
  ReadConsoleInputW(static_cast<HANDLE>(context), &record, 1, &eventsRead);
  TakeConsoleRecord(Keys, record);
  return TakeConsoleKeyEvent(Keys, event);
}

bool ScreenInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
  return Output != nullptr && GetConsoleScreenBufferInfo(Output, &info) != 0;
}

}  // namespace

int OutputColumns(void*) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return ScreenInfo(info) ? info.dwSize.X : 0;
}

// The console knows its cells, whatever it makes of a character's width.
bool OutputCursor(void*, CellPlace& place) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!ScreenInfo(info)) return false;
  place = CellPlace{info.dwCursorPosition.Y, info.dwCursorPosition.X};
  return true;
}

void EraseOutput(void*, CellPlace from, CellPlace to) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!ScreenInfo(info)) return;
  const COORD start{static_cast<SHORT>(from.column), static_cast<SHORT>(from.row)};
  const int cells = (to.row - from.row) * info.dwSize.X + to.column - from.column;
  DWORD written = 0;
  if (cells > 0) FillConsoleOutputCharacterW(Output, L' ', static_cast<DWORD>(cells), start, &written);
  SetConsoleCursorPosition(Output, start);
}

// A change of the console's width comes as an input event of its own.
bool (*const OutputResized)(void*) = nullptr;

// When the console can be had in neither way, text goes to the standard
// output that the process started with (nothing, from the desktop), and
// HasConsole says so.
bool OpenConsole() {
  if (!ConsoleRefused) AllocConsole();
  const HANDLE device = OpenConsoleDevice(L"CONOUT$");
  if (device != INVALID_HANDLE_VALUE) {
    OpenedConsoleOutput = device;
    Output = device;
  } else {
    Output = GetStdHandle(STD_OUTPUT_HANDLE);
  }
  return OpenedConsoleOutput != nullptr;
}

bool HasConsole() {
  return OpenedConsoleOutput != nullptr &&
         IsConsoleHandle(static_cast<HANDLE>(GetConsoleInput().context));
}

bool InputIsTyped() {
  return true;
}

void SetConsoleTitleText(const char* title) {
  std::vector<wchar_t> wide;
  std::size_t units = 0;
  if (Widened(title, std::strlen(title), wide, units)) SetConsoleTitleW(wide.data());
}

// A process started with standard handles of its own may keep them through
// the console's allocation; its input is then the console's own device.
InputSource GetConsoleInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsConsoleHandle(input)) {
    if (OpenedConsoleInput == nullptr) {
      const HANDLE device = OpenConsoleDevice(L"CONIN$");
      if (device != INVALID_HANDLE_VALUE) OpenedConsoleInput = device;
    }
    if (OpenedConsoleInput != nullptr) input = OpenedConsoleInput;
  }
  // So that a change of the console's size comes as an event, on which the
  // line editor draws its line again at the new width.
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode) != 0 && (mode & ENABLE_WINDOW_INPUT) == 0) {
    SetConsoleMode(input, mode | ENABLE_WINDOW_INPUT);
  }
  return InputSource{input, WaitForConsoleEvent, ReadConsoleEvent};
}

void CloseConsole(bool closeOutput) {
  if (closeOutput && OpenedConsoleOutput != nullptr) {
    CloseHandle(OpenedConsoleOutput);
    OpenedConsoleOutput = nullptr;
    Output = nullptr;
  }
  if (OpenedConsoleInput != nullptr) {
    CloseHandle(OpenedConsoleInput);
    OpenedConsoleInput = nullptr;
  }
  FreeConsole();
}

// To a console as UTF-16, which it shows whatever its code page; elsewhere
// (a parent's own handles) the UTF-8 bytes as they are.
void WriteConsoleText(const char* text, std::size_t length) {
  WriteToHandle(Output, text, length);
}

namespace {

// A file, a pipe or a device that is no console (the null device), as a
// script's redirection gives them; a console's handle and no handle at all
// (the desktop's start) are none.
bool IsRedirected(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ||
         (type == FILE_TYPE_CHAR && !IsConsoleHandle(handle));
}

}  // namespace

// The console program answers on its standard streams, as every console
// program does. A windowed program has them only when its starter gave it
// some: then scripts read its answers there, as UTF-8.
bool AnswersGoToStandardStreams() {
  return IsConsoleProgram() || IsRedirected(GetStdHandle(STD_OUTPUT_HANDLE));
}

// The windowed program's every answer goes where the script looks for it, a
// wrong command line's too: its starter may have given it no standard error.
bool WriteAnswerText(const char* text, bool isError) {
  const DWORD stream = isError && IsConsoleProgram() ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  return WriteToHandle(GetStdHandle(stream), text);
}

void WriteAnswerFailure(const char* text) {
  WriteToHandle(GetStdHandle(STD_ERROR_HANDLE), text);
}

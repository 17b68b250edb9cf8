#include "platform/console_io.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int StandardOutputDescriptor = 1;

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

bool OutputBound = false;

// The console's input, opened here only when standard input is not it, and
// closed again at teardown.
HANDLE OpenedConsoleInput = nullptr;

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

HANDLE OpenConsoleDevice(const char* name) {
  if (ConsoleRefused) return INVALID_HANDLE_VALUE;
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

bool StandardOutputReachesConsole() {
  const int descriptor = _fileno(stdout);
  return descriptor >= 0 &&
         IsConsoleHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

// A process started with no standard handles (from the desktop) has a stdout
// without a descriptor, and reopening such a stream can report success while
// giving no stream back. Descriptor 1 is then bound to the console directly
// and stdout given that descriptor.
bool BindStandardOutputToConsole() {
  const HANDLE device = OpenConsoleDevice("CONOUT$");
  if (device == INVALID_HANDLE_VALUE) return false;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(device), _O_TEXT);
  if (descriptor < 0) {
    CloseHandle(device);
    return false;
  }
  // Descriptor 1 takes a duplicate; the handle opened here goes with its own descriptor.
  const bool bound = _dup2(descriptor, StandardOutputDescriptor) == 0;
  _close(descriptor);
  if (!bound) return false;
  // No runtime call gives a stream without a descriptor one (reopening
  // refuses it), so stdout's own record is pointed at descriptor 1.
  if (_fileno(stdout) < 0) stdout->_file = StandardOutputDescriptor;
  return true;
}

// A wait that fails would fail again at once, for ever: the console is gone,
// and the run ends there, as it does when its window closes.
bool WaitForConsoleEvent(void* context, int timeoutMilliseconds) {
  const DWORD timeout = timeoutMilliseconds == InfiniteWait
                            ? INFINITE
                            : static_cast<DWORD>(timeoutMilliseconds);
  const DWORD waited =
      ConsoleWaitsFail ? WAIT_FAILED : WaitForSingleObject(static_cast<HANDLE>(context), timeout);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_TIMEOUT) std::exit(ProgramExitStatus);
  return waited == WAIT_OBJECT_0;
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

// When the console can be had in neither way, standard output stays what the
// process started with (nothing, from the desktop), and HasConsole says so.
bool OpenConsole() {
  if (!ConsoleRefused) AllocConsole();
  std::FILE* reopened = nullptr;
  bool bound = !ConsoleRefused && freopen_s(&reopened, "CONOUT$", "w", stdout) == 0 &&
               reopened == stdout && StandardOutputReachesConsole();
  if (!bound) bound = BindStandardOutputToConsole();
  // Every write, the editor's echo above all, must show at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  OutputBound = bound;
  return bound;
}

bool HasConsole() {
  return OutputBound && IsConsoleHandle(static_cast<HANDLE>(GetConsoleInput().context));
}

bool InputIsTyped() {
  return true;
}

void SetConsoleTitleText(const char* title) {
  SetConsoleTitleA(title);
}

// A process started with standard handles of its own may keep them through
// the console's allocation; its input is then the console's own device.
InputSource GetConsoleInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsConsoleHandle(input)) {
    if (OpenedConsoleInput == nullptr) {
      const HANDLE device = OpenConsoleDevice("CONIN$");
      if (device != INVALID_HANDLE_VALUE) OpenedConsoleInput = device;
    }
    if (OpenedConsoleInput != nullptr) input = OpenedConsoleInput;
  }
  return InputSource{input, WaitForConsoleEvent, ReadConsoleEvent};
}

void CloseConsole(bool closeOutput) {
  if (closeOutput) std::fclose(stdout);
  if (OpenedConsoleInput != nullptr) {
    CloseHandle(OpenedConsoleInput);
    OpenedConsoleInput = nullptr;
  }
  FreeConsole();
}

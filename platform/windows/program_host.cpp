#include "platform/program_host.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <cwchar>

#include "platform/windows/program_instance.h"
#include "platform/windows/wide_text.h"

namespace {

constexpr char WindowClassName[] = "trevok2tgr";

// The class is registered but no window of it is ever made, so this never runs.
LRESULT CALLBACK ProgramWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

bool RegisterProgramWindowClass() {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = ProgramWindowProcedure;
  windowClass.hInstance = ProgramInstance;
  windowClass.hIcon = LoadIconA(ProgramInstance, "0");
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = WindowClassName;
  return RegisterClassExA(&windowClass) != 0;
}

// A module path that fills the buffer may be cut: it is refused whole.
void GetExecutablePath(char* path, std::size_t capacity) {
  path[0] = '\0';
  const DWORD length = GetModuleFileNameW(nullptr, FirstWidePath.text, PathUnitCapacity);
  if (length == 0 || length >= PathUnitCapacity ||
      !NarrowText(FirstWidePath.text, length, path, capacity)) {
    path[0] = '\0';
  }
}

// In place, in UTF-16: the last backslash is found by characters, not bytes.
void RemoveLastPathElement(char* path) {
  if (!WidenPath(path, FirstWidePath)) return;
  PathRemoveFileSpecW(FirstWidePath.text);
  // Never longer than it was, so it fits where it stood.
  NarrowText(FirstWidePath.text, std::wcslen(FirstWidePath.text), path, std::strlen(path) + 1);
}

bool IsExistingDirectory(const char* path) {
  return WidenPath(path, FirstWidePath) && PathIsDirectoryW(FirstWidePath.text) != FALSE;
}

void ShowStartupFailure(const char* text, const char* caption) {
  if (WidenPath(text, FirstWidePath) && WidenPath(caption, SecondWidePath)) {
    MessageBoxW(nullptr, FirstWidePath.text, SecondWidePath.text, MB_OK);
  }
}

const char* const SystemHelpOption = "/?";

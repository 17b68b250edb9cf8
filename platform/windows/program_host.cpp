#include "platform/program_host.h"

#include <windows.h>
#include <shlwapi.h>

#include "platform/windows/program_instance.h"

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

void GetExecutablePath(char* path, std::size_t capacity) {
  GetModuleFileNameA(nullptr, path, static_cast<DWORD>(capacity));
}

void RemoveLastPathElement(char* path) {
  PathRemoveFileSpecA(path);
}

bool IsExistingDirectory(const char* path) {
  return PathIsDirectoryA(path) != FALSE;
}

void ShowStartupFailure(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

#include "platform/script_streams.h"
#include "platform/windows/standard_handles.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/windows/system_calls.h"
#include "platform/windows/wide_text.h"

namespace {

// UTF-16 for a console, which shows it whatever its code page.
bool WriteCharacters(HANDLE handle, const char* text, std::size_t length) {
  std::vector<wchar_t> wide;
  std::size_t units = 0;
  return Widened(text, length, wide, units) && WriteConsoleAll(handle, wide.data(), units);
}

}  // namespace

bool IsConsoleProgram() {
  const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

bool WriteToHandle(HANDLE handle, const char* text, std::size_t length) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (length == 0) return true;
  return IsConsoleHandle(handle) ? WriteCharacters(handle, text, length)
                                 : WriteAll(handle, text, length);
}

bool WriteToHandle(HANDLE handle, const char* text) {
  return WriteToHandle(handle, text, std::strlen(text));
}

// Nothing to ready: a run that opens no console has no keys to take.
void StartScriptRun() {}

bool WriteStandardOutput(const char* text) {
  return WriteToHandle(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

// The windowed program's starter may have given it standard output alone,
// as cmd's "> log" does: what cannot go to standard error goes there.
bool WriteStandardError(const char* text) {
  if (WriteToHandle(GetStdHandle(STD_ERROR_HANDLE), text)) return true;
  return !IsConsoleProgram() && WriteToHandle(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

// The windowed program's console is always its own. The console program
// shares the console of the shell that started it; one of its own was made
// for it, and goes with it.
bool ConsoleRunEndsWithWait() {
  if (!IsConsoleProgram()) return true;
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

// Only a file on a disk, or a pipe: a device or a console could block for
// ever or never end. A folder does not open without backup semantics.
bool OpenListFile(const char* path, std::intptr_t& list) {
  if (!WidenPath(path, FirstWidePath)) return false;
  const HANDLE file =
      CreateFileW(FirstWidePath.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    CloseHandle(file);
    return false;
  }
  list = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool OpenStandardInputList(std::intptr_t& list) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  list = reinterpret_cast<std::intptr_t>(input);
  return true;
}

// A pipe whose writer has gone is the list's end.
bool ReadListFile(std::intptr_t list, char* bytes, std::size_t capacity, std::size_t& read) {
  DWORD got = 0;
  const bool done = ReadFile(reinterpret_cast<HANDLE>(list), bytes, static_cast<DWORD>(capacity),
                             &got, nullptr) != 0;
  read = done ? got : 0;
  return done || GetLastError() == ERROR_BROKEN_PIPE;
}

void CloseListFile(std::intptr_t list) {
  const HANDLE file = reinterpret_cast<HANDLE>(list);
  if (file != GetStdHandle(STD_INPUT_HANDLE)) CloseHandle(file);
}

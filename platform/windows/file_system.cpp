#include "platform/file_system.h"
#include "platform/path_text.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/windows/wide_text.h"

const char PathSeparator = '\\';
// A name is UTF-16 units, which may hold a surrogate without its partner.
const bool NamesHoldLoneSurrogates = true;

namespace {

// The UTF-16 forms of the paths that one call takes; everything runs on one thread.
WidePath FirstPath;
WidePath SecondPath;

// Any case of one path names one directory, so the name is made of the
// case-folded full path; hashed, as a mutex name may hold no backslash and
// has a length limit.
bool FormatLockName(const char* directory, wchar_t (&name)[64]) {
  if (!WidenPath(directory, FirstPath)) return false;
  wchar_t fullPath[MAX_PATH];
  const DWORD length = GetFullPathNameW(FirstPath.text, MAX_PATH, fullPath, nullptr);
  if (length == 0 || length >= MAX_PATH) return false;
  CharUpperBuffW(fullPath, length);
  // 64-bit FNV-1a over the bytes of the UTF-16 units.
  unsigned long long hash = 14695981039346656037ull;
  for (DWORD i = 0; i < length; ++i) {
    const auto unit = static_cast<uint16_t>(fullPath[i]);
    hash = (hash ^ (unit & 0xFF)) * 1099511628211ull;
    hash = (hash ^ (unit >> 8)) * 1099511628211ull;
  }
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\Trevok2Tgr-%016llx", hash);
  return true;
}

}  // namespace

std::size_t PathLength(const char* path) {
  std::size_t length = 0;
  const std::size_t bytes = std::strlen(path);
  for (std::size_t at = 0; at < bytes;) {
    uint32_t codePoint = 0;
    at += NextPathCharacter(path + at, bytes - at, codePoint);
    // A code point past the first plane is a pair of units.
    length += codePoint != StrayByte && codePoint >= 0x10000 ? 2 : 1;
  }
  return length;
}

bool GetFullPath(const char* path, char* fullPath, std::size_t size, std::size_t capacity) {
  if (!WidenPath(path, FirstPath)) return false;
  wchar_t* filePart = nullptr;
  const DWORD length =
      GetFullPathNameW(FirstPath.text, static_cast<DWORD>(capacity), SecondPath.text, &filePart);
  // 0 is a failure, also for a result that does not fit; a length of
  // capacity or more would be the room it needs.
  return length > 0 && length < capacity && NarrowText(SecondPath.text, length, fullPath, size);
}

// The whole file is copied: the system copies it in one call.
bool MakeWorkingCopy(const char* from, const char* to, std::size_t, WorkingCopy& copy) {
  copy.open = false;
  if (!WidenPath(from, FirstPath) || !WidenPath(to, SecondPath)) return false;
  if (CopyFileW(FirstPath.text, SecondPath.text, FALSE) == 0) return false;
  const HANDLE file = CreateFileW(SecondPath.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  copy.handle = reinterpret_cast<std::intptr_t>(file);
  copy.open = true;
  return true;
}

std::size_t ReadWorkingCopy(const WorkingCopy& copy, uint8_t* bytes, std::size_t capacity) {
  if (!copy.open) return 0;
  const HANDLE file = reinterpret_cast<HANDLE>(copy.handle);
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  std::size_t read = 0;
  while (read < capacity) {
    DWORD got = 0;
    if (!ReadFile(file, bytes + read, static_cast<DWORD>(capacity - read), &got, nullptr) ||
        got == 0) {
      break;
    }
    read += got;
  }
  return read;
}

void RemoveWorkingCopy(WorkingCopy& copy, const char* path) {
  if (copy.open) CloseHandle(reinterpret_cast<HANDLE>(copy.handle));
  copy.open = false;
  if (!WidenPath(path, FirstPath)) return;
  SetFileAttributesW(FirstPath.text, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(FirstPath.text);
}

bool SaveOutput(const char* path, const uint8_t* bytes, std::size_t size) {
  if (!WidenPath(path, FirstPath)) return false;
  const HANDLE file = CreateFileW(FirstPath.text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  while (written && size > 0) {
    DWORD put = 0;
    written = WriteFile(file, bytes, static_cast<DWORD>(size), &put, nullptr) && put > 0;
    bytes += put;
    size -= put;
  }
  const bool closed = CloseHandle(file) != 0;
  return written && closed;
}

bool LockDirectory(const char* directory, DirectoryLock& lock) {
  lock.held = false;
  wchar_t name[64];
  if (!FormatLockName(directory, name)) return false;
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return false;
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  // Abandoned: its holder ended without giving it up, and now it is ours.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return false;
  }
  lock.handle = reinterpret_cast<std::intptr_t>(mutex);
  lock.held = true;
  return true;
}

void UnlockDirectory(DirectoryLock& lock) {
  if (!lock.held) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(lock.handle);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  lock.held = false;
}

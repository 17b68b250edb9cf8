#include "platform/file_system.h"

#include <windows.h>

#include <cstdio>

const char PathSeparator = '\\';

namespace {

// Any case of one path names one directory, so the name is made of the
// case-folded full path; hashed, as a mutex name may hold no backslash and
// has a length limit.
bool FormatLockName(const char* directory, char (&name)[64]) {
  char fullPath[MAX_PATH];
  const DWORD length = GetFullPathNameA(directory, MAX_PATH, fullPath, nullptr);
  if (length == 0 || length >= MAX_PATH) return false;
  CharUpperBuffA(fullPath, length);
  // 64-bit FNV-1a.
  unsigned long long hash = 14695981039346656037ull;
  for (DWORD i = 0; i < length; ++i) {
    hash = (hash ^ static_cast<unsigned char>(fullPath[i])) * 1099511628211ull;
  }
  std::snprintf(name, sizeof name, "Local\\Trevok2Tgr-%016llx", hash);
  return true;
}

}  // namespace

bool GetFullPath(const char* path, char* fullPath, std::size_t capacity) {
  char* filePart = nullptr;
  const DWORD length =
      GetFullPathNameA(path, static_cast<DWORD>(capacity), fullPath, &filePart);
  // 0 is a failure, also for a result that does not fit; a length of
  // capacity or more would be the room it needs.
  return length > 0 && length < capacity;
}

// The whole file is copied: the system copies it in one call.
bool MakeWorkingCopy(const char* from, const char* to, std::size_t, WorkingCopy& copy) {
  copy.open = false;
  if (CopyFileA(from, to, FALSE) == 0) return false;
  const HANDLE file = CreateFileA(to, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path);
}

bool SaveOutput(const char* path, const uint8_t* bytes, std::size_t size) {
  const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  char name[64];
  if (!FormatLockName(directory, name)) return false;
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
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

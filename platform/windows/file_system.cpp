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
bool CopyFileReplacing(const char* from, const char* to, std::size_t, std::FILE*& reading) {
  reading = nullptr;
  if (CopyFileA(from, to, FALSE) == 0) return false;
  reading = std::fopen(to, "rb");
  return true;
}

void ResetFileAttributes(const char* path) {
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
}

void DeleteFileAt(const char* path) {
  DeleteFileA(path);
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

#include "platform/file_system.h"

#include <windows.h>

const char PathSeparator = '\\';

bool GetFullPath(const char* path, char* fullPath, std::size_t capacity) {
  char* filePart = nullptr;
  const DWORD length =
      GetFullPathNameA(path, static_cast<DWORD>(capacity), fullPath, &filePart);
  // 0 is a failure, also for a result that does not fit; a length of
  // capacity or more would be the room it needs.
  return length > 0 && length < capacity;
}

bool CopyFileReplacing(const char* from, const char* to) {
  return CopyFileA(from, to, FALSE) != 0;
}

void ResetFileAttributes(const char* path) {
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
}

void DeleteFileAt(const char* path) {
  DeleteFileA(path);
}

/*
 * Each loop offers the system what is left and moves on by the count the call reports, so a short
 * transfer resumes where it ended.
 */
#include "platform/windows/system_calls.h"

#include <cstdint>

bool WriteAll(HANDLE file, const void* bytes, std::size_t size) {
  const uint8_t* next = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(file, next, static_cast<DWORD>(size), &put, nullptr)) return false;
    // A write that succeeds but takes nothing would repeat for ever, so it ends as a failure.
    if (put == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    next += put;
    size -= put;
  }
  return true;
}

bool WriteConsoleAll(HANDLE console, const wchar_t* text, std::size_t units) {
  while (units > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(console, text, static_cast<DWORD>(units), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text += written;
    units -= written;
  }
  return true;
}

bool ReadAll(HANDLE file, void* bytes, std::size_t capacity, std::size_t& read) {
  uint8_t* next = static_cast<uint8_t*>(bytes);
  read = 0;
  while (read < capacity) {
    DWORD got = 0;
    if (!ReadFile(file, next + read, static_cast<DWORD>(capacity - read), &got, nullptr)) {
      return false;
    }
    // Success with no bytes is the end of the file: true, with read below capacity.
    if (got == 0) break;
    read += got;
  }
  return true;
}

// The file services that a conversion needs of the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Separates a directory from the name inside it in every path built here.
extern const char PathSeparator;

// A path's length as this system counts it: bytes on POSIX, UTF-16 units on
// Windows. Limits on paths count these units.
std::size_t PathLength(const char* path);
// The most bytes of UTF-8 that one such unit can take: three for a UTF-16
// unit (a pair of them takes four).
constexpr std::size_t PathBytesPerUnit = 3;

// Writes the absolute path of the file that path names into fullPath, size
// bytes. False when it cannot be had, or when it does not fit in capacity
// units with the terminator.
bool GetFullPath(const char* path, char* fullPath, std::size_t size, std::size_t capacity);
// Copies the file at from to to, replacing what stands there, and copies no
// more than maxBytes of it where the system allows a cut copy.
// Fails, leaving both untouched, when they are the same file. A copy made
// is also opened for reading from its start, in binary mode, as reading;
// null when it does not open.
bool CopyFileReplacing(const char* from, const char* to, std::size_t maxBytes,
                       std::FILE*& reading);
// Makes the file at path an ordinary writable file again.
void ResetFileAttributes(const char* path);
void DeleteFileAt(const char* path);

// Exclusive among processes for one directory; it leaves no file behind and
// goes with its process however that ends.
struct DirectoryLock {
  std::intptr_t handle;
  bool held;
};
// Waits until no other process holds the directory's lock, then holds it.
// False, holding nothing, when the directory cannot be locked.
bool LockDirectory(const char* directory, DirectoryLock& lock);
// Gives up a held lock; nothing for one that is not held.
void UnlockDirectory(DirectoryLock& lock);

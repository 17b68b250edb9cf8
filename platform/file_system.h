// The file services that a conversion needs of the operating system.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The working copy of a source, held open from the copy to its removal.
struct WorkingCopy {
  std::intptr_t handle;
  bool open;  // false: made, but it could not be opened for reading
};
// Copies the file at from to a working copy at to, replacing what stands
// there, and copies no more than maxBytes of it where the system allows a
// cut copy. Fails, leaving both untouched, when they are the same file.
bool MakeWorkingCopy(const char* from, const char* to, std::size_t maxBytes, WorkingCopy& copy);
// Reads the open copy from its start into bytes until capacity bytes are
// read or the copy ends; how many were read. A read error ends it as the
// copy's end does.
std::size_t ReadWorkingCopy(const WorkingCopy& copy, uint8_t* bytes, std::size_t capacity);
// Closes the open copy, then makes the file at path an ordinary writable file
// again and deletes it.
void RemoveWorkingCopy(WorkingCopy& copy, const char* path);

// Writes size bytes as the whole content of the file at path, created or
// truncated, and closes it. False when it does not open at once (a FIFO
// without a reader never opens), a write stores less than it was given, or
// the close fails; the file then keeps what the system took.
bool SaveOutput(const char* path, const uint8_t* bytes, std::size_t size);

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

#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char PathSeparator = '/';

namespace {

// Appends one element to a normalised absolute path, resolving "." and ".."
// lexically; false when the result would not fit.
bool AppendElement(char* path, std::size_t& length, const char* element, std::size_t size,
                   std::size_t capacity) {
  if (size == 0 || (size == 1 && element[0] == '.')) return true;
  if (size == 2 && element[0] == '.' && element[1] == '.') {
    while (length > 1 && path[length - 1] != '/') --length;
    if (length > 1) --length;
    path[length] = '\0';
    return true;
  }
  const std::size_t separator = length > 1 ? 1 : 0;
  if (length + separator + size >= capacity) return false;
  if (separator) path[length++] = '/';
  std::memcpy(path + length, element, size);
  length += size;
  path[length] = '\0';
  return true;
}

bool AppendElements(char* path, std::size_t& length, const char* elements, std::size_t capacity) {
  while (*elements != '\0') {
    const char* end = std::strchr(elements, '/');
    const std::size_t size = end != nullptr ? static_cast<std::size_t>(end - elements)
                                            : std::strlen(elements);
    if (!AppendElement(path, length, elements, size, capacity)) return false;
    elements += size;
    if (*elements == '/') ++elements;
  }
  return true;
}

bool WriteAll(int file, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(file, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CopyContent(int source, int destination) {
  static char buffer[256 * 1024];
  for (;;) {
    const ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(destination, buffer, static_cast<std::size_t>(got))) return false;
  }
}

// Only a regular file is copied: a directory, FIFO or device could block or never end.
int OpenRegularFile(const char* path, struct stat& status) {
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return -1;
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(file);
    return -1;
  }
  return file;
}

}  // namespace

bool GetFullPath(const char* path, char* fullPath, std::size_t capacity) {
  if (path[0] == '\0' || capacity < 2) return false;
  fullPath[0] = '/';
  fullPath[1] = '\0';
  std::size_t length = 1;
  if (path[0] != '/') {
    char workingDirectory[4096];
    if (getcwd(workingDirectory, sizeof workingDirectory) == nullptr) return false;
    if (!AppendElements(fullPath, length, workingDirectory, capacity)) return false;
  }
  return AppendElements(fullPath, length, path, capacity);
}

bool CopyFileReplacing(const char* from, const char* to) {
  struct stat sourceStatus;
  const int source = OpenRegularFile(from, sourceStatus);
  if (source < 0) return false;
  const int destination = open(to, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  struct stat destinationStatus;
  // Checked before truncating: a source that is the destination must survive.
  const bool distinct = destination >= 0 && fstat(destination, &destinationStatus) == 0 &&
                        S_ISREG(destinationStatus.st_mode) &&
                        !(destinationStatus.st_dev == sourceStatus.st_dev &&
                          destinationStatus.st_ino == sourceStatus.st_ino);
  // An empty file is not truncated: on some file systems that would make closing it flush it.
  bool copied = distinct &&
                (destinationStatus.st_size == 0 || ftruncate(destination, 0) == 0) &&
                CopyContent(source, destination);
  if (destination >= 0 && close(destination) != 0) copied = false;
  close(source);
  // A partial copy is no copy.
  if (distinct && !copied) unlink(to);
  return copied;
}

void ResetFileAttributes(const char* path) {
  chmod(path, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
}

void DeleteFileAt(const char* path) {
  unlink(path);
}

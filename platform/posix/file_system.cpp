#include "platform/file_system.h"
#include "platform/path_text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

const char PathSeparator = '/';
// A name is bytes: those of no UTF-8 character are characters of their own.
const bool NamesHoldLoneSurrogates = false;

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

// At offset, leaving the descriptor's own offset where it was.
bool WriteAllAt(int file, const char* bytes, std::size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t written = pwrite(file, bytes, count, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    offset += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Within the kernel, page cache to page cache, where the file system can:
// no pass through a buffer of ours. The count copied; 0 also where it cannot
// (a file of /proc, another file system), and the plain copy then does it all.
std::size_t CopyInKernel(int source, int destination, std::size_t maxBytes) {
  std::size_t copied = 0;
  while (copied < maxBytes) {
    loff_t at = static_cast<loff_t>(copied);
    const ssize_t got = copy_file_range(source, nullptr, destination, &at, maxBytes - copied, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    copied += static_cast<std::size_t>(got);
  }
  return copied;
}

// Reads ask for the whole buffer whatever is left to keep: some files
// (/proc/self/pagemap) refuse reads of other sizes. The copy is written at
// explicit offsets, so that its descriptor still stands at its start.
bool CopyContent(int source, int destination, std::size_t maxBytes) {
  static char buffer[256 * 1024];
  std::size_t copied = CopyInKernel(source, destination, maxBytes);
  while (copied < maxBytes) {
    const ssize_t got = read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    const std::size_t kept = std::min(static_cast<std::size_t>(got), maxBytes - copied);
    if (!WriteAllAt(destination, buffer, kept, static_cast<off_t>(copied))) return false;
    copied += kept;
  }
  return true;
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

bool IsSameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Open for reading too: the conversion reads the copy through it.
int OpenNewFile(const char* path) {
  return open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
}

// A new file at path. Whatever stands there (a link, a FIFO, someone else's
// file) is removed first, so nothing planted there is ever written; but not
// the source itself, which must survive: a link to it is only a name.
// Owner-only: it holds a copy of a file that may be private. The umask can
// only narrow that, and the copy is written and read through the descriptor,
// which its mode does not stop.
int CreateFreshFile(const char* path, const struct stat& sourceStatus) {
  int file = OpenNewFile(path);
  if (file < 0 && errno == EEXIST) {
    struct stat standing;
    if (lstat(path, &standing) == 0 && IsSameFile(standing, sourceStatus)) return -1;
    if (unlink(path) != 0 && errno != ENOENT) return -1;
    file = OpenNewFile(path);
  }
  return file;
}

}  // namespace

std::size_t PathLength(const char* path) {
  return std::strlen(path);
}

// Bytes are the units here, so the buffer's own size plays no part.
bool GetFullPath(const char* path, char* fullPath, std::size_t, std::size_t capacity) {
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

bool MakeWorkingCopy(const char* from, const char* to, std::size_t maxBytes, WorkingCopy& copy) {
  copy.open = false;
  struct stat sourceStatus;
  const int source = OpenRegularFile(from, sourceStatus);
  if (source < 0) return false;
  const int destination = CreateFreshFile(to, sourceStatus);
  const bool copied = destination >= 0 && CopyContent(source, destination, maxBytes);
  close(source);
  if (destination < 0) return false;
  if (!copied) {
    // A partial copy is no copy.
    close(destination);
    unlink(to);
    return false;
  }
  // Read through the descriptor it was written through: what is read is the
  // copy made, whatever stands at its path by now.
  copy.handle = destination;
  copy.open = true;
  return true;
}

std::size_t ReadWorkingCopy(const WorkingCopy& copy, uint8_t* bytes, std::size_t capacity) {
  if (!copy.open) return 0;
  const int file = static_cast<int>(copy.handle);
  std::size_t read = 0;
  while (read < capacity) {
    const ssize_t got = pread(file, bytes + read, capacity - read, static_cast<off_t>(read));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    read += static_cast<std::size_t>(got);
  }
  return read;
}

// A file's mode does not stop its deletion here, and by path a change of
// mode could reach whatever has been planted there since: it is only deleted.
void RemoveWorkingCopy(WorkingCopy& copy, const char* path) {
  if (copy.open) close(static_cast<int>(copy.handle));
  copy.open = false;
  unlink(path);
}

// Opened without waiting: a FIFO with no process reading it would otherwise
// hold the open for ever. The writes then wait as usual.
bool SaveOutput(const char* path, const uint8_t* bytes, std::size_t size) {
  const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (file < 0) return false;
  bool written = fcntl(file, F_SETFL, 0) == 0;
  while (written && size > 0) {
    const ssize_t put = write(file, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    written = put > 0;
    if (written) {
      bytes += put;
      size -= static_cast<std::size_t>(put);
    }
  }
  const bool closed = close(file) == 0;
  return written && closed;
}

bool LockDirectory(const char* directory, DirectoryLock& lock) {
  lock.held = false;
  const int file = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (file < 0) return false;
  int locked;
  do {
    locked = flock(file, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    close(file);
    return false;
  }
  lock.handle = file;
  lock.held = true;
  return true;
}

void UnlockDirectory(DirectoryLock& lock) {
  if (!lock.held) return;
  // Closing the only descriptor releases the lock.
  close(static_cast<int>(lock.handle));
  lock.held = false;
}

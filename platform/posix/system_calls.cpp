#include "platform/posix/system_calls.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// A write that took nothing, which no error explains, is one that failed.
bool Advanced(ssize_t put, const uint8_t*& bytes, std::size_t& size) {
  if (put == 0) errno = EIO;
  if (put <= 0) return false;
  bytes += put;
  size -= static_cast<std::size_t>(put);
  return true;
}

}  // namespace

bool WriteAll(int file, const void* bytes, std::size_t size) {
  const uint8_t* next = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t put = write(file, next, size);
    if (put < 0 && errno == EINTR) continue;
    if (!Advanced(put, next, size)) return false;
  }
  return true;
}

bool WriteAllAt(int file, const void* bytes, std::size_t size, off_t offset) {
  const uint8_t* next = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t put = pwrite(file, next, size, offset);
    if (put < 0 && errno == EINTR) continue;
    if (!Advanced(put, next, size)) return false;
    offset += put;
  }
  return true;
}

ssize_t ReadSome(int file, void* bytes, std::size_t size) {
  for (;;) {
    const ssize_t got = read(file, bytes, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

ssize_t ReadSomeAt(int file, void* bytes, std::size_t size, off_t offset) {
  for (;;) {
    const ssize_t got = pread(file, bytes, size, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

#if TREVOK_LINUX_CALLS
ssize_t CopySomeInKernel(int source, int destination, std::size_t size, off_t& at) {
  for (;;) {
    loff_t to = static_cast<loff_t>(at);
    const ssize_t got = copy_file_range(source, nullptr, destination, &to, size, 0);
    if (got >= 0 || errno != EINTR) {
      at = static_cast<off_t>(to);
      return got;
    }
  }
}
#endif

bool LockFile(int file, int how) {
  for (;;) {
    if (flock(file, how) == 0) return true;
    if (errno != EINTR) return false;
  }
}

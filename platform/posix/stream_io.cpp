#include "platform/stream_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// Opened without waiting: a FIFO with no process at its other end would
// otherwise hold the open for ever. Its writes and reads wait as usual.
std::FILE* OpenWithoutWaiting(const char* path, int flags, const char* mode) {
  const int file = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (file < 0) return nullptr;
  std::FILE* stream = nullptr;
  if (fcntl(file, F_SETFL, 0) == 0) stream = fdopen(file, mode);
  if (stream == nullptr) close(file);
  return stream;
}

}  // namespace

std::FILE* OpenReadStream(const char* path) {
  return OpenWithoutWaiting(path, O_RDONLY, "rb");
}

std::FILE* OpenWriteStream(const char* path) {
  return OpenWithoutWaiting(path, O_WRONLY | O_CREAT | O_TRUNC, "wb");
}

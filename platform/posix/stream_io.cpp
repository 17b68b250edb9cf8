#include "platform/stream_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

// Opened without waiting: a FIFO with no process reading it would otherwise
// hold the open for ever. Its writes wait as usual.
std::FILE* OpenWriteStream(const char* path) {
  const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (file < 0) return nullptr;
  std::FILE* stream = nullptr;
  if (fcntl(file, F_SETFL, 0) == 0) stream = fdopen(file, "wb");
  if (stream == nullptr) close(file);
  return stream;
}

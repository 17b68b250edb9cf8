#include "platform/stream_io.h"

namespace {

// The working copy and one output are open at once during a conversion; a
// third slot spares any other stream the C library's heap buffer.
constexpr int StreamSlotCount = 3;
// Holds the largest source the records take (about 132 KiB) whole, so the
// working copy is read in one system call and each output written in one.
constexpr std::size_t StreamBufferSize = 256 * 1024;

struct StreamSlot {
  std::FILE* stream;
  char buffer[StreamBufferSize];
};

StreamSlot StreamSlots[StreamSlotCount];

}  // namespace

std::FILE* OpenStream(const char* path, const char* mode) {
  std::FILE* stream = std::fopen(path, mode);
  if (stream == nullptr) return nullptr;
  for (StreamSlot& slot : StreamSlots) {
    if (slot.stream != nullptr) continue;
    if (std::setvbuf(stream, slot.buffer, _IOFBF, sizeof slot.buffer) == 0) slot.stream = stream;
    break;
  }
  return stream;
}

bool CloseStream(std::FILE* stream) {
  const bool closed = std::fclose(stream) == 0;
  for (StreamSlot& slot : StreamSlots) {
    if (slot.stream == stream) slot.stream = nullptr;
  }
  return closed;
}

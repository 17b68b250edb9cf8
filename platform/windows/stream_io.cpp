#include "platform/stream_io.h"

#include <stdio.h>

namespace {

// The working copy and one output are open at once during a conversion; a
// third slot spares any other stream the C runtime's heap buffer.
constexpr int StreamSlotCount = 3;
// Holds the largest source the records take (about 132 KiB) whole.
constexpr std::size_t StreamBufferSize = 256 * 1024;

struct StreamSlot {
  std::FILE* stream;
  char buffer[StreamBufferSize];
};

StreamSlot StreamSlots[StreamSlotCount];

}  // namespace

// Only the program's one thread uses a stream, so the byte requests below
// skip its lock; longer requests are rare and take the runtime's own path.
std::FILE* OpenStream(const char* path, const char* mode) {
  std::FILE* stream = fopen(path, mode);
  if (stream == nullptr) return nullptr;
  for (StreamSlot& slot : StreamSlots) {
    if (slot.stream != nullptr) continue;
    if (setvbuf(stream, slot.buffer, _IOFBF, sizeof slot.buffer) == 0) slot.stream = stream;
    break;
  }
  return stream;
}

bool CloseStream(std::FILE* stream) {
  const bool closed = fclose(stream) == 0;
  for (StreamSlot& slot : StreamSlots) {
    if (slot.stream == stream) slot.stream = nullptr;
  }
  return closed;
}

// One byte or one word is nearly every request of a conversion.
std::size_t ReadItems(void* items, std::size_t itemSize, std::size_t itemCount, std::FILE* stream) {
  unsigned char* bytes = static_cast<unsigned char*>(items);
  if (itemCount == 1 && (itemSize == 1 || itemSize == 2)) {
    for (std::size_t i = 0; i < itemSize; ++i) {
      const int byte = _getc_nolock(stream);
      if (byte == EOF) return 0;
      bytes[i] = static_cast<unsigned char>(byte);
    }
    return 1;
  }
  return fread(items, itemSize, itemCount, stream);
}

std::size_t WriteItems(const void* items, std::size_t itemSize, std::size_t itemCount,
                       std::FILE* stream) {
  const unsigned char* bytes = static_cast<const unsigned char*>(items);
  if (itemCount == 1 && (itemSize == 1 || itemSize == 2)) {
    for (std::size_t i = 0; i < itemSize; ++i) {
      if (_putc_nolock(bytes[i], stream) == EOF) return 0;
    }
    return 1;
  }
  return fwrite(items, itemSize, itemCount, stream);
}

#include "platform/stream_io.h"

#include <stdio.h>

namespace {

// The working copy and one output are open at once during a conversion; a
// third slot spares any other stream the C library's heap buffer.
constexpr int StreamSlotCount = 3;
// Holds the largest source the records take (about 132 KiB) whole, so the
// working copy is read in one system call and each output written in one.
constexpr std::size_t StreamBufferSize = 256 * 1024;
// Requests up to this many bytes go byte by byte through the stream's
// buffer; longer ones are one block transfer.
constexpr std::size_t SmallRequestSize = 4;

struct StreamSlot {
  std::FILE* stream;
  char buffer[StreamBufferSize];
};

StreamSlot StreamSlots[StreamSlotCount];

// Without a division: this runs for every field.
bool IsSmallRequest(std::size_t itemSize, std::size_t itemCount) {
  return itemSize > 0 && itemCount > 0 && itemSize <= SmallRequestSize &&
         itemCount <= SmallRequestSize && itemSize * itemCount <= SmallRequestSize;
}

// Out of line, so the one-byte and one-word paths below stay a few instructions.
[[gnu::noinline]] std::size_t ReadOtherItems(unsigned char* bytes, std::size_t itemSize,
                                             std::size_t itemCount, std::FILE* stream) {
  if (!IsSmallRequest(itemSize, itemCount)) {
    return fread_unlocked(bytes, itemSize, itemCount, stream);
  }
  const std::size_t size = itemSize * itemCount;
  for (std::size_t i = 0; i < size; ++i) {
    const int byte = getc_unlocked(stream);
    if (byte == EOF) return i / itemSize;
    bytes[i] = static_cast<unsigned char>(byte);
  }
  return itemCount;
}

[[gnu::noinline]] std::size_t WriteOtherItems(const unsigned char* bytes, std::size_t itemSize,
                                              std::size_t itemCount, std::FILE* stream) {
  if (!IsSmallRequest(itemSize, itemCount)) {
    return fwrite_unlocked(bytes, itemSize, itemCount, stream);
  }
  const std::size_t size = itemSize * itemCount;
  for (std::size_t i = 0; i < size; ++i) {
    if (putc_unlocked(bytes[i], stream) == EOF) return i / itemSize;
  }
  return itemCount;
}

}  // namespace

// Only the program's one thread uses a stream, so no request takes its lock.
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
  if (itemCount == 1 && itemSize == 1) {
    const int byte = getc_unlocked(stream);
    if (byte == EOF) return 0;
    bytes[0] = static_cast<unsigned char>(byte);
    return 1;
  }
  if (itemCount == 1 && itemSize == 2) {
    const int low = getc_unlocked(stream);
    if (low == EOF) return 0;
    const int high = getc_unlocked(stream);
    if (high == EOF) return 0;
    bytes[0] = static_cast<unsigned char>(low);
    bytes[1] = static_cast<unsigned char>(high);
    return 1;
  }
  return ReadOtherItems(bytes, itemSize, itemCount, stream);
}

std::size_t WriteItems(const void* items, std::size_t itemSize, std::size_t itemCount,
                       std::FILE* stream) {
  const unsigned char* bytes = static_cast<const unsigned char*>(items);
  if (itemCount == 1 && itemSize == 1) return putc_unlocked(bytes[0], stream) == EOF ? 0 : 1;
  if (itemCount == 1 && itemSize == 2) {
    return putc_unlocked(bytes[0], stream) != EOF && putc_unlocked(bytes[1], stream) != EOF;
  }
  return WriteOtherItems(bytes, itemSize, itemCount, stream);
}

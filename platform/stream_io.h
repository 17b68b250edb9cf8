// Buffered stream requests, one per field. A conversion makes one for every
// byte of its tile block, so the requests are inline over the system's
// cheapest byte calls, from the header named by TREVOK_STREAM_BYTES.
#pragma once

#include <cstddef>
#include <cstdio>

#include TREVOK_STREAM_BYTES

// Opens with a large static buffer while one is free, so a conversion's
// streams take no buffer from the heap and each file moves in few system calls.
std::FILE* OpenStream(const char* path, const char* mode);
// False when the stream reports an error on closing, which loses buffered bytes.
bool CloseStream(std::FILE* stream);

// Requests up to this size go byte by byte through the stream's buffer;
// longer ones are one block transfer.
constexpr std::size_t SmallRequestSize = 16;

// Each returns the number of whole items transferred, as fread and fwrite do.
inline std::size_t ReadItems(void* items, std::size_t itemSize, std::size_t itemCount,
                             std::FILE* stream) {
  const std::size_t size = itemSize * itemCount;
  if (size == 0) return 0;
  if (size > SmallRequestSize) return ReadStreamBlock(items, itemSize, itemCount, stream);
  if (TakeBufferedBytes(stream, items, size)) return itemCount;
  unsigned char* bytes = static_cast<unsigned char*>(items);
  for (std::size_t i = 0; i < size; ++i) {
    const int byte = GetStreamByte(stream);
    if (byte == EOF) return i / itemSize;
    bytes[i] = static_cast<unsigned char>(byte);
  }
  return itemCount;
}

inline std::size_t WriteItems(const void* items, std::size_t itemSize, std::size_t itemCount,
                              std::FILE* stream) {
  const std::size_t size = itemSize * itemCount;
  if (size == 0) return 0;
  if (size > SmallRequestSize) return WriteStreamBlock(items, itemSize, itemCount, stream);
  if (PutBufferedBytes(stream, items, size)) return itemCount;
  const unsigned char* bytes = static_cast<const unsigned char*>(items);
  for (std::size_t i = 0; i < size; ++i) {
    if (PutStreamByte(bytes[i], stream) == EOF) return i / itemSize;
  }
  return itemCount;
}

#include "platform/stream_io.h"

std::FILE* OpenStream(const char* path, const char* mode) {
  return std::fopen(path, mode);
}

bool CloseStream(std::FILE* stream) {
  return std::fclose(stream) == 0;
}

std::size_t ReadItems(void* items, std::size_t itemSize, std::size_t itemCount, std::FILE* stream) {
  return std::fread(items, itemSize, itemCount, stream);
}

std::size_t WriteItems(const void* items, std::size_t itemSize, std::size_t itemCount,
                       std::FILE* stream) {
  return std::fwrite(items, itemSize, itemCount, stream);
}

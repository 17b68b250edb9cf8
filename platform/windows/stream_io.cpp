#include "platform/stream_io.h"

std::FILE* OpenReadStream(const char* path) {
  return std::fopen(path, "rb");
}

std::FILE* OpenWriteStream(const char* path) {
  return std::fopen(path, "wb");
}

#include "platform/stream_io.h"

std::FILE* OpenWriteStream(const char* path) {
  return std::fopen(path, "wb");
}

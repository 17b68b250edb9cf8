// The C runtime's stream calls without their lock: only the program's one
// thread uses a stream. The runtime has no unlocked block calls, so blocks,
// which are rare, take the ordinary ones.
#pragma once

#include <stdio.h>

#include <cstddef>

// The runtime's buffer is not reached into: every small request goes byte by byte.
inline bool TakeBufferedBytes(FILE*, void*, std::size_t) {
  return false;
}

inline bool PutBufferedBytes(FILE*, const void*, std::size_t) {
  return false;
}

inline int GetStreamByte(FILE* stream) {
  return _getc_nolock(stream);
}

inline int PutStreamByte(unsigned char byte, FILE* stream) {
  return _putc_nolock(byte, stream);
}

inline std::size_t ReadStreamBlock(void* items, std::size_t itemSize, std::size_t itemCount,
                                   FILE* stream) {
  return fread(items, itemSize, itemCount, stream);
}

inline std::size_t WriteStreamBlock(const void* items, std::size_t itemSize,
                                    std::size_t itemCount, FILE* stream) {
  return fwrite(items, itemSize, itemCount, stream);
}

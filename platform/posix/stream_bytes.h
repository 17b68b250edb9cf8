// The C library's unlocked stream calls: only the program's one thread uses
// a stream, so no request needs its lock. With the GNU C library a request
// that the stream's buffer can serve whole is one copy to or from it, as its
// own getc_unlocked and putc_unlocked do byte by byte.
#pragma once

#include <stdio.h>

#include <cstddef>
#include <cstring>

inline bool TakeBufferedBytes(FILE* stream, void* bytes, std::size_t size) {
#ifdef __GLIBC__
  if (static_cast<std::size_t>(stream->_IO_read_end - stream->_IO_read_ptr) < size) return false;
  std::memcpy(bytes, stream->_IO_read_ptr, size);
  stream->_IO_read_ptr += size;
  return true;
#else
  (void)stream, (void)bytes, (void)size;
  return false;
#endif
}

inline bool PutBufferedBytes(FILE* stream, const void* bytes, std::size_t size) {
#ifdef __GLIBC__
  if (static_cast<std::size_t>(stream->_IO_write_end - stream->_IO_write_ptr) < size) return false;
  std::memcpy(stream->_IO_write_ptr, bytes, size);
  stream->_IO_write_ptr += size;
  return true;
#else
  (void)stream, (void)bytes, (void)size;
  return false;
#endif
}

inline int GetStreamByte(FILE* stream) {
  return getc_unlocked(stream);
}

inline int PutStreamByte(unsigned char byte, FILE* stream) {
  return putc_unlocked(byte, stream);
}

inline std::size_t ReadStreamBlock(void* items, std::size_t itemSize, std::size_t itemCount,
                                   FILE* stream) {
  return fread_unlocked(items, itemSize, itemCount, stream);
}

inline std::size_t WriteStreamBlock(const void* items, std::size_t itemSize,
                                    std::size_t itemCount, FILE* stream) {
  return fwrite_unlocked(items, itemSize, itemCount, stream);
}

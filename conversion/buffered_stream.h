// Buffered streams that the conversion owns. A conversion makes one request
// per field, one for every tile byte, so a request is a bounds check and a
// copy to or from a static buffer, inline where it is made. The standard
// stream beneath is unbuffered and only ever moves whole blocks.
//
// A stream goes by value to every function that is not inline, and is worked
// on in a local: the compiler then keeps its position in a register, where a
// stream in memory would be reloaded after every byte stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Holds either output whole, so that each is written in one block write.
constexpr std::size_t StreamBufferSize = 64 * 1024;

struct InputStream {
  std::FILE* file;  // null when it did not open
  uint8_t* buffer;
  std::size_t capacity;
  std::size_t next;  // the first buffered byte not yet taken
  std::size_t end;   // one past the last buffered byte
  bool cut;          // end of file or a read error cut a request short
};

struct OutputStream {
  std::FILE* file;  // null when it did not open
  uint8_t* buffer;
  std::size_t capacity;
  std::size_t used;
  // A block write fell short or the file did not open: the file keeps what
  // the system took, and the stream takes nothing more.
  bool failed;
};

// Over the static output buffer; the file is null when it does not open.
// Opening never waits, whatever the path names.
OutputStream OpenOutputStream(const char* path);
// Over the static input buffer, a standard stream opened elsewhere and not
// used yet; the stream's file is null when file is.
InputStream InputStreamOver(std::FILE* file);

// Over a standard stream opened elsewhere, with the caller's buffer; the
// standard stream is made unbuffered, so it must not have been used yet.
InputStream InputStreamOver(std::FILE* file, uint8_t* buffer, std::size_t capacity);
OutputStream OutputStreamOver(std::FILE* file, uint8_t* buffer, std::size_t capacity);

void CloseInputStream(InputStream stream);
// Writes what is buffered and closes; false when any byte was refused on the
// way, also by the close itself.
bool CloseOutputStream(OutputStream stream);

// The requests that the buffer cannot serve as it stands; each returns the
// stream as it stands afterwards.
InputStream TakeBytesRefilling(InputStream stream, uint8_t* bytes, std::size_t count);
OutputStream PutBytesFlushing(OutputStream stream, const uint8_t* bytes, std::size_t count);

// A run of requests whose bytes the buffer is known to hold (or to have room
// for) needs one check for the run: TakeBuffered and PutBuffered are then the
// copy alone. The run's requests stay one per field, in order.
inline std::size_t BufferedCount(const InputStream& stream) {
  return stream.end - stream.next;
}

inline std::size_t RoomLeft(const OutputStream& stream) {
  return stream.capacity - stream.used;
}

// Only for count bytes within BufferedCount.
inline void TakeBuffered(InputStream& stream, void* bytes, std::size_t count) {
  std::memcpy(bytes, stream.buffer + stream.next, count);
  stream.next += count;
}

// Takes count bytes, count at most Longest, in one copy of Longest bytes, so
// that a field of varying length costs no call: the bytes past count land in
// bytes too but stay in the stream. Only where BufferedCount holds Longest.
template <std::size_t Longest>
inline void TakeBufferedShort(InputStream& stream, void* bytes, std::size_t count) {
  std::memcpy(bytes, stream.buffer + stream.next, Longest);
  stream.next += count;
}

// Only for count bytes within RoomLeft.
inline void PutBuffered(OutputStream& stream, const void* bytes, std::size_t count) {
  std::memcpy(stream.buffer + stream.used, bytes, count);
  stream.used += count;
}

// One request, checked. The buffer serves nearly every one: told so, the
// compiler lays the served path out straight instead of jumping to it and back.

// True when all count bytes were taken; false at end of file or a read error.
inline bool TakeBytes(InputStream& stream, void* bytes, std::size_t count) {
  if (__builtin_expect(count <= BufferedCount(stream), 1)) {
    TakeBuffered(stream, bytes, count);
    return true;
  }
  stream = TakeBytesRefilling(stream, static_cast<uint8_t*>(bytes), count);
  return !stream.cut;
}

// True when all count bytes were taken into the stream.
inline bool PutBytes(OutputStream& stream, const void* bytes, std::size_t count) {
  if (__builtin_expect(count <= RoomLeft(stream), 1)) {
    PutBuffered(stream, bytes, count);
    return true;
  }
  stream = PutBytesFlushing(stream, static_cast<const uint8_t*>(bytes), count);
  return !stream.failed;
}

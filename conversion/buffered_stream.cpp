#include "conversion/buffered_stream.h"

#include "platform/stream_io.h"

namespace {

// A conversion has its working copy and one output open at a time.
uint8_t InputBuffer[StreamBufferSize];
uint8_t OutputBuffer[StreamBufferSize];

// The standard stream's own buffer would only be a second copy of ours.
void MakeUnbuffered(std::FILE* file) {
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
}

bool Flush(OutputStream& stream) {
  if (stream.failed) return false;
  if (stream.used == 0) return true;
  const std::size_t written = std::fwrite(stream.buffer, 1, stream.used, stream.file);
  if (written != stream.used) {
    stream.failed = true;
    // Full from now on, so that every later request reaches the failure.
    stream.used = stream.capacity;
    return false;
  }
  stream.used = 0;
  return true;
}

}  // namespace

InputStream InputStreamOver(std::FILE* file, uint8_t* buffer, std::size_t capacity) {
  MakeUnbuffered(file);
  return InputStream{file, buffer, capacity, 0, 0};
}

OutputStream OutputStreamOver(std::FILE* file, uint8_t* buffer, std::size_t capacity) {
  MakeUnbuffered(file);
  // A stream whose file did not open takes no byte.
  return OutputStream{file, buffer, file != nullptr ? capacity : 0, 0, file == nullptr};
}

bool OpenInputStream(InputStream& stream, const char* path) {
  stream = InputStreamOver(OpenReadStream(path), InputBuffer, sizeof InputBuffer);
  return stream.file != nullptr;
}

bool OpenOutputStream(OutputStream& stream, const char* path) {
  stream = OutputStreamOver(OpenWriteStream(path), OutputBuffer, sizeof OutputBuffer);
  return stream.file != nullptr;
}

void CloseInputStream(InputStream& stream) {
  if (stream.file != nullptr) std::fclose(stream.file);
  stream.file = nullptr;
}

bool CloseOutputStream(OutputStream& stream) {
  if (stream.file == nullptr) return false;
  const bool flushed = Flush(stream);
  const bool closed = std::fclose(stream.file) == 0;
  stream.file = nullptr;
  return flushed && closed;
}

bool TakeBytesRefilling(InputStream& stream, uint8_t* bytes, std::size_t count) {
  if (stream.file == nullptr) return false;
  for (;;) {
    const std::size_t available = stream.end - stream.next;
    const std::size_t taken = available < count ? available : count;
    std::memcpy(bytes, stream.buffer + stream.next, taken);
    stream.next += taken;
    bytes += taken;
    count -= taken;
    if (count == 0) return true;
    // Unbuffered, a block read returns short only at end of file or on an error.
    stream.next = 0;
    stream.end = std::fread(stream.buffer, 1, stream.capacity, stream.file);
    if (stream.end == 0) return false;
  }
}

bool PutBytesFlushing(OutputStream& stream, const uint8_t* bytes, std::size_t count) {
  if (!Flush(stream)) return false;
  if (count <= stream.capacity) {
    std::memcpy(stream.buffer, bytes, count);
    stream.used = count;
    return true;
  }
  // Longer than the whole buffer: one block write straight from the caller.
  if (std::fwrite(bytes, 1, count, stream.file) == count) return true;
  stream.failed = true;
  stream.used = stream.capacity;
  return false;
}

#include "conversion/buffered_stream.h"

#include "conversion/records.h"
#include "platform/stream_io.h"

namespace {

// A conversion has its working copy and one output open at a time. The
// working copy is never longer than the longest source, so it comes in one
// block read.
alignas(CopyAlignment) uint8_t InputBuffer[LongestSourceSize];
alignas(CopyAlignment) uint8_t OutputBuffer[StreamBufferSize];

// The standard stream's own buffer would only be a second copy of ours.
void MakeUnbuffered(std::FILE* file) {
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
}

// Full from now on, so that every later request reaches the failure.
OutputStream Failed(OutputStream stream) {
  stream.failed = true;
  stream.used = stream.capacity;
  return stream;
}

OutputStream Flushed(OutputStream stream) {
  if (stream.failed || stream.used == 0) return stream;
  if (std::fwrite(stream.buffer, 1, stream.used, stream.file) != stream.used) return Failed(stream);
  stream.used = 0;
  return stream;
}

}  // namespace

InputStream InputStreamOver(std::FILE* file, uint8_t* buffer, std::size_t capacity) {
  MakeUnbuffered(file);
  return InputStream{file, buffer, capacity, 0, 0, false};
}

OutputStream OutputStreamOver(std::FILE* file, uint8_t* buffer, std::size_t capacity) {
  MakeUnbuffered(file);
  const OutputStream stream{file, buffer, capacity, 0, false};
  return file != nullptr ? stream : Failed(stream);
}

InputStream InputStreamOver(std::FILE* file) {
  return InputStreamOver(file, InputBuffer, sizeof InputBuffer);
}

OutputStream OpenOutputStream(const char* path) {
  return OutputStreamOver(OpenWriteStream(path), OutputBuffer, sizeof OutputBuffer);
}

void CloseInputStream(InputStream stream) {
  if (stream.file != nullptr) std::fclose(stream.file);
}

bool CloseOutputStream(OutputStream stream) {
  if (stream.file == nullptr) return false;
  const bool flushed = !Flushed(stream).failed;
  const bool closed = std::fclose(stream.file) == 0;
  return flushed && closed;
}

InputStream TakeBytesRefilling(InputStream stream, uint8_t* bytes, std::size_t count) {
  if (stream.file == nullptr) stream.cut = true;
  while (!stream.cut) {
    const std::size_t available = stream.end - stream.next;
    const std::size_t taken = available < count ? available : count;
    std::memcpy(bytes, stream.buffer + stream.next, taken);
    stream.next += taken;
    bytes += taken;
    count -= taken;
    if (count == 0) break;
    // Unbuffered, a block read returns short only at end of file or on an error.
    stream.next = 0;
    stream.end = std::fread(stream.buffer, 1, stream.capacity, stream.file);
    stream.cut = stream.end == 0;
  }
  return stream;
}

OutputStream PutBytesFlushing(OutputStream stream, const uint8_t* bytes, std::size_t count) {
  stream = Flushed(stream);
  if (stream.failed) return stream;
  if (count <= stream.capacity) {
    std::memcpy(stream.buffer, bytes, count);
    stream.used = count;
    return stream;
  }
  // Longer than the whole buffer: one block write straight from the caller.
  if (std::fwrite(bytes, 1, count, stream.file) != count) return Failed(stream);
  return stream;
}

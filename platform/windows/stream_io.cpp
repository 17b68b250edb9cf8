/*
 * Opens a file for binary writing, its UTF-8 path widened into a static buffer.
 */
#include "platform/stream_io.h"

#include "platform/windows/wide_text.h"

namespace {

WidePath OutputPath;

}  // namespace

std::FILE* OpenWriteStream(const char* path) {
  if (!WidenPath(path, OutputPath)) return nullptr;
  return _wfopen(OutputPath.text, L"wb");
}

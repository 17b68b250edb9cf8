#include "platform/windows/wide_text.h"

#include <cstring>

#include "platform/path_text.h"

namespace {

constexpr uint32_t LeadSurrogateFirst = 0xD800;
constexpr uint32_t TrailSurrogateFirst = 0xDC00;
constexpr uint32_t SurrogateEnd = 0xE000;

bool IsLeadSurrogate(uint32_t unit) {
  return unit >= LeadSurrogateFirst && unit < TrailSurrogateFirst;
}

bool IsTrailSurrogate(uint32_t unit) {
  return unit >= TrailSurrogateFirst && unit < SurrogateEnd;
}

}  // namespace

std::size_t EncodeCodePoint(uint32_t codePoint, char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | codePoint >> 6);
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | codePoint >> 12);
    out[1] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | codePoint >> 18);
  out[1] = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

bool WidenText(const char* text, wchar_t* wide, std::size_t capacity, std::size_t& length) {
  const char* next = text;
  const char* end = text + std::strlen(text);
  length = 0;
  while (next != end) {
    uint32_t codePoint;
    std::size_t size;
    if (ScanPathCharacter(next, static_cast<std::size_t>(end - next), codePoint, size) !=
        CharacterScan::Complete) {
      return false;
    }
    next += size;
    const std::size_t units = codePoint >= 0x10000 ? 2 : 1;
    if (length + units >= capacity) return false;
    if (units == 2) {
      codePoint -= 0x10000;
      wide[length++] = static_cast<wchar_t>(LeadSurrogateFirst + (codePoint >> 10));
      wide[length++] = static_cast<wchar_t>(TrailSurrogateFirst + (codePoint & 0x3FF));
    } else {
      wide[length++] = static_cast<wchar_t>(codePoint);
    }
  }
  if (capacity == 0) return false;
  wide[length] = L'\0';
  return true;
}

bool NarrowText(const wchar_t* wide, std::size_t length, char* text, std::size_t capacity) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < length; ++i) {
    uint32_t codePoint = static_cast<uint16_t>(wide[i]);
    // A pair is one code point; a surrogate alone keeps its own value.
    if (IsLeadSurrogate(codePoint) && i + 1 < length &&
        IsTrailSurrogate(static_cast<uint16_t>(wide[i + 1]))) {
      codePoint = 0x10000 + ((codePoint - LeadSurrogateFirst) << 10) +
                  (static_cast<uint16_t>(wide[++i]) - TrailSurrogateFirst);
    }
    char bytes[4];
    const std::size_t size = EncodeCodePoint(codePoint, bytes);
    if (used + size >= capacity) return false;
    for (std::size_t k = 0; k < size; ++k) text[used++] = bytes[k];
  }
  if (capacity == 0) return false;
  text[used] = '\0';
  return true;
}

bool WidenPath(const char* path, WidePath& wide) {
  std::size_t length = 0;
  return WidenText(path, wide.text, LongestWidePath, length);
}

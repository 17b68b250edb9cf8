/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, into buffers the caller
 * supplies. WidenText does the work for Widened and WidenPath, which only choose the buffer. After
 * a false the buffer may hold the start of the text without a terminator.
 */
#include "platform/windows/wide_text.h"

#include <cstring>
#include <string>

#include "platform/path_text.h"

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
    const std::size_t units = WideUnitsOf(codePoint);
    // Equality is refused too, which keeps a unit for the terminator: with capacity 4, a pair
    // after one unit fits, after two it does not.
    if (length + units >= capacity) return false;
    if (units == 2) {
      wide[length++] = static_cast<wchar_t>(LeadSurrogateOf(codePoint));
      wide[length++] = static_cast<wchar_t>(TrailSurrogateOf(codePoint));
    } else {
      wide[length++] = static_cast<wchar_t>(codePoint);
    }
  }
  // Empty text skips the loop and its check, so a buffer of no units is caught here.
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
      codePoint = JoinSurrogates(codePoint, static_cast<uint16_t>(wide[++i]));
    }
    char bytes[LongestPathCharacter];
    const std::size_t size = EncodeCodePoint(codePoint, bytes);
    if (used + size >= capacity) return false;
    for (std::size_t k = 0; k < size; ++k) text[used++] = bytes[k];
  }
  if (capacity == 0) return false;
  text[used] = '\0';
  return true;
}

bool Widened(const char* text, std::size_t length, std::vector<wchar_t>& wide,
             std::size_t& units) {
  // The copy adds the terminator that WidenText looks for; a zero byte inside length ends the text
  // early, and units counts only what precedes it.
  const std::string copy(text, length);
  // No UTF-8 character takes fewer bytes than UTF-16 units.
  wide.resize(length + 1);
  return WidenText(copy.c_str(), wide.data(), wide.size(), units);
}

WidePath FirstWidePath;
WidePath SecondWidePath;

std::size_t WideUnitsOf(uint32_t codePoint) {
  return codePoint != StrayByte && codePoint >= FirstPairedCodePoint ? 2 : 1;
}

bool WidenPath(const char* path, WidePath& wide) {
  std::size_t length = 0;
  return WidenText(path, wide.text, sizeof wide.text / sizeof wide.text[0], length);
}

/*
 * Splits path text into characters and encodes code points back into bytes. ScanPathCharacter
 * decodes, and tells a character cut short from a stray byte; NextPathCharacter builds on it for
 * text with no more to come, where both count as one stray byte. Nothing here keeps state between
 * calls.
 */
#include "platform/path_text.h"

namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

CharacterScan ScanPathCharacter(const char* text, std::size_t length, uint32_t& codePoint,
                                std::size_t& size) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  const unsigned char first = bytes[0];
  uint32_t smallest;
  if (first < 0x80) {
    codePoint = first;
    size = 1;
    return CharacterScan::Complete;
  } else if (first >= 0xC2 && first < 0xE0) {
    codePoint = first & 0x1F;
    size = 2;
    smallest = 0x80;
  } else if (first >= 0xE0 && first < 0xF0) {
    codePoint = first & 0x0F;
    size = 3;
    smallest = 0x800;
  } else if (first >= 0xF0 && first < 0xF5) {
    codePoint = first & 0x07;
    size = 4;
    smallest = 0x10000;
  } else {
    // A continuation byte, 0xC0 or 0xC1 (which could start only overlong forms), or 0xF5 and
    // above.
    size = 1;
    return CharacterScan::Stray;
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (i == length) return CharacterScan::Incomplete;
    if (!IsContinuation(bytes[i])) {
      size = 1;
      return CharacterScan::Stray;
    }
    codePoint = codePoint << 6 | (bytes[i] & 0x3F);
    // Judged as soon as the second byte tells: an overlong form, a value past
    // Unicode's range or, where names hold none, a surrogate is no start.
    if (i == 1) {
      // The bytes still to come fill only the lowest shift bits, so low and high bound the final
      // value. E0 80 gives 0 to 0x3F, below 0x800; F4 90 starts at 0x110000, past the largest; ED
      // A0 gives 0xD800 to 0xD83F, all surrogates.
      const int shift = 6 * static_cast<int>(size - 2);
      const uint32_t low = codePoint << shift;
      const uint32_t high = low | ((1u << shift) - 1);
      const bool surrogate = high >= LeadSurrogateFirst && low < SurrogateEnd;
      if (high < smallest || low > LargestCodePoint || (surrogate && !NamesHoldLoneSurrogates)) {
        size = 1;
        return CharacterScan::Stray;
      }
    }
  }
  return CharacterScan::Complete;
}

std::size_t NextPathCharacter(const char* text, std::size_t length, uint32_t& codePoint) {
  std::size_t size = 1;
  if (ScanPathCharacter(text, length, codePoint, size) != CharacterScan::Complete) {
    // The scan may have left a partial value and a size above 1; taking one byte lets the next
    // call judge the byte after it.
    codePoint = StrayByte;
    size = 1;
  }
  return size;
}

bool IsControlCharacter(uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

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
  if (codePoint < FirstPairedCodePoint) {
    out[0] = static_cast<char>(0xE0 | codePoint >> 12);
    out[1] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  // The range is not checked: StrayByte passed here would come out as four bytes that encode no
  // character.
  out[0] = static_cast<char>(0xF0 | codePoint >> 18);
  out[1] = static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

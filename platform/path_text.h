// How the path text splits into characters. Inside, a path is UTF-8, with
// two exceptions that keep every name the system can give: a POSIX name is
// bytes as they come, and a byte that is not part of valid UTF-8 is a
// character of its own; a Windows name may hold a surrogate without its
// partner, held as the three bytes its code point would take (WTF-8).
#pragma once

#include <cstddef>
#include <cstdint>

// The longest character of the path text, in bytes.
constexpr std::size_t LongestPathCharacter = 4;

constexpr uint32_t LargestCodePoint = 0x10FFFF;

// UTF-16's surrogates: a lead and a trail make one code point past U+FFFF
// between them; alone, each is a code point of its own.
constexpr uint32_t LeadSurrogateFirst = 0xD800;
constexpr uint32_t TrailSurrogateFirst = 0xDC00;
constexpr uint32_t SurrogateEnd = 0xE000;
// The first code point that UTF-16 writes as a pair.
constexpr uint32_t FirstPairedCodePoint = 0x10000;

constexpr bool IsLeadSurrogate(uint32_t unit) {
  return unit >= LeadSurrogateFirst && unit < TrailSurrogateFirst;
}

constexpr bool IsTrailSurrogate(uint32_t unit) {
  return unit >= TrailSurrogateFirst && unit < SurrogateEnd;
}

constexpr bool IsSurrogate(uint32_t codePoint) {
  return codePoint >= LeadSurrogateFirst && codePoint < SurrogateEnd;
}

// The code point of a lead and a trail surrogate.
constexpr uint32_t JoinSurrogates(uint32_t lead, uint32_t trail) {
  return FirstPairedCodePoint + ((lead - LeadSurrogateFirst) << 10) + (trail - TrailSurrogateFirst);
}

// The pair that a code point of FirstPairedCodePoint or more takes.
constexpr uint16_t LeadSurrogateOf(uint32_t codePoint) {
  return static_cast<uint16_t>(LeadSurrogateFirst + ((codePoint - FirstPairedCodePoint) >> 10));
}

constexpr uint16_t TrailSurrogateOf(uint32_t codePoint) {
  return static_cast<uint16_t>(TrailSurrogateFirst + ((codePoint - FirstPairedCodePoint) & 0x3FF));
}

// True where names may hold a lone surrogate (Windows), false where such
// bytes are no character (POSIX).
extern const bool NamesHoldLoneSurrogates;

enum class CharacterScan {
  Complete,    // a whole character: codePoint and its size in bytes
  Incomplete,  // every byte given is a valid start of one character, but not all of it
  Stray,       // the first byte is part of no character: a character of its own, one byte
};

// Scans the character at the start of text, length bytes of which (at least
// one) may be read; for Incomplete, size is what the character would take.
CharacterScan ScanPathCharacter(const char* text, std::size_t length, uint32_t& codePoint,
                                std::size_t& size);

// Stands for a byte that is part of no character.
constexpr uint32_t StrayByte = 0xFFFFFFFF;

// The character at the start of length bytes of text (at least one), a
// character cut short by the end counting as stray bytes: its code point or
// StrayByte; returns its size in bytes.
std::size_t NextPathCharacter(const char* text, std::size_t length, uint32_t& codePoint);

// A character never taken into a path: a C0 control, DEL or a C1 control
// (the code points U+0080 to U+009F; the bytes 0x80 to 0x9F are parts of
// other characters).
bool IsControlCharacter(uint32_t codePoint);

// The bytes of one code point (a lone surrogate included, as the three bytes
// that names hold it in) at out, which has room for LongestPathCharacter;
// returns how many (1 to 4).
std::size_t EncodeCodePoint(uint32_t codePoint, char* out);

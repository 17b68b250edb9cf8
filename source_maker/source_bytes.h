// Builds Trevok source files byte by byte, little-endian, for the suites and
// the benchmark.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void AppendBytes(Bytes& bytes, std::initializer_list<int> values) {
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
}

inline void AppendWord(Bytes& bytes, int value) {
  AppendBytes(bytes, {value & 0xFF, (value >> 8) & 0xFF});
}

inline void AppendRepeated(Bytes& bytes, int count, int value) {
  bytes.insert(bytes.end(), static_cast<std::size_t>(count), static_cast<uint8_t>(value));
}

inline Bytes Concatenated(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// Six empty texts and the eight bytes of words, byte and triplet: 14 bytes.
inline Bytes EmptyHeader() {
  Bytes bytes(6, 0x00);
  AppendBytes(bytes, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
  return bytes;
}

// Every text at its longest: 120 bytes.
inline Bytes FullHeader() {
  Bytes bytes;
  AppendBytes(bytes, {31});
  AppendRepeated(bytes, 31, 'A');
  for (int text = 2; text <= 6; ++text) {
    AppendBytes(bytes, {15});
    AppendRepeated(bytes, 15, 'A' + text);
  }
  AppendBytes(bytes, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28});
  return bytes;
}

// Tile i of every fixture; a pattern that a shifted or reordered copy breaks.
inline uint8_t TileByte(int32_t index) {
  // Unsigned, so that indices past 2^31 / 7 wrap instead of overflowing.
  return static_cast<uint8_t>((static_cast<uint32_t>(index) * 7u + 3u) ^
                              static_cast<uint32_t>(index >> 8));
}

inline Bytes TileBlock(int32_t count) {
  Bytes bytes;
  for (int32_t i = 0; i < count; ++i) bytes.push_back(TileByte(i));
  return bytes;
}

// width, height and the tile block their product asks for (none when it is not positive).
inline Bytes MapSection(int width, int height) {
  Bytes bytes;
  AppendWord(bytes, width);
  AppendWord(bytes, height);
  const int32_t tileCount = static_cast<int32_t>(static_cast<int16_t>(width)) *
                            static_cast<int16_t>(height);
  // Appended a byte at a time: GCC 12 at -O3 takes a range insert here for
  // an overflow, and warnings fail the build.
  for (int32_t i = 0; i < tileCount; ++i) bytes.push_back(TileByte(i));
  return bytes;
}

struct SourceUnitBytes {
  int flags;
  int kind;
  int variant;
  int word1;
  int word2;
  int word3;
  int nameLength;  // that many name bytes follow when 1 to 15; none otherwise
};

inline Bytes UnitRecord(const SourceUnitBytes& unit) {
  Bytes bytes;
  AppendBytes(bytes, {unit.flags, unit.kind, unit.variant});
  AppendWord(bytes, unit.word1);
  AppendWord(bytes, unit.word2);
  AppendWord(bytes, unit.word3);
  AppendBytes(bytes, {unit.nameLength});
  if (unit.nameLength >= 1 && unit.nameLength <= 15) AppendRepeated(bytes, unit.nameLength, 'n');
  return bytes;
}

inline Bytes UnitSection(int count, const std::vector<SourceUnitBytes>& units) {
  Bytes bytes;
  AppendWord(bytes, count);
  for (const SourceUnitBytes& unit : units) {
    const Bytes record = UnitRecord(unit);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

inline Bytes UnitSection(const std::vector<SourceUnitBytes>& units) {
  return UnitSection(static_cast<int>(units.size()), units);
}

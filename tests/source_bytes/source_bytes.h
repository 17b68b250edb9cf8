// Trevok sources built byte by byte for tests and benchmarks, with the offsets
// where each section ends, so a test can tell which section a byte lies in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SourceBytes {
  std::vector<uint8_t> bytes;
  std::size_t headerEnd = 0;  // first byte of the map section
  std::size_t mapEnd = 0;     // first byte of the unit section
};

struct SourceShape {
  int text1Length = 0;  // 0 to 31; the other five texts have lengths 0 to 15
  int otherTextLength = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t unitCount = 0;
  int nameLength = 0;  // 0 to 15, the same for every unit
};

inline void AppendWord(std::vector<uint8_t>& bytes, int value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Every unit is of kind 2 with no flags, so each one translates.
inline SourceBytes BuildSource(const SourceShape& shape) {
  SourceBytes source;
  std::vector<uint8_t>& bytes = source.bytes;
  for (int text = 0; text < 6; ++text) {
    const int length = text == 0 ? shape.text1Length : shape.otherTextLength;
    bytes.push_back(static_cast<uint8_t>(length));
    for (int i = 0; i < length; ++i) bytes.push_back(static_cast<uint8_t>('a' + i));
  }
  AppendWord(bytes, 0x1234);
  AppendWord(bytes, 0x5678);
  bytes.push_back(0x9A);
  for (uint8_t triplet : {0xBC, 0xDE, 0xF0}) bytes.push_back(triplet);
  source.headerEnd = bytes.size();

  AppendWord(bytes, shape.width);
  AppendWord(bytes, shape.height);
  const int32_t tileCount = static_cast<int32_t>(shape.width) * shape.height;
  for (int32_t i = 0; i < tileCount; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
  source.mapEnd = bytes.size();

  AppendWord(bytes, shape.unitCount);
  for (int unit = 0; unit < shape.unitCount; ++unit) {
    bytes.push_back(0x04);  // flags
    bytes.push_back(2);     // kind
    bytes.push_back(0);     // variant
    AppendWord(bytes, unit);
    AppendWord(bytes, -unit);
    AppendWord(bytes, 0x7F00 + unit);
    bytes.push_back(static_cast<uint8_t>(shape.nameLength));
    for (int i = 0; i < shape.nameLength; ++i) bytes.push_back(static_cast<uint8_t>('N' + i));
  }
  return source;
}

// The largest source the records hold: 128 x 256 tiles and 4095 named units.
inline SourceBytes BuildFullCapacitySource() {
  SourceShape shape;
  shape.text1Length = 31;
  shape.otherTextLength = 15;
  shape.width = 128;
  shape.height = 256;
  shape.unitCount = 4095;
  shape.nameLength = 15;
  return BuildSource(shape);
}

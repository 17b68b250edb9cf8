// Which Trevok sources read whole, and where their fields lie, worked out
// from the file format alone as FORMATS.md gives it, by a walk over the
// bytes with the records' capacities as numbers of its own. The fuzz targets
// hold the reader and the conversion to it: a source reads exactly when the
// rule says so, fails the section the rule names, and gives the fields that
// lie where the rule says.
#pragma once

#include <cstddef>
#include <cstdint>

// The most the records hold: 32768 tiles (128 x 256 fit exactly) and 4095 units.
constexpr int32_t RuleMostTiles = 32768;
constexpr int RuleMostUnits = 4095;

// The section that fails first, or Whole when all three read.
enum class RuleSection { Header, Map, Units, Whole };

struct RuleReading {
  RuleSection failed = RuleSection::Header;
  std::size_t mapAt = 0;    // width's first byte
  std::size_t tilesAt = 0;  // the tile block's first byte
  int32_t tileCount = 0;
  int16_t count = 0;
  std::size_t unitAt[RuleMostUnits] = {};  // each unit record's first byte
  std::size_t end = 0;                     // the byte after the last unit record
};

// Little-endian, signed.
inline int16_t RuleWord(const uint8_t* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | at[1] << 8));
}

// Walks the source from its first byte; `left` is what remains from `at` on.
inline void WalkByRule(const uint8_t* source, std::size_t size, RuleReading& reading) {
  // Everything but the unit places, of which only those below the count are read.
  reading.failed = RuleSection::Header;
  reading.mapAt = reading.tilesAt = reading.end = 0;
  reading.tileCount = 0;
  reading.count = 0;
  std::size_t at = 0;
  const auto left = [&]() { return size - at; };

  // Six texts, each a signed length byte and that many bytes when positive:
  // up to 31 for the first, 15 for the others.
  for (int text = 0; text < 6; ++text) {
    if (left() < 1) return;
    const int length = static_cast<int8_t>(source[at]);
    at += 1;
    if (length <= 0) continue;
    if (length > (text == 0 ? 31 : 15) || left() < static_cast<std::size_t>(length)) return;
    at += static_cast<std::size_t>(length);
  }
  // Two words, a byte and a triplet.
  if (left() < 8) return;
  at += 8;

  reading.failed = RuleSection::Map;
  reading.mapAt = at;
  if (left() < 4) return;
  reading.tileCount = static_cast<int32_t>(RuleWord(source + at)) * RuleWord(source + at + 2);
  at += 4;
  if (reading.tileCount < 0 || reading.tileCount > RuleMostTiles) return;
  if (left() < static_cast<std::size_t>(reading.tileCount)) return;
  reading.tilesAt = at;
  at += static_cast<std::size_t>(reading.tileCount);

  reading.failed = RuleSection::Units;
  if (left() < 2) return;
  reading.count = RuleWord(source + at);
  at += 2;
  if (reading.count > RuleMostUnits) return;
  // Ten bytes of fields, the last the name's length: 0 to 15 name bytes follow.
  for (int unit = 0; unit < reading.count; ++unit) {
    if (left() < 10) return;
    reading.unitAt[unit] = at;
    const int nameLength = source[at + 9];
    at += 10;
    if (nameLength > 15 || left() < static_cast<std::size_t>(nameLength)) return;
    at += static_cast<std::size_t>(nameLength);
  }
  reading.end = at;
  reading.failed = RuleSection::Whole;
}

// A unit record's fields at their offsets in the record.
struct RuleUnit {
  uint8_t flags;
  uint8_t kind;
  uint8_t variant;
  int16_t word1;
  int16_t word2;
  int16_t word3;
  uint8_t nameLength;
  const uint8_t* name;
};

inline RuleUnit RuleUnitAt(const uint8_t* record) {
  return {record[0], record[1], record[2], RuleWord(record + 3), RuleWord(record + 5),
          RuleWord(record + 7), record[9], record + 10};
}

// Whether a unit that reads also translates: kinds 0 to 58 have a type, and
// flags 0x40 and 0x80 exclude each other.
inline bool TranslatesByRule(const RuleUnit& unit) {
  return unit.kind <= 58 && (unit.flags & 0xC0) != 0xC0;
}

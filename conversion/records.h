// The fixed-capacity records that a conversion reads into and writes from.
// Each has a fixed capacity, so a conversion allocates nothing.
#pragma once

#include <cstdint>

constexpr int TileCapacity = 32768;
// 4095, not 4096: the unit and entity records share this capacity.
constexpr int UnitCapacity = 4095;
// A name slot is one byte larger than the longest name accepted.
constexpr int UnitNameCapacity = 16;
// The header's text slots, likewise one byte larger than their longest texts.
constexpr int HeaderTextCount = 6;
constexpr int Text1SlotSize = 32;
constexpr int OtherTextSlotSize = 16;

// The most bytes the reader can consume; it never looks past them, so a copy
// of the source needs no more. Each text and name is its length byte and at
// most slot - 1 bytes.
constexpr int LongestHeaderSize =
    Text1SlotSize + (HeaderTextCount - 1) * OtherTextSlotSize + 2 + 2 + 1 + 3;
constexpr int LongestMapSectionSize = 2 + 2 + TileCapacity;
// A unit's fixed fields: three bytes, three words and its name's length.
constexpr int UnitFieldsSize = 1 + 1 + 1 + 2 + 2 + 2 + 1;
constexpr int LongestUnitRecordSize = UnitFieldsSize + UnitNameCapacity - 1;
constexpr int LongestUnitSectionSize = 2 + UnitCapacity * LongestUnitRecordSize;
constexpr int LongestSourceSize =
    LongestHeaderSize + LongestMapSectionSize + LongestUnitSectionSize;

struct SourceMap {
  int16_t width;
  int16_t height;
  uint8_t tiles[TileCapacity];  // the first width * height bytes are the tile block
};

// Unit i is element i of every array; only units 0 to count - 1 are filled.
struct UnitList {
  int16_t count;  // as read, also when zero or negative
  uint8_t flags[UnitCapacity];
  uint8_t kind[UnitCapacity];
  uint8_t variant[UnitCapacity];
  int16_t word1[UnitCapacity];
  int16_t word2[UnitCapacity];
  int16_t word3[UnitCapacity];
  uint8_t nameLength[UnitCapacity];
  uint8_t name[UnitCapacity][UnitNameCapacity];  // not terminated
};

// The content of an ENL file; entity i is element i of the six arrays.
struct EntityTable {
  uint8_t magic[4];
  int16_t count;
  uint16_t reserved;
  int16_t word1[UnitCapacity];
  int16_t word2[UnitCapacity];
  int16_t word3[UnitCapacity];
  int16_t nameNumber[UnitCapacity];
  int16_t type[UnitCapacity];
  uint16_t flags[UnitCapacity];
};

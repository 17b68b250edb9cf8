// Reads a Trevok source held in memory: header, map section and unit section,
// in that order, each operation starting where the one before stopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/records.h"

// Why a read failed: the cause, and what it names of the file.
enum class SourceFault {
  None,
  TextTooLong,        // text, at its length byte, length
  EndsInTextLength,   // text
  EndsInText,         // text
  EndsInHeaderWords,  // the eight bytes after the texts
  EndsInMapSize,
  NegativeTileCount,
  TooManyTiles,
  EndsInTiles,        // length: the tiles that are there
  EndsAtUnitCount,
  TooManyUnits,
  NameTooLong,        // unit, at its first byte, length
  EndsInUnit,         // unit
};

// A cursor over the source's bytes, which the caller owns, and why the
// operation that failed failed, set where it fails.
struct SourceReader {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t next;  // the first byte not yet taken
  SourceFault fault = SourceFault::None;
  int item = 0;        // the text, counted from 1, or the unit, from 0
  std::size_t at = 0;  // the byte of the text's length or of the unit's first field
  int length = 0;      // the length found, or the tiles that are there
};

// The slot of text 1 to 6 of the header.
constexpr int HeaderTextSlotSize(int text) {
  return text == 1 ? Text1SlotSize : OtherTextSlotSize;
}

// Validates and skips the header.
bool ReadSourceHeader(SourceReader& reader);
// Fills width, height and the tile block; a tile count above TileCapacity fails.
bool ReadSourceMap(SourceReader& reader, SourceMap& map);
// Fills count and the units; a count above UnitCapacity fails.
bool ReadUnitList(SourceReader& reader, UnitList& units);

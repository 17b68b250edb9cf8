// Reads a Trevok source held in memory: header, map section and unit section,
// in that order, each operation starting where the one before stopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/records.h"

// A cursor over the source's bytes, which the caller owns.
struct SourceReader {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t next;  // the first byte not yet taken
};

// Validates and skips the header.
bool ReadSourceHeader(SourceReader& reader);
// Fills width, height and the tile block; a tile count above TileCapacity fails.
bool ReadSourceMap(SourceReader& reader, SourceMap& map);
// Fills count and the units; a count above UnitCapacity fails.
bool ReadUnitList(SourceReader& reader, UnitList& units);

// Reads a Trevok source: header, map section and unit section, in that order,
// each operation starting where the one before stopped.
#pragma once

#include "conversion/buffered_stream.h"
#include "conversion/records.h"

struct SourceReader {
  InputStream stream;  // opened and closed by the caller; its file null when it did not open
};

// Validates and skips the header.
bool ReadSourceHeader(SourceReader& reader);
// Fills width, height and the tile block; a tile count above TileCapacity fails.
bool ReadSourceMap(SourceReader& reader, SourceMap& map);
// Fills count and the units; a count above UnitCapacity fails.
bool ReadUnitList(SourceReader& reader, UnitList& units);

// The TGR and ENL files as written: every field, tile byte and word one
// request on the output stream, in the order the files hold them.
#pragma once

#include <cstdint>

#include "conversion/buffered_stream.h"
#include "conversion/records.h"

// The content of a TGR file.
struct TgrImage {
  uint8_t magic[4];
  int16_t width;
  int16_t height;
  alignas(CopyAlignment) uint8_t tiles[TileCapacity];
};

// The tag, the map's dimensions and as many of its tiles as they multiply to.
const TgrImage& FillTgrImage(const SourceMap& map, TgrImage& image);

// False at the first request that the stream does not take whole; what it
// took before stays in the file.
bool WriteFields(OutputStream& file, const TgrImage& image);
bool WriteFields(OutputStream& file, const EntityTable& table);

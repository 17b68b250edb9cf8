// The TGR and ENL files laid out whole in memory, byte for byte as they are
// saved, so that each goes to the disk in one piece.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/records.h"

constexpr int TgrHeaderSize = 4 + 2 + 2;
constexpr int EnlHeaderSize = 4 + 2 + 2;
constexpr int EntityRecordSize = 6 * 2;
constexpr int LongestTgrSize = TgrHeaderSize + TileCapacity;
constexpr int LongestEnlSize = EnlHeaderSize + UnitCapacity * EntityRecordSize;

// The tag, the map's dimensions and as many of its tiles as they multiply
// to; the file's size.
std::size_t LayOutTgr(const SourceMap& map, uint8_t (&image)[LongestTgrSize]);
// The header and the first count entities, each record's six words together;
// the file's size.
std::size_t LayOutEnl(const EntityTable& table, uint8_t (&image)[LongestEnlSize]);

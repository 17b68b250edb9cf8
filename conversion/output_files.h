// The TGR and ENL files laid out whole in memory, byte for byte as they are
// saved, so that each goes to the disk in one piece.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/records.h"

// Both files open with a header of one shape: their magic, then two words.
constexpr int MagicSize = 4;
constexpr int OutputHeaderSize = MagicSize + 2 + 2;
constexpr uint8_t TgrMagic[MagicSize] = {'T', 'G', 'R', 0x10};
constexpr uint8_t EnlMagic[MagicSize] = {'E', 'N', 'L', 0};
constexpr int EntityRecordSize = 6 * 2;
constexpr int LongestTgrSize = OutputHeaderSize + TileCapacity;
constexpr int LongestEnlSize = OutputHeaderSize + UnitCapacity * EntityRecordSize;

// The magic, the map's dimensions and as many of its tiles as they multiply
// to; the file's size. The map is one the reader accepted.
std::size_t LayOutTgr(const SourceMap& map, uint8_t (&image)[LongestTgrSize]);
// The header and the first count entities, each record's six words together;
// the file's size. The table is one built from a list the reader accepted.
std::size_t LayOutEnl(const EntityTable& table, uint8_t (&image)[LongestEnlSize]);

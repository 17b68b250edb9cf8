#include "conversion/output_files.h"

#include <cassert>
#include <cstring>

namespace {

// Little-endian whatever the host's order; the place after it. One copy of
// both bytes, not two byte stores: over the ENL's records GCC vectorises
// byte stores into code several times slower than this plain loop.
uint8_t* PutWord(uint8_t* at, int value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  std::memcpy(at, bytes, sizeof bytes);
  return at + sizeof bytes;
}

}  // namespace

std::size_t LayOutTgr(const SourceMap& map, uint8_t (&image)[LongestTgrSize]) {
  std::memcpy(image, TgrMagic, sizeof TgrMagic);
  uint8_t* at = PutWord(image + sizeof TgrMagic, map.width);
  at = PutWord(at, map.height);
  const int32_t tileCount = static_cast<int32_t>(map.width) * map.height;
  // The reader refuses a negative product and one above the capacity.
  assert(tileCount >= 0 && tileCount <= TileCapacity);
  const std::size_t tiles = static_cast<std::size_t>(tileCount);
  std::memcpy(at, map.tiles, tiles);
  return OutputHeaderSize + tiles;
}

std::size_t LayOutEnl(const EntityTable& table, uint8_t (&image)[LongestEnlSize]) {
  std::memcpy(image, table.magic, sizeof table.magic);
  uint8_t* at = PutWord(image + sizeof table.magic, table.count);
  at = PutWord(at, table.reserved);
  // The reader refuses a count above the capacity; a negative one lays out no entity.
  assert(table.count <= UnitCapacity);
  for (int i = 0; i < table.count; ++i) {
    at = PutWord(at, table.word1[i]);
    at = PutWord(at, table.word2[i]);
    at = PutWord(at, table.word3[i]);
    at = PutWord(at, table.nameNumber[i]);
    at = PutWord(at, table.type[i]);
    at = PutWord(at, table.flags[i]);
  }
  return static_cast<std::size_t>(at - image);
}

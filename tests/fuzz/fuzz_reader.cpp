// Arbitrary bytes through the reader and the translation, as the conversion
// holds a working copy in memory. Whatever the bytes, nothing is read or
// written past a record or past the bytes, and what the operations accept
// keeps to their limits.
#include <cstddef>
#include <cstdint>

#include "conversion/entity_translation.h"
#include "conversion/records.h"
#include "conversion/source_reader.h"

namespace {

constexpr int HighestEntityType = 322;

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

void CheckEntities(const UnitList& units, const EntityTable& table) {
  Require(table.count == units.count);
  for (int i = 0; i < table.count; ++i) {
    Require(table.type[i] >= 0 && table.type[i] <= HighestEntityType);
    Require(table.flags[i] != ConflictingUnitFlags);
    Require(table.nameNumber[i] == (units.nameLength[i] > 0 ? 100 + i : 0));
    Require(table.word1[i] == units.word1[i] && table.word2[i] == units.word2[i] &&
            table.word3[i] == units.word3[i]);
  }
}

SourceMap Map;
UnitList Units;
EntityTable Table;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  SourceReader reader{data, size, 0};
  if (!ReadSourceHeader(reader) || !ReadSourceMap(reader, Map) || !ReadUnitList(reader, Units)) {
    Require(reader.next <= size);
    return 0;
  }
  const int32_t tileCount = static_cast<int32_t>(Map.width) * Map.height;
  Require(tileCount >= 0 && tileCount <= TileCapacity);
  Require(Units.count <= UnitCapacity);
  Require(reader.next <= size && reader.next <= static_cast<std::size_t>(LongestSourceSize));
  EntityBuildFault fault;
  if (BuildEntityTable(Units, Table, fault)) CheckEntities(Units, Table);
  return 0;
}

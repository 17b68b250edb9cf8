// Arbitrary bytes through the reader and the translation over an in-memory
// stream, buffered by a small buffer. Whatever the bytes, nothing is read or written past a record, and
// what the operations accept keeps to their limits.
#include <stdio.h>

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

// Far smaller than the conversion's, so that fields straddle refills all the time.
constexpr std::size_t FuzzBufferSize = 13;

void ReadAndTranslate(FILE* file, std::size_t size) {
  uint8_t buffer[FuzzBufferSize];
  SourceReader reader{InputStreamOver(file, buffer, sizeof buffer)};
  SourceMap map;
  UnitList units;
  if (!ReadSourceHeader(reader) || !ReadSourceMap(reader, map) || !ReadUnitList(reader, units)) {
    return;
  }
  const int32_t tileCount = static_cast<int32_t>(map.width) * map.height;
  Require(tileCount >= 0 && tileCount <= TileCapacity);
  Require(units.count <= UnitCapacity);
  const long fetched = ftell(file);
  Require(fetched >= 0 && static_cast<std::size_t>(fetched) <= size);
  const InputStream& stream = reader.stream;
  Require(stream.next <= stream.end && stream.end - stream.next <= static_cast<std::size_t>(fetched));
  EntityTable table;
  if (BuildEntityTable(units, table)) CheckEntities(units, table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An in-memory stream cannot be empty; the empty source is an empty file.
  FILE* stream = size == 0 ? fopen("/dev/null", "rb")
                           : fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (stream == nullptr) __builtin_trap();
  ReadAndTranslate(stream, size);
  fclose(stream);
  return 0;
}

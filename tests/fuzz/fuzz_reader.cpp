// Arbitrary bytes through the reader and the translation, as the conversion
// holds a working copy in memory, judged by the format's own rule
// (source_rule.h): the reader accepts exactly the sources the rule reads
// whole, fails the section the rule names, and fills its records with the
// fields where the rule finds them, writing no unit past the count. Whatever
// the bytes, nothing is read or written past a record or past the bytes, and
// what the translation accepts keeps to its limits.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/entity_translation.h"
#include "conversion/records.h"
#include "conversion/source_reader.h"
#include "tests/fuzz/source_rule.h"

namespace {

constexpr int HighestEntityType = 322;
// Set in the unit just past the count before a read, to be found there after.
constexpr uint8_t Untouched = 0xA5;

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

// The section of the first operation that failed, as the rule names them.
RuleSection ReadSections(SourceReader& reader, SourceMap& map, UnitList& units) {
  if (!ReadSourceHeader(reader)) return RuleSection::Header;
  if (!ReadSourceMap(reader, map)) return RuleSection::Map;
  if (!ReadUnitList(reader, units)) return RuleSection::Units;
  return RuleSection::Whole;
}

void MarkUnit(UnitList& units, int i) {
  units.flags[i] = units.kind[i] = units.variant[i] = units.nameLength[i] = Untouched;
  units.word1[i] = units.word2[i] = units.word3[i] = Untouched;
}

bool UnitUntouched(const UnitList& units, int i) {
  return units.flags[i] == Untouched && units.kind[i] == Untouched &&
         units.variant[i] == Untouched && units.nameLength[i] == Untouched &&
         units.word1[i] == Untouched && units.word2[i] == Untouched &&
         units.word3[i] == Untouched;
}

void CheckRecords(const uint8_t* data, const RuleReading& rule, const SourceMap& map,
                  const UnitList& units) {
  Require(map.width == RuleWord(data + rule.mapAt) &&
          map.height == RuleWord(data + rule.mapAt + 2));
  Require(std::memcmp(map.tiles, data + rule.tilesAt, static_cast<std::size_t>(rule.tileCount)) ==
          0);
  Require(units.count == rule.count);
  for (int i = 0; i < rule.count; ++i) {
    const RuleUnit unit = RuleUnitAt(data + rule.unitAt[i]);
    Require(units.flags[i] == unit.flags && units.kind[i] == unit.kind &&
            units.variant[i] == unit.variant);
    Require(units.word1[i] == unit.word1 && units.word2[i] == unit.word2 &&
            units.word3[i] == unit.word3);
    Require(units.nameLength[i] == unit.nameLength &&
            std::memcmp(units.name[i], unit.name, unit.nameLength) == 0);
  }
}

RuleReading Rule;
SourceMap Map;
UnitList Units;
EntityTable Table;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WalkByRule(data, size, Rule);
  const bool roomPastCount = Rule.count >= 0 && Rule.count < UnitCapacity;
  if (roomPastCount) MarkUnit(Units, Rule.count);

  SourceReader reader{data, size, 0};
  const RuleSection failed = ReadSections(reader, Map, Units);
  Require(failed == Rule.failed);
  Require(reader.next <= size && reader.next <= static_cast<std::size_t>(LongestSourceSize));
  if (failed != RuleSection::Whole) return 0;

  Require(reader.next == Rule.end);
  CheckRecords(data, Rule, Map, Units);
  if (roomPastCount) Require(UnitUntouched(Units, Rule.count));
  EntityBuildFault fault;
  if (BuildEntityTable(Units, Table, fault)) CheckEntities(Units, Table);
  return 0;
}

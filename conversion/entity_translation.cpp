#include "conversion/entity_translation.h"

#include <cstring>

namespace {

constexpr int KindRowCount = 59;
// Marks the rows whose type the variant decides.
constexpr int16_t ByVariant = -2;

// Type codes by kind; kinds 3, 22 and 49 are refined by their variant below.
constexpr int16_t TypeByKind[KindRowCount] = {
    0,   0,   5,   ByVariant, 0,   0,   71,  16,  14,  32,  79,  102, 15,  85,  100,
    163, 117, 230, 222, 253, 29,  1,   ByVariant, 35,  24,  151, 204, 65,  308, 37,
    13,  200, 175, 104, 322, 95,  58,  2,   87,  10,  291, 285, 286, 288, 313,
    103, 11,  202, 84,  ByVariant, 38,  150, 67,  70,  139, 299, 254, 257, 270,
};

// Every byte a kind can be, so that a lookup needs no range test: the kinds
// past the table have no row.
struct KindTable {
  int16_t type[256];
};

constexpr KindTable EveryKind() {
  KindTable table{};
  for (int kind = 0; kind < 256; ++kind) {
    table.type[kind] = kind < KindRowCount ? TypeByKind[kind] : UnknownUnitKind;
  }
  return table;
}

constexpr KindTable TypeOfKind = EveryKind();

int TypeOfVariedKind(uint8_t kind, uint8_t variant) {
  switch (kind) {
    case 3:
      return variant >= 1 && variant <= 4 ? 46 : 0;
    case 22:
      return variant <= 3 ? 96 + variant : 0;
    default:  // 49
      return variant == 0 ? 72 : 78;
  }
}

constexpr uint8_t KindWithVariantFlags = 3;

bool FlagsConflict(uint8_t flags) {
  return (flags & 0xC0) == 0xC0;
}

// Each source flag moves to its own entity bit: 0x04 to 0x0100, 0x08 to
// 0x0200, 0x10 to 0x1000, 0x40 to 0x4000 and 0x80 to 0x0800; kind 3's
// variant 2 gives 0x1000, 3 gives 0x0008 and 4 both. Shifts and compares,
// not branches: it runs for every unit.
uint16_t FlagWord(uint8_t flags, uint8_t kind, uint8_t variant) {
  const unsigned bits = flags;
  const bool varied = kind == KindWithVariantFlags;
  const unsigned variantBits = (varied && (variant == 2 || variant == 4) ? 0x1000u : 0u) |
                               (varied && (variant == 3 || variant == 4) ? 0x0008u : 0u);
  return static_cast<uint16_t>(((bits & 0x0C) << 6) | ((bits & 0x50) << 8) |
                               ((bits & 0x80) << 4) | variantBits);
}

constexpr uint8_t EnlMagic[4] = {'E', 'N', 'L', 0};

}  // namespace

int MapUnitKind(uint8_t kind, uint8_t variant) {
  const int type = TypeOfKind.type[kind];
  return type == ByVariant ? TypeOfVariedKind(kind, variant) : type;
}

uint16_t MapUnitFlags(uint8_t flags, uint8_t kind, uint8_t variant) {
  return FlagsConflict(flags) ? ConflictingUnitFlags : FlagWord(flags, kind, variant);
}

namespace {

// After the unit's index in the whole list, for a named unit; 0 for another.
int16_t NameNumber(const UnitList& units, int i) {
  return static_cast<int16_t>(units.nameLength[i] > 0 ? 100 + i : 0);
}

// Entity i as the build makes it: its words, its name number, its type and
// then its flags, each failure value stored before it is tested.
bool TranslateUnit(const UnitList& units, int i, EntityTable& table) {
  table.word1[i] = units.word1[i];
  table.word2[i] = units.word2[i];
  table.word3[i] = units.word3[i];
  table.nameNumber[i] = NameNumber(units, i);
  table.type[i] = static_cast<int16_t>(MapUnitKind(units.kind[i], units.variant[i]));
  if (table.type[i] == UnknownUnitKind) return false;
  table.flags[i] = MapUnitFlags(units.flags[i], units.kind[i], units.variant[i]);
  return table.flags[i] != ConflictingUnitFlags;
}

// The types of the units from the first up to the first that does not
// translate, which is left untouched; how many there were.
int FillTypesOfTranslatable(const UnitList& units, EntityTable& table) {
  const int count = units.count;
  int i = 0;
  while (i < count) {
    const int type = TypeOfKind.type[units.kind[i]];
    if (type == UnknownUnitKind || FlagsConflict(units.flags[i])) break;
    table.type[i] =
        static_cast<int16_t>(type == ByVariant ? TypeOfVariedKind(units.kind[i], units.variant[i])
                                               : type);
    ++i;
  }
  return i;
}

// The other fields of entities 0 to count - 1, all known to translate, as
// TranslateUnit makes them; field by field, so that no loop has a failure
// to test and each runs straight through.
void FillTranslatable(const UnitList& units, int count, EntityTable& table) {
  if (count <= 0) return;
  const std::size_t wordBytes = static_cast<std::size_t>(count) * sizeof table.word1[0];
  std::memcpy(table.word1, units.word1, wordBytes);
  std::memcpy(table.word2, units.word2, wordBytes);
  std::memcpy(table.word3, units.word3, wordBytes);
  for (int i = 0; i < count; ++i) {
    table.nameNumber[i] = NameNumber(units, i);
  }
  for (int i = 0; i < count; ++i) {
    table.flags[i] = FlagWord(units.flags[i], units.kind[i], units.variant[i]);
  }
}

}  // namespace

bool BuildEntityTable(const UnitList& units, EntityTable& table) {
  std::memcpy(table.magic, EnlMagic, sizeof table.magic);
  table.count = units.count;
  table.reserved = 0;
  // The reader never delivers more units than the table holds; refuse any other list.
  if (units.count > UnitCapacity) return false;
  // Entities past the first unit that fails are never touched.
  const int translatable = FillTypesOfTranslatable(units, table);
  FillTranslatable(units, translatable, table);
  if (translatable >= units.count) return true;
  return TranslateUnit(units, translatable, table);
}

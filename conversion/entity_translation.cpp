#include "conversion/entity_translation.h"

#include <cassert>
#include <cstring>

#include "conversion/output_files.h"

namespace {

// Marks the rows whose type the variant decides.
constexpr int16_t ByVariant = -2;

// Type codes by kind; kinds 3, 22 and 49 are refined by their variant below.
constexpr int16_t TypeByKind[KindRowCount] = {
    0,   0,   5,   ByVariant, 0,   0,   71,  16,  14,  32,  79,  102, 15,  85,  100,
    163, 117, 230, 222, 253, 29,  1,   ByVariant, 35,  24,  151, 204, 65,  308, 37,
    13,  200, 175, 104, 322, 95,  58,  2,   87,  10,  291, 285, 286, 288, 313,
    103, 11,  202, 84,  ByVariant, 38,  150, 67,  70,  139, 299, 254, 257, 270,
};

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

}  // namespace

int MapUnitKind(uint8_t kind, uint8_t variant) {
  if (kind >= KindRowCount) return UnknownUnitKind;
  const int type = TypeByKind[kind];
  return type == ByVariant ? TypeOfVariedKind(kind, variant) : type;
}

uint16_t MapUnitFlags(uint8_t flags, uint8_t kind, uint8_t variant) {
  if ((flags & 0xC0) == 0xC0) return ConflictingUnitFlags;
  uint16_t word = 0;
  if (kind == 3 && (variant == 3 || variant == 4)) word |= 0x0008;
  if (flags & 0x04) word |= 0x0100;
  if (flags & 0x08) word |= 0x0200;
  if ((flags & 0x10) || (kind == 3 && (variant == 2 || variant == 4))) word |= 0x1000;
  if (flags & 0x40) word |= 0x4000;
  if (flags & 0x80) word |= 0x0800;
  return word;
}

bool BuildEntityTable(const UnitList& units, EntityTable& table, EntityBuildFault& fault) {
  fault = EntityBuildFault{EntityFault::None, 0};
  std::memcpy(table.magic, EnlMagic, sizeof table.magic);
  table.count = units.count;
  table.reserved = 0;
  // The reader refuses a count above the capacity.
  assert(units.count <= UnitCapacity);
  // Each failure value is stored before it is tested, and the entities past
  // the unit that fails are never touched.
  for (int i = 0; i < units.count; ++i) {
    table.word1[i] = units.word1[i];
    table.word2[i] = units.word2[i];
    table.word3[i] = units.word3[i];
    // After the unit's index in the whole list, not a count of named units.
    table.nameNumber[i] = static_cast<int16_t>(units.nameLength[i] > 0 ? 100 + i : 0);
    table.type[i] = static_cast<int16_t>(MapUnitKind(units.kind[i], units.variant[i]));
    if (table.type[i] == UnknownUnitKind) {
      fault = EntityBuildFault{EntityFault::UnknownKind, i};
      return false;
    }
    table.flags[i] = MapUnitFlags(units.flags[i], units.kind[i], units.variant[i]);
    if (table.flags[i] == ConflictingUnitFlags) {
      fault = EntityBuildFault{EntityFault::ConflictingFlags, i};
      return false;
    }
  }
  return true;
}

// Translates a unit list into an entity table through fixed tables.
#pragma once

#include <cstdint>

#include "conversion/records.h"

// Kinds 0 to KindRowCount - 1 have a row of the kind table.
constexpr int KindRowCount = 59;
constexpr int UnknownUnitKind = -1;
constexpr uint16_t ConflictingUnitFlags = 0xFFFF;

// The entity type code 0 to 322, or UnknownUnitKind when kind has no row.
int MapUnitKind(uint8_t kind, uint8_t variant);
// The entity flag word, or ConflictingUnitFlags when bits 0x40 and 0x80 are both set.
uint16_t MapUnitFlags(uint8_t flags, uint8_t kind, uint8_t variant);
// Why a build failed, and at which unit (counted from 0).
enum class EntityFault { None, UnknownKind, ConflictingFlags };
struct EntityBuildFault {
  EntityFault cause;
  int unit;
};

// False at the first unit that does not translate; its failure value stays
// stored, and fault says why. The list is one the reader accepted.
bool BuildEntityTable(const UnitList& units, EntityTable& table, EntityBuildFault& fault);

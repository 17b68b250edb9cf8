/*
 * Checks the translation of source units into the entity table, from the two per-unit maps up to
 * the building of a whole list. The maps are compared with tables of expected values over ranges
 * of byte inputs. BuildEntityTable then runs on lists made in memory, and its expected types come
 * from the same table as the map tests, so a changed row shows in both. A build that stops is read
 * back field by field, which fixes how far it got: the words, name number and type of the failing
 * unit are stored, its translated flags are not, and later units stay as they were.
 */
#include "conversion/entity_translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The entity type of each kind 0 to 58, taken with variant 0.
constexpr int ExpectedTypeByKind[59] = {
    0,   0,   5,   0,   0,   0,   71,  16,  14,  32,   // 0-9
    79,  102, 15,  85,  100, 163, 117, 230, 222, 253,  // 10-19
    29,  1,   96,  35,  24,  151, 204, 65,  308, 37,   // 20-29
    13,  200, 175, 104, 322, 95,  58,  2,   87,  10,   // 30-39
    291, 285, 286, 288, 313, 103, 11,  202, 84,  72,   // 40-49
    38,  150, 67,  70,  139, 299, 254, 257, 270,       // 50-58
};

TEST(MapUnitKind, EveryRowWithVariantZero) {
  for (int kind = 0; kind < 59; ++kind) {
    EXPECT_EQ(MapUnitKind(static_cast<uint8_t>(kind), 0), ExpectedTypeByKind[kind]) << "kind " << kind;
  }
}

// The three skipped kinds are those whose type depends on the variant; their rows are listed with
// MapUnitKindVariant. 128 and 255 would turn negative if the byte were taken as signed.
TEST(MapUnitKind, RowsOtherThan3_22_49IgnoreTheVariant) {
  for (int kind = 0; kind < 59; ++kind) {
    if (kind == 3 || kind == 22 || kind == 49) continue;
    for (int variant : {1, 2, 3, 4, 5, 128, 255}) {
      EXPECT_EQ(MapUnitKind(static_cast<uint8_t>(kind), static_cast<uint8_t>(variant)),
                ExpectedTypeByKind[kind])
          << "kind " << kind << " variant " << variant;
    }
  }
}

struct VariantCase {
  int kind;
  int variant;
  int type;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// VariantCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const VariantCase& c, std::ostream* out) {
  *out << "kind " << c.kind << " variant " << c.variant;
}

class MapUnitKindVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(MapUnitKindVariant, GivesItsType) {
  const VariantCase& c = GetParam();
  EXPECT_EQ(MapUnitKind(static_cast<uint8_t>(c.kind), static_cast<uint8_t>(c.variant)), c.type);
}

// Among the variants tried, kind 3 gives 46 for 1 to 4 and 0 otherwise, kind 22 gives 96 plus the
// variant up to 3 and then 0, and kind 49 gives 78 for any but 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, MapUnitKindVariant,
    ::testing::Values(VariantCase{3, 0, 0}, VariantCase{3, 1, 46}, VariantCase{3, 2, 46},
                      VariantCase{3, 3, 46}, VariantCase{3, 4, 46}, VariantCase{3, 5, 0},
                      VariantCase{3, 255, 0}, VariantCase{22, 0, 96}, VariantCase{22, 1, 97},
                      VariantCase{22, 2, 98}, VariantCase{22, 3, 99}, VariantCase{22, 4, 0},
                      VariantCase{22, 255, 0}, VariantCase{49, 0, 72}, VariantCase{49, 1, 78},
                      VariantCase{49, 2, 78}, VariantCase{49, 255, 78}),
    [](const auto& info) {
      return "kind" + std::to_string(info.param.kind) + "_variant" + std::to_string(info.param.variant);
    });

// -1 must stay distinct from 0, which is the type of several kinds that do have a row.
TEST(MapUnitKind, KindsFrom59HaveNoRow) {
  for (int kind = 59; kind <= 255; ++kind) {
    for (int variant : {0, 1, 4, 255}) {
      EXPECT_EQ(MapUnitKind(static_cast<uint8_t>(kind), static_cast<uint8_t>(variant)), -1)
          << "kind " << kind << " variant " << variant;
    }
  }
}

struct FlagCase {
  int flags;
  int kind;
  int variant;
  int expected;
};

void PrintTo(const FlagCase& c, std::ostream* out) {
  *out << "flags " << c.flags << " kind " << c.kind << " variant " << c.variant;
}

class MapUnitFlagsRow : public ::testing::TestWithParam<FlagCase> {};

TEST_P(MapUnitFlagsRow, GivesItsWord) {
  const FlagCase& c = GetParam();
  EXPECT_EQ(MapUnitFlags(static_cast<uint8_t>(c.flags), static_cast<uint8_t>(c.kind),
                         static_cast<uint8_t>(c.variant)),
            c.expected);
}

// The word is the sum of what each flag and the variant of kind 3 give. 0x9C is 0x80, 0x10, 0x08
// and 0x04, so 0x0800 + 0x1000 + 0x0200 + 0x0100 = 0x1B00, and variant 4 adds 0x0008 to make
// 0x1B08. 0x40 together with 0x80 gives 0xFFFF whatever else is set. Kind 131 is 3 with the top
// bit added and must not pass for 3.
INSTANTIATE_TEST_SUITE_P(
    Rows, MapUnitFlagsRow,
    ::testing::Values(
        FlagCase{0x00, 3, 0, 0x0000}, FlagCase{0x00, 3, 1, 0x0000}, FlagCase{0x00, 3, 2, 0x1000},
        FlagCase{0x00, 3, 3, 0x0008}, FlagCase{0x00, 3, 4, 0x1008}, FlagCase{0x00, 3, 5, 0x0000},
        FlagCase{0x00, 3, 255, 0x0000}, FlagCase{0x04, 0, 0, 0x0100}, FlagCase{0x08, 0, 0, 0x0200},
        FlagCase{0x10, 0, 0, 0x1000}, FlagCase{0x40, 0, 0, 0x4000}, FlagCase{0x80, 0, 0, 0x0800},
        FlagCase{0xC0, 0, 0, 0xFFFF}, FlagCase{0x23, 0, 0, 0x0000}, FlagCase{0x9C, 3, 4, 0x1B08},
        FlagCase{0x7F, 58, 0, 0x5300}, FlagCase{0x10, 3, 2, 0x1000}, FlagCase{0xDC, 3, 4, 0xFFFF},
        FlagCase{0xFF, 200, 9, 0xFFFF}, FlagCase{0xC0, 60, 0, 0xFFFF},
        // Only kind 3 looks at the variant.
        FlagCase{0x00, 22, 2, 0x0000}, FlagCase{0x00, 49, 4, 0x0000}, FlagCase{0x00, 2, 3, 0x0000},
        FlagCase{0x00, 131, 4, 0x0000}),
    [](const auto& info) {
      char name[40];
      // The longest name that byte values can give, flagsFF_kind255_variant255, takes 27 bytes
      // with its terminator.
      std::snprintf(name, sizeof name, "flags%02X_kind%d_variant%d", info.param.flags, info.param.kind,
                    info.param.variant);
      return std::string(name);
    });

// Every input without the conflicting pair gives only the six bits, never 0x0800 with 0x4000.
TEST(MapUnitFlags, NeverSetsAnotherBit) {
  constexpr int AllowedBits = 0x0008 | 0x0100 | 0x0200 | 0x0800 | 0x1000 | 0x4000;
  // From 0xC0 up both 0x40 and 0x80 are set, so stopping below it leaves out exactly the
  // conflicting values.
  for (int flags = 0; flags < 0xC0; ++flags) {
    for (int kind = 0; kind <= 255; ++kind) {
      for (int variant : {0, 2, 3, 4, 255}) {
        const int word = MapUnitFlags(static_cast<uint8_t>(flags), static_cast<uint8_t>(kind),
                                      static_cast<uint8_t>(variant));
        ASSERT_EQ(word & ~AllowedBits, 0) << flags << " " << kind << " " << variant;
        ASSERT_NE(word & 0x4800, 0x4800) << flags << " " << kind << " " << variant;
      }
    }
  }
}

constexpr int16_t Unwritten = static_cast<int16_t>(0xA5A5);

// Both records filled with a marker, so that a write where none belongs shows.
class EntityBuild : public ::testing::Test {
 protected:
  EntityBuild() : units_(std::make_unique<UnitList>()), table_(std::make_unique<EntityTable>()) {
    // Zeroed units have count 0, so each test must set the count itself.
    std::memset(units_.get(), 0, sizeof *units_);
    std::memset(table_.get(), 0xA5, sizeof *table_);
  }

  void SetUnit(int i, int flags, int kind, int variant, int nameLength) {
    units_->flags[i] = static_cast<uint8_t>(flags);
    units_->kind[i] = static_cast<uint8_t>(kind);
    units_->variant[i] = static_cast<uint8_t>(variant);
    // The three words differ in range and sign, so a swap between them or a shift by one unit
    // shows. At the last index, 4094, the third is 0x7FFE and still fits 16 bits.
    units_->word1[i] = static_cast<int16_t>(1000 + i);
    units_->word2[i] = static_cast<int16_t>(-1 - i);
    units_->word3[i] = static_cast<int16_t>(0x7000 + i);
    units_->nameLength[i] = static_cast<uint8_t>(nameLength);
  }

  void ExpectHeader(int16_t count) {
    EXPECT_EQ(std::memcmp(table_->magic, "ENL\0", 4), 0);
    EXPECT_EQ(table_->count, count);
    EXPECT_EQ(table_->reserved, 0);
  }

  void ExpectWords(int i) {
    EXPECT_EQ(table_->word1[i], 1000 + i) << i;
    EXPECT_EQ(table_->word2[i], -1 - i) << i;
    EXPECT_EQ(table_->word3[i], 0x7000 + i) << i;
  }

  void ExpectUnwritten(int i) {
    EXPECT_EQ(table_->word1[i], Unwritten) << i;
    EXPECT_EQ(table_->word2[i], Unwritten) << i;
    EXPECT_EQ(table_->word3[i], Unwritten) << i;
    EXPECT_EQ(table_->nameNumber[i], Unwritten) << i;
    EXPECT_EQ(table_->type[i], Unwritten) << i;
    // The flags are compared with the unsigned 0xA5A5, the other fields with the same bits as a
    // negative number.
    EXPECT_EQ(table_->flags[i], 0xA5A5) << i;
  }

  std::unique_ptr<UnitList> units_;
  std::unique_ptr<EntityTable> table_;
  EntityBuildFault fault_{};
};

TEST_F(EntityBuild, NoUnitsForCountZeroOrBelow) {
  for (int count : {0, -1, -32768}) {
    SCOPED_TRACE(count);
    units_->count = static_cast<int16_t>(count);
    EXPECT_TRUE(BuildEntityTable(*units_, *table_, fault_));
    ExpectHeader(static_cast<int16_t>(count));
    ExpectUnwritten(0);
  }
}

TEST_F(EntityBuild, FullListTranslatesEveryUnit) {
  units_->count = UnitCapacity;
  // The kinds cycle through all 59 rows, and the name lengths run from 1 to 15, never 0, so that
  // every unit gets a name number.
  for (int i = 0; i < UnitCapacity; ++i) SetUnit(i, 0x9C, i % 59, 4, 1 + i % 15);
  ASSERT_TRUE(BuildEntityTable(*units_, *table_, fault_));
  ExpectHeader(4095);
  for (int i = 0; i < UnitCapacity; ++i) {
    ExpectWords(i);
    ASSERT_EQ(table_->nameNumber[i], 100 + i) << i;
    const int kind = i % 59;
    const int type = kind == 3 ? 46 : kind == 22 ? 0 : kind == 49 ? 78 : ExpectedTypeByKind[kind];
    ASSERT_EQ(table_->type[i], type) << i;
    ASSERT_EQ(table_->flags[i], kind == 3 ? 0x1B08 : 0x1B00) << i;
  }
  EXPECT_EQ(table_->nameNumber[4094], 4194);
}

TEST_F(EntityBuild, NameNumberFollowsTheIndex) {
  units_->count = 9;
  // A unit with a name gets 100 plus its own index, not a running number: the second named unit is
  // at index 3 and gets 103, not 101. A unit without one gets 0.
  for (int i = 0; i < 9; ++i) SetUnit(i, 0, 2, 0, i == 0 || i == 3 || i == 7 ? 15 : 0);
  ASSERT_TRUE(BuildEntityTable(*units_, *table_, fault_));
  const int expected[9] = {100, 0, 0, 103, 0, 0, 0, 107, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(table_->nameNumber[i], expected[i]) << i;
  ExpectUnwritten(9);
}

TEST_F(EntityBuild, UnknownKindStopsWithMinusOneStored) {
  units_->count = 5;
  for (int i = 0; i < 5; ++i) SetUnit(i, 0x04, 6, 0, i == 2 ? 1 : 0);
  // Only unit 2 is spoiled, after SetUnit gave it a name, so its name number 102 shows that the
  // number is stored although the kind is refused.
  units_->kind[2] = 60;
  EXPECT_FALSE(BuildEntityTable(*units_, *table_, fault_));
  EXPECT_EQ(fault_.cause, EntityFault::UnknownKind);
  EXPECT_EQ(fault_.unit, 2);
  ExpectHeader(5);
  for (int i = 0; i < 2; ++i) {
    ExpectWords(i);
    EXPECT_EQ(table_->nameNumber[i], 0);
    EXPECT_EQ(table_->type[i], 71);
    EXPECT_EQ(table_->flags[i], 0x0100);
  }
  ExpectWords(2);
  EXPECT_EQ(table_->nameNumber[2], 102);
  EXPECT_EQ(table_->type[2], -1);
  EXPECT_EQ(table_->flags[2], 0xA5A5);
  ExpectUnwritten(3);
  ExpectUnwritten(4);
}

TEST_F(EntityBuild, ConflictingFlagsStopWithAllOnesStored) {
  units_->count = 3;
  for (int i = 0; i < 3; ++i) SetUnit(i, 0x80, 58, 0, 0);
  // Replaces unit 1 from the loop. Its kind is known, so the type 46 is stored before the flags
  // stop the build.
  SetUnit(1, 0xDC, 3, 4, 5);
  EXPECT_FALSE(BuildEntityTable(*units_, *table_, fault_));
  EXPECT_EQ(fault_.cause, EntityFault::ConflictingFlags);
  EXPECT_EQ(fault_.unit, 1);
  ExpectHeader(3);
  ExpectWords(0);
  EXPECT_EQ(table_->type[0], 270);
  EXPECT_EQ(table_->flags[0], 0x0800);
  ExpectWords(1);
  EXPECT_EQ(table_->nameNumber[1], 101);
  EXPECT_EQ(table_->type[1], 46);
  EXPECT_EQ(table_->flags[1], 0xFFFF);
  ExpectUnwritten(2);
}

}  // namespace

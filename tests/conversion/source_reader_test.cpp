/*
 * Checks how the source reader takes a source apart into header, map and units, and where it
 * refuses one. Sources are built in memory from section helpers, then run through SourceFile,
 * which calls the three read operations one after another over a shared reader and stops at the
 * first that fails. The outcome names the failing section; the tables, the fault and the reader's
 * last position stay in SourceFile for a test to look at. One table of cases covers the limits on
 * either side, a second covers sources that end exactly where the reader stops, and the tests
 * between them look at single fields and at what must stay unwritten.
 */
#include "conversion/source_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "source_maker/sectioned_source.h"
#include "source_maker/source_bytes.h"
#include "tests/support/case_name.h"

namespace {

// Names the first operation that refused the source; the ones after it were not called.
enum class ReadOutcome { HeaderFails, MapFails, UnitsFails, Succeeds };

// Comparing these texts instead of the enumerators makes a failed check print words, as gtest has
// no printed form for a plain enum class.
const char* OutcomeName(ReadOutcome outcome) {
  switch (outcome) {
    case ReadOutcome::HeaderFails: return "header fails";
    case ReadOutcome::MapFails: return "map fails";
    case ReadOutcome::UnitsFails: return "units fail";
    case ReadOutcome::Succeeds: return "succeeds";
  }
  // Reached only by a value outside the enumerators; it gives the function a result on that path
  // too.
  return "?";
}

// Fills both tables before a read, so a byte that still holds it was not written. A test that
// looks for it must use a source that would not put 0xEE there itself.
constexpr uint8_t Untouched = 0xEE;

// Reads a source through the three operations in their order. The bytes are
// kept on the heap at exactly their length, so that the sanitizers see a
// read past them.
class SourceFile {
 public:
  // The tables are held on the heap, as they are large for a test's stack. The fill goes over
  // whole structs, padding and counts included, so it relies on both being plain data without
  // constructors or pointers of their own.
  SourceFile() : map_(std::make_unique<SourceMap>()), units_(std::make_unique<UnitList>()) {
    std::memset(map_.get(), Untouched, sizeof *map_);
    std::memset(units_.get(), Untouched, sizeof *units_);
  }

  ReadOutcome Read(const Bytes& bytes) {
    const std::unique_ptr<uint8_t[]> held(new uint8_t[bytes.size()]);
    // An empty vector may give a null data(), which memcpy must not be handed even for zero bytes.
    if (!bytes.empty()) std::memcpy(held.get(), bytes.data(), bytes.size());
    return ReadHeld(held.get(), bytes.size());
  }

  // The same, over bytes that the caller holds at exactly their length.
  ReadOutcome ReadHeld(const uint8_t* bytes, std::size_t size) {
    // The reader lives for this one call, so its position and fault are copied out before it goes,
    // after a failure as well as a success.
    SourceReader reader{bytes, size, 0};
    const ReadOutcome outcome = ReadAll(reader);
    taken_ = reader.next;
    fault_ = reader.fault;
    return outcome;
  }

  const SourceMap& map() const { return *map_; }
  const UnitList& units() const { return *units_; }
  // How far the reader had gone when it stopped.
  std::size_t taken() const { return taken_; }
  SourceFault fault() const { return fault_; }

 private:
  // Each operation starts where the one before it left reader.next, so the order cannot change.
  // After a failed map the unit list still holds its fill.
  ReadOutcome ReadAll(SourceReader& reader) {
    if (!ReadSourceHeader(reader)) return ReadOutcome::HeaderFails;
    if (!ReadSourceMap(reader, *map_)) return ReadOutcome::MapFails;
    if (!ReadUnitList(reader, *units_)) return ReadOutcome::UnitsFails;
    return ReadOutcome::Succeeds;
  }

  std::unique_ptr<SourceMap> map_;
  std::unique_ptr<UnitList> units_;
  std::size_t taken_ = 0;
  SourceFault fault_ = SourceFault::None;
};

// The length byte and the number of text bytes are given apart, so that a header can claim a
// length its text does not have. The other five texts are empty. For text 3 with 16 and 16 the
// result is 0, 0, 16, sixteen 'T', 0, 0, 0 and the eight closing bytes: 30 bytes in all.
Bytes WithHeaderText(int textIndex, int lengthByte, int textBytes) {
  Bytes header;
  for (int text = 1; text <= 6; ++text) {
    if (text != textIndex) {
      AppendBytes(header, {0});
      continue;
    }
    AppendBytes(header, {lengthByte});
    AppendRepeated(header, textBytes, 'T');
  }
  // The closing bytes are all different and not zero. A reader that took them for the map's sides
  // would get a product far beyond the tile capacity, so the slip would show as a failed map.
  AppendBytes(header, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
  return header;
}

// A map that a misaligned header would misread: width 2, height 3, six tiles, no units.
Bytes AfterHeader() { return Concatenated({MapSection(2, 3), UnitSection(0, {})}); }

// The fields are flags, kind, variant, the three words and the name length; only the last varies,
// so a case built on this unit turns on its name.
SourceUnitBytes NamedUnit(int nameLength) { return {0x04, 7, 1, 0x1234, -2, 0x7FFF, nameLength}; }

// Values follow the index, so a record stored in the wrong place shows. Name lengths run from 0 to
// 15 and are all allowed, which leaves the count as the one thing that can fail. The largest third
// word, for 4095 units, is 4094 * 3 = 12282 and fits a signed 16-bit word.
Bytes UnitsOfCount(int count) {
  std::vector<SourceUnitBytes> units;
  for (int i = 0; i < count; ++i) units.push_back({i & 0xBF, i % 59, i & 0xFF, i, -i, i * 3, i % 16});
  return UnitSection(count, units);
}

// Names differ from case to case and keep to letters, digits and underscores, the characters gtest
// takes in a test's name.
struct ReaderCase {
  std::string name;
  Bytes bytes;
  ReadOutcome outcome;
};

// Limits come in pairs, the last value taken and the first refused: 31 and 32 for text 1, 15 and
// 16 for a unit's name, 4095 and 4096 units. For the map it is the product of the sides that
// counts, not their signs: -2 by -3 is 6 tiles and passes, -1 by 5 is -5 and fails, -32768 by -1
// is 32768 and just fits, 129 by 256 is 33024 and does not.
std::vector<ReaderCase> ReaderCases() {
  std::vector<ReaderCase> cases = {
      {"twenty_byte_minimum", Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection(0, {})}),
       ReadOutcome::Succeeds},
      {"longest_texts", Concatenated({FullHeader(), AfterHeader()}), ReadOutcome::Succeeds},
      {"text1_length_31", Concatenated({WithHeaderText(1, 31, 31), AfterHeader()}),
       ReadOutcome::Succeeds},
      {"text1_length_32", Concatenated({WithHeaderText(1, 32, 32), AfterHeader()}),
       ReadOutcome::HeaderFails},
      {"text1_length_127", Concatenated({WithHeaderText(1, 127, 127), AfterHeader()}),
       ReadOutcome::HeaderFails},
      {"empty_file", {}, ReadOutcome::HeaderFails},
      {"ends_after_header", EmptyHeader(), ReadOutcome::MapFails},
      {"ends_after_last_tile", Concatenated({EmptyHeader(), MapSection(2, 3)}),
       ReadOutcome::UnitsFails},
      {"ends_after_empty_map", Concatenated({EmptyHeader(), MapSection(0, 7)}),
       ReadOutcome::UnitsFails},
      {"width_zero", Concatenated({EmptyHeader(), MapSection(0, 5), UnitSection(0, {})}),
       ReadOutcome::Succeeds},
      {"height_zero", Concatenated({EmptyHeader(), MapSection(5, 0), UnitSection(0, {})}),
       ReadOutcome::Succeeds},
      {"width_negative", Concatenated({EmptyHeader(), MapSection(-1, 5), UnitSection(0, {})}),
       ReadOutcome::MapFails},
      {"height_negative", Concatenated({EmptyHeader(), MapSection(5, -1), UnitSection(0, {})}),
       ReadOutcome::MapFails},
      {"lowest_width_one_row", Concatenated({EmptyHeader(), MapSection(-32768, 1), UnitSection(0, {})}),
       ReadOutcome::MapFails},
      {"both_negative", Concatenated({EmptyHeader(), MapSection(-2, -3), UnitSection(0, {})}),
       ReadOutcome::Succeeds},
      {"both_negative_at_capacity",
       Concatenated({EmptyHeader(), MapSection(-32768, -1), UnitSection(0, {})}),
       ReadOutcome::Succeeds},
      {"tiles_128_by_256", Concatenated({EmptyHeader(), MapSection(128, 256), UnitSection(0, {})}),
       ReadOutcome::Succeeds},
      {"tiles_256_by_128", Concatenated({EmptyHeader(), MapSection(256, 128), UnitSection(0, {})}),
       ReadOutcome::Succeeds},
      // Every tile byte is there: only the capacity refuses it.
      {"tiles_129_by_256", Concatenated({EmptyHeader(), MapSection(129, 256), UnitSection(0, {})}),
       ReadOutcome::MapFails},
      {"tiles_32767_by_2", Concatenated({EmptyHeader(), MapSection(32767, 2), UnitSection(0, {})}),
       ReadOutcome::MapFails},
      {"count_zero", Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection(0, {})}),
       ReadOutcome::Succeeds},
      {"count_minus_one", Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection(-1, {})}),
       ReadOutcome::Succeeds},
      {"count_lowest", Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection(-32768, {})}),
       ReadOutcome::Succeeds},
      {"count_4095", Concatenated({EmptyHeader(), MapSection(0, 0), UnitsOfCount(4095)}),
       ReadOutcome::Succeeds},
      // Every record is there: only the capacity refuses it.
      {"count_4096", Concatenated({EmptyHeader(), MapSection(0, 0), UnitsOfCount(4096)}),
       ReadOutcome::UnitsFails},
      {"count_highest", Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection(32767, {})}),
       ReadOutcome::UnitsFails},
      {"count_beyond_records", Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection(2, {NamedUnit(0)})}),
       ReadOutcome::UnitsFails},
      {"name_length_15", Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection({NamedUnit(15)})}),
       ReadOutcome::Succeeds},
      {"name_length_16",
       Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection({NamedUnit(16)}), Bytes(16, 'n')}),
       ReadOutcome::UnitsFails},
      {"trailing_bytes", Concatenated({EmptyHeader(), MapSection(2, 3), UnitSection({NamedUnit(3)}),
                                       Bytes(1000, 0xC5)}),
       ReadOutcome::Succeeds},
  };
  // Texts 2 to 6 share a lower limit than text 1: 15 is taken and 16 refused, though 16 would pass
  // in text 1.
  for (int text = 2; text <= 6; ++text) {
    const std::string prefix = "text" + std::to_string(text);
    cases.push_back({prefix + "_length_15",
                     Concatenated({WithHeaderText(text, 15, 15), AfterHeader()}), ReadOutcome::Succeeds});
    cases.push_back({prefix + "_length_16",
                     Concatenated({WithHeaderText(text, 16, 16), AfterHeader()}),
                     ReadOutcome::HeaderFails});
  }
  return cases;
}

class ReaderOutcome : public ::testing::TestWithParam<Named<ReaderCase>> {};

TEST_P(ReaderOutcome, IsTheSectionsOwn) {
  SourceFile source;
  // One side is made a std::string so that the texts are compared, not the addresses of two
  // character arrays.
  EXPECT_EQ(OutcomeName(source.Read(GetParam().bytes)), std::string(OutcomeName(GetParam().outcome)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderOutcome, NamedValuesIn(ReaderCases()), CaseName());

// -32768 by -32768 multiplies to 2^30 tiles, and every one of them follows:
// only the capacity refuses the map. Its gibibyte is made when this test
// runs, not when the tests are listed, and left as calloc gives it, zero and
// untouched, so that it costs neither time nor memory.
TEST(SourceReader, LowestSidesFailOnTheCapacityAlone) {
  Bytes head = EmptyHeader();
  AppendWord(head, -32768);
  AppendWord(head, -32768);
  const Bytes tail = UnitSection(0, {});
  const std::size_t size = head.size() + (std::size_t{1} << 30) + tail.size();
  // Memory from calloc must go back through free, so the pointer carries that deleter in place of
  // delete[].
  const std::unique_ptr<uint8_t, decltype(&std::free)> held(
      static_cast<uint8_t*>(std::calloc(size, 1)), &std::free);
  // The system may refuse a block of this size; the copies below need it.
  ASSERT_NE(held, nullptr);
  std::memcpy(held.get(), head.data(), head.size());
  // The unit section goes into the last bytes, straight after the 2^30 zero tiles, so the source
  // is complete.
  std::memcpy(held.get() + size - tail.size(), tail.data(), tail.size());
  SourceFile source;
  // ReadHeld takes the block as it is; Read would allocate a second gibibyte and copy every byte.
  EXPECT_EQ(OutcomeName(source.ReadHeld(held.get(), size)), std::string(OutcomeName(ReadOutcome::MapFails)));
  // A map cut short also ends in MapFails; the fault tells that the capacity was the reason.
  EXPECT_TRUE(source.fault() == SourceFault::TooManyTiles);
}

// No text bytes follow the length byte here. A reader that took 0x80 as 128 would run into the map
// and beyond the end; getting width 2 and height 3 back shows that it skipped nothing.
TEST(SourceReader, HeaderLengthBytesFrom0x80AreEmptyTexts) {
  for (int text = 1; text <= 6; ++text) {
    for (int lengthByte = 0x80; lengthByte <= 0xFF; ++lengthByte) {
      SCOPED_TRACE("text" + std::to_string(text) + " length byte " + std::to_string(lengthByte));
      SourceFile source;
      ASSERT_EQ(source.Read(Concatenated({WithHeaderText(text, lengthByte, 0), AfterHeader()})),
                ReadOutcome::Succeeds);
      EXPECT_EQ(source.map().width, 2);
      EXPECT_EQ(source.map().height, 3);
    }
  }
}

// Unlike the header's texts, a unit's name length from 0x80 up is refused too, not taken as empty.
TEST(SourceReader, NameLengthsFrom16FailTheUnits) {
  for (int nameLength = 16; nameLength <= 0xFF; ++nameLength) {
    SCOPED_TRACE("name length " + std::to_string(nameLength));
    SourceFile source;
    // Enough bytes follow for any length: only the value refuses it.
    EXPECT_EQ(source.Read(Concatenated({EmptyHeader(), MapSection(0, 0),
                                        UnitSection({NamedUnit(nameLength)}), Bytes(255, 'n')})),
              ReadOutcome::UnitsFails);
  }
}

// A file cut anywhere fails the section that the cut falls in.
TEST(SourceReader, EveryShortReadFailsItsSection) {
  const Bytes header = FullHeader();
  const Bytes map = MapSection(3, 2);
  const Bytes units = UnitSection({NamedUnit(0), NamedUnit(15), {0x80, 58, 0, 1, 2, 3, 1}});
  const Bytes whole = Concatenated({header, map, units});
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // A cut exactly at a section's end leaves that section whole and fails the next one: at
    // header.size() the header passes and the map finds no byte.
    const ReadOutcome expected = cut < header.size()              ? ReadOutcome::HeaderFails
                                 : cut < header.size() + map.size() ? ReadOutcome::MapFails
                                                                    : ReadOutcome::UnitsFails;
    SourceFile source;
    EXPECT_EQ(OutcomeName(source.Read(Bytes(whole.begin(), whole.begin() + cut))),
              std::string(OutcomeName(expected)));
  }
  SourceFile source;
  EXPECT_EQ(source.Read(whole), ReadOutcome::Succeeds);
}

// The six tiles come from the product of -2 and -3, while the sides themselves keep their signs.
// Tile 6 is the first past the product and must keep the fill.
TEST(SourceReader, MapKeepsSignedDimensionsAndTilesInOrder) {
  SourceFile source;
  ASSERT_EQ(source.Read(Concatenated({EmptyHeader(), MapSection(-2, -3), UnitSection(0, {})})),
            ReadOutcome::Succeeds);
  EXPECT_EQ(source.map().width, -2);
  EXPECT_EQ(source.map().height, -3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(source.map().tiles[i], TileByte(i)) << i;
  EXPECT_EQ(source.map().tiles[6], Untouched);
}

// 128 by 256 is the full 32768 tiles. ASSERT stops at the first wrong tile, so one slip does not
// print thousands of failures.
TEST(SourceReader, FullMapFillsEveryTile) {
  SourceFile source;
  ASSERT_EQ(source.Read(Concatenated({EmptyHeader(), MapSection(128, 256), UnitSection(0, {})})),
            ReadOutcome::Succeeds);
  for (int i = 0; i < TileCapacity; ++i) ASSERT_EQ(source.map().tiles[i], TileByte(i)) << i;
}

// With width 0 the height of 5 must not make the reader take any tile byte; if it did, the unit
// count would be read from the wrong place.
TEST(SourceReader, EmptyMapLeavesTheCountNext) {
  SourceFile source;
  ASSERT_EQ(source.Read(Concatenated({EmptyHeader(), MapSection(0, 5), UnitSection({NamedUnit(2)})})),
            ReadOutcome::Succeeds);
  EXPECT_EQ(source.units().count, 1);
  EXPECT_EQ(source.map().tiles[0], Untouched);
}

// Each field has an array of its own, indexed by unit. The second unit holds edge values: 0xC3 and
// 255 must stay unsigned, -1 and -32768 must stay signed, and 0x0102 would come out as 0x0201 with
// its bytes swapped.
TEST(SourceReader, UnitFieldsLandAtTheirIndex) {
  SourceFile source;
  ASSERT_EQ(source.Read(Concatenated({EmptyHeader(), MapSection(1, 1),
                                      UnitSection({NamedUnit(0), {0xC3, 255, 9, -1, 0x0102, -32768, 15}})})),
            ReadOutcome::Succeeds);
  const UnitList& units = source.units();
  EXPECT_EQ(units.count, 2);
  EXPECT_EQ(units.flags[0], 0x04);
  EXPECT_EQ(units.kind[0], 7);
  EXPECT_EQ(units.variant[0], 1);
  EXPECT_EQ(units.word1[0], 0x1234);
  EXPECT_EQ(units.word2[0], -2);
  EXPECT_EQ(units.word3[0], 0x7FFF);
  EXPECT_EQ(units.nameLength[0], 0);
  EXPECT_EQ(units.name[0][0], Untouched);
  EXPECT_EQ(units.flags[1], 0xC3);
  EXPECT_EQ(units.kind[1], 255);
  EXPECT_EQ(units.variant[1], 9);
  EXPECT_EQ(units.word1[1], -1);
  EXPECT_EQ(units.word2[1], 0x0102);
  EXPECT_EQ(units.word3[1], -32768);
  EXPECT_EQ(units.nameLength[1], 15);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(units.name[1]), 15), std::string(15, 'n'));
  // Nothing at or past count is written.
  EXPECT_EQ(units.flags[2], Untouched);
  EXPECT_EQ(units.nameLength[2], Untouched);
}

// The count is stored as read, not raised to 0, so code that uses the list must expect a negative
// one.
TEST(SourceReader, NegativeCountIsKeptAndReadsNoRecord) {
  SourceFile source;
  ASSERT_EQ(source.Read(Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection(-1, {})})),
            ReadOutcome::Succeeds);
  EXPECT_EQ(source.units().count, -1);
  EXPECT_EQ(source.units().flags[0], Untouched);
}

// Unit 4094 is the last of 4095; its name length is 4094 % 16 = 14.
TEST(SourceReader, FullUnitListFillsTheLastUnit) {
  SourceFile source;
  ASSERT_EQ(source.Read(Concatenated({EmptyHeader(), MapSection(0, 0), UnitsOfCount(4095)})),
            ReadOutcome::Succeeds);
  const UnitList& units = source.units();
  EXPECT_EQ(units.count, 4095);
  EXPECT_EQ(units.word1[4094], 4094);
  EXPECT_EQ(units.word2[4094], -4094);
  EXPECT_EQ(units.nameLength[4094], 4094 % 16);
}

struct LastRequestCase {
  std::string name;
  Bytes bytes;  // ends with the last byte that the reader takes
};

// The source's last request asks for exactly the bytes that are left: it is
// served, and the reader stops at the end. One byte fewer fails the units;
// bytes after it are left where they are.
std::vector<LastRequestCase> LastRequestCases() {
  // Each source ends in another kind of request: the count's word, a name's length byte, a name of
  // one byte and a name of the full fifteen.
  return {
      {"count", Concatenated({EmptyHeader(), MapSection(2, 3), UnitSection(0, {})})},
      {"name_length", Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection({NamedUnit(0)})})},
      {"one_name_byte", Concatenated({EmptyHeader(), MapSection(1, 1), UnitSection({NamedUnit(1)})})},
      {"longest_name", Concatenated({FullHeader(), MapSection(2, 2),
                                     UnitSection({NamedUnit(3), NamedUnit(15)})})},
  };
}

class LastRequest : public ::testing::TestWithParam<Named<LastRequestCase>> {};

// In the count case the source is 26 bytes, the twenty-byte minimum and six tiles. The reader must
// stop at 26, stop there again when three more bytes follow, and fail the units when given 25.
TEST_P(LastRequest, TakesTheLastByteExactly) {
  const Bytes& bytes = GetParam().bytes;
  SourceFile whole;
  EXPECT_EQ(OutcomeName(whole.Read(bytes)), std::string(OutcomeName(ReadOutcome::Succeeds)));
  EXPECT_EQ(whole.taken(), bytes.size());
  SourceFile trailed;
  EXPECT_EQ(trailed.Read(Concatenated({bytes, Bytes(3, 0xC0)})), ReadOutcome::Succeeds);
  EXPECT_EQ(trailed.taken(), bytes.size());
  SourceFile cut;
  EXPECT_EQ(OutcomeName(cut.Read(Bytes(bytes.begin(), bytes.end() - 1))),
            std::string(OutcomeName(ReadOutcome::UnitsFails)));
}

INSTANTIATE_TEST_SUITE_P(Fields, LastRequest, NamedValuesIn(LastRequestCases()), CaseName());

// The working copy keeps LongestSourceSize bytes: the longest source that
// the reader takes whole must be exactly that long.
TEST(SourceReader, LongestSourceIsAsLongAsTheCopyKeeps) {
  // The two checks need each other: the size alone could belong to a source that the reader
  // refuses.
  const SectionedSource longest = FullCapacitySource();
  EXPECT_EQ(longest.bytes.size(), static_cast<std::size_t>(LongestSourceSize));
  EXPECT_EQ(SourceFile().Read(longest.bytes), ReadOutcome::Succeeds);
}

}  // namespace

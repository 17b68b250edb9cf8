// The line after a content failure's text: where and why, as a conversion
// and a check of the same source both say it, with the disk as a failure of
// that stage leaves it.
#include "conversion/conversion_driver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "conversion/records.h"
#include "source_maker/sectioned_source.h"
#include "source_maker/source_bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

// Builds sources byte by byte, runs them through CheckFile and ConvertFile, and compares the
// outcome's reason, the text in ConversionError and the files in the program folder with what is
// expected. The header, the map and the units are judged before the TGR is saved, and the entity
// table after it, so the place where a source is wrong decides both the text and which outputs are
// new. LineCases feeds the parameterised test, and two plain tests cover sources cut short and a
// save that fails. ConversionError is shared between runs, so the order of calls matters. These
// two constants are planted as the outputs of a former run.
const Bytes EarlierTgr = {'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 't', 'g', 'r'};
const Bytes EarlierEnl = {'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'e', 'n', 'l'};

// A header whose texts have these length bytes, each followed by as many
// bytes as it asks for (none for 0 and 0x80 up), then the eight last bytes.
Bytes HeaderOfTexts(std::initializer_list<int> lengthBytes) {
  Bytes bytes;
  for (int lengthByte : lengthBytes) {
    AppendBytes(bytes, {lengthByte});
    // The bytes of one text push the next length byte along: lengths 5, 0, 16 put the third length
    // byte at 0 + 1 + 5 + 1 = 7, the offset the text3_of_16 case expects.
    if (lengthByte < 0x80) AppendRepeated(bytes, lengthByte, 'T');
  }
  // The map section starts right after these eight, so a header of six empty texts is 6 + 8 = 14
  // bytes long.
  AppendBytes(bytes, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
  return bytes;
}

// A map section of width and height with no tile bytes after them.
Bytes MapSize(int width, int height) {
  Bytes bytes;
  // A side takes two bytes and is read back signed, so -32768 is the lowest a source can state.
  AppendWord(bytes, width);
  AppendWord(bytes, height);
  return bytes;
}

// Only the flags, the kind and the name length vary between cases; the four values in the middle
// are fixed. A unit takes 10 bytes plus its name, so nameLength also decides where the next unit
// starts.
SourceUnitBytes Unit(int flags, int kind, int nameLength) { return {flags, kind, 0, 1, 2, 3, nameLength}; }

// The fullest source the records hold, its last unit of a kind with no row.
SectionedSource FullSourceEndingInUnknownKind() {
  // With names of 15 bytes the source is 120 + 4 + 32768 + 2 + 4095 * 25 = 135269 bytes long, and
  // the last unit starts 25 bytes before the end, at 135244.
  std::vector<SourceUnitBytes> units = TranslatableUnits(UnitCapacity, 15);
  // Changing the kind leaves the length as it was, so the units are still read to the end and the
  // TGR is saved before the entity table refuses this one.
  units.back().kind = 59;
  return Sectioned(FullHeader(), MapSection(128, 256), UnitSection(units));
}

// Which outputs a conversion replaces: None when it fails before the TGR's save, TgrOnly when the
// entity table fails after it, Both when it converts.
enum class Outputs { None, TgrOnly, Both };

// One source and what must come of it. A null text goes with an empty line and Outputs::Both,
// since such a source converts.
struct LineCase {
  std::string name;
  SectionedSource source;
  const char* text;  // the stage's failure text; null: it converts
  std::string line;  // exactly; empty: none
  Outputs outputs;
};

// Most limits are tried from both sides: the largest value that converts, then one that is
// refused, such as a first text of 31 and of 32 bytes, or 128 by 256 = 32768 tiles and 129 by 256
// = 33024. Two sides of -32768 multiply to a positive 1073741824, so that line speaks of too many
// tiles and not of a negative side. Several faults in one source give one line, that of the first
// check to fail.
std::vector<LineCase> LineCases() {
  // A count of zero with no records after it is a valid end of a source, as text1_of_31 shows by
  // converting.
  const Bytes noUnits = UnitSection(0, {});
  // Six tiles, all present, so that in the header cases nothing but the header can be refused.
  const Bytes smallMap = MapSection(2, 3);
  // One unit more than fits, 4096, with nameless records. The units_32767 case has a count and no
  // records at all, and still gets the line about the count: the capacity is checked before the
  // records are read.
  std::vector<SourceUnitBytes> overCapacity = TranslatableUnits(UnitCapacity + 1, 0);
  // Offsets in the lines count from the start of the file. After an empty header of 14 bytes come
  // 4 for the map's sides, the tiles and 2 for the unit count, so with no tiles unit 1 is at byte
  // 20. Names of 2 and 0 bytes before it put unit 3 at 20 + 12 + 10 = 42 (0x2A); a map of 2 by 2
  // moves unit 1 to 24 (0x18).
  return {
      {"text1_of_31", Sectioned(HeaderOfTexts({31, 0, 0, 0, 0, 0}), smallMap, noUnits), nullptr, "",
       Outputs::Both},
      {"text1_of_32", Sectioned(HeaderOfTexts({32, 0, 0, 0, 0, 0}), smallMap, noUnits),
       HeaderFailureText, "Text 1 of the header, at byte 0 (0x0), is 32 bytes long; at most 31 fit.",
       Outputs::None},
      {"text3_of_16", Sectioned(HeaderOfTexts({5, 0, 16, 0, 0, 0}), smallMap, noUnits),
       HeaderFailureText, "Text 3 of the header, at byte 7 (0x7), is 16 bytes long; at most 15 fit.",
       Outputs::None},
      {"text6_of_127", Sectioned(HeaderOfTexts({31, 15, 15, 15, 15, 127}), smallMap, noUnits),
       HeaderFailureText,
       "Text 6 of the header, at byte 96 (0x60), is 127 bytes long; at most 15 fit.", Outputs::None},
      {"every_text_at_its_longest", Sectioned(FullHeader(), smallMap, noUnits), nullptr, "",
       Outputs::Both},
      {"width_negative", Sectioned(EmptyHeader(), MapSection(-1, 5), noUnits), MapFailureText,
       "The map is -1 by 5 tiles: one side is negative.", Outputs::None},
      {"height_lowest", Sectioned(EmptyHeader(), MapSection(7, -32768), noUnits), MapFailureText,
       "The map is 7 by -32768 tiles: one side is negative.", Outputs::None},
      {"tiles_128_by_256", Sectioned(EmptyHeader(), MapSection(128, 256), noUnits), nullptr, "",
       Outputs::Both},
      {"tiles_129_by_256", Sectioned(EmptyHeader(), MapSection(129, 256), noUnits), MapFailureText,
       "The map is 129 by 256 tiles, 33024 in all; at most 32768 fit.", Outputs::None},
      {"both_sides_lowest", Sectioned(EmptyHeader(), MapSize(-32768, -32768), noUnits),
       MapFailureText, "The map is -32768 by -32768 tiles, 1073741824 in all; at most 32768 fit.",
       Outputs::None},
      {"ten_of_sixteen_tiles", Sectioned(EmptyHeader(), Concatenated({MapSize(4, 4), TileBlock(10)}), {}),
       MapFailureText, "The file ends after 28 (0x1C) bytes, inside the tiles: 10 of 16 are there.",
       Outputs::None},
      {"no_unit_count", Sectioned(EmptyHeader(), MapSection(0, 0), {}), UnitsFailureText,
       "The file ends after 18 (0x12) bytes, where the unit count should be.", Outputs::None},
      {"units_4095", Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection(TranslatableUnits(UnitCapacity, 0))),
       nullptr, "", Outputs::Both},
      // Every record is there: only the capacity refuses it.
      {"units_4096", Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection(overCapacity)),
       UnitsFailureText, "The unit count is 4096; at most 4095 fit.", Outputs::None},
      {"units_32767", Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection(32767, {})),
       UnitsFailureText, "The unit count is 32767; at most 4095 fit.", Outputs::None},
      {"name_of_15", Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection({Unit(0, 2, 15)})),
       nullptr, "", Outputs::Both},
      {"name_of_16",
       Sectioned(EmptyHeader(), MapSection(0, 0),
                 Concatenated({UnitSection({Unit(0, 2, 16)}), Bytes(16, 'n')})),
       UnitsFailureText, "Unit 1 of 1, at byte 20 (0x14), has a name of 16 bytes; at most 15 fit.",
       Outputs::None},
      {"name_of_255_at_unit_3",
       Sectioned(EmptyHeader(), MapSection(0, 0),
                 Concatenated({UnitSection({Unit(0, 2, 2), Unit(0, 2, 0), Unit(0, 2, 255)}),
                               Bytes(255, 'n')})),
       UnitsFailureText, "Unit 3 of 3, at byte 42 (0x2A), has a name of 255 bytes; at most 15 fit.",
       Outputs::None},
      {"longest_source_one_byte_short",
       [] {
         SectionedSource source = FullCapacitySource();
         // The byte taken away is the last of unit 4095, which leaves 135269 - 1 = 135268 bytes.
         // The count itself is within capacity, so the line is about the file's end.
         source.bytes.pop_back();
         return source;
       }(),
       UnitsFailureText, "The file ends after 135268 (0x21064) bytes, inside unit 4095 of 4095.",
       Outputs::None},
      {"kind_59_at_unit_4095", FullSourceEndingInUnknownKind(), EntityTableFailureText,
       "Unit 4095 of 4095, at byte 135244 (0x2104C), is of kind 59, which has no entity type "
       "(kinds 0 to 58 have one).",
       Outputs::TgrOnly},
      {"kind_255_after_names",
       Sectioned(EmptyHeader(), MapSection(0, 0),
                 UnitSection({Unit(0, 2, 0), Unit(0, 2, 7), Unit(0, 255, 3), Unit(0, 2, 0), Unit(0, 2, 0)})),
       EntityTableFailureText,
       "Unit 3 of 5, at byte 47 (0x2F), is of kind 255, which has no entity type (kinds 0 to 58 "
       "have one).",
       Outputs::TgrOnly},
      {"flags_0xC0_at_unit_1",
       Sectioned(EmptyHeader(), MapSection(2, 2), UnitSection({Unit(0xC0, 2, 0), Unit(0, 2, 0), Unit(0, 2, 0)})),
       EntityTableFailureText,
       "Unit 1 of 3, at byte 24 (0x18), has the flags 0xC0: 0x40 and 0x80 exclude each other.",
       Outputs::TgrOnly},
      {"flags_0xDC_at_unit_2",
       Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection({Unit(0, 2, 15), {0xDC, 3, 4, 0, 0, 0, 0}})),
       EntityTableFailureText,
       "Unit 2 of 2, at byte 45 (0x2D), has the flags 0xDC: 0x40 and 0x80 exclude each other.",
       Outputs::TgrOnly},
      // The kind is looked at first.
      {"kind_and_flags_both_wrong",
       Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection({Unit(0xC0, 59, 0)})),
       EntityTableFailureText,
       "Unit 1 of 1, at byte 20 (0x14), is of kind 59, which has no entity type (kinds 0 to 58 "
       "have one).",
       Outputs::TgrOnly},
  };
}

// GoogleTest makes a new fixture for each case, so no case sees the folders of another. Outputs
// land in program_, while the source is kept apart in sources_, which lets the test demand an
// exact list of files in the program folder.
class FailureLine : public ::testing::TestWithParam<Named<LineCase>> {
 protected:
  TemporaryProgramDirectory program_;
  TemporaryDirectory sources_;
};

// Run over earlier outputs: a failure before the TGR's save keeps both,
// the ENL build's keeps the earlier ENL.
TEST_P(FailureLine, IsSaidByTheConversionAndTheCheck) {
  const LineCase& c = GetParam();
  // The outputs take their names from the source's, so stage1.dat is what makes the two files
  // planted below the ones a conversion would replace.
  const std::string source = sources_ / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(source, c.source.bytes));
  ASSERT_TRUE(WriteFileBytes(program_ / "stage1.tgr", EarlierTgr));
  ASSERT_TRUE(WriteFileBytes(program_ / "stage1.enl", EarlierEnl));
  // A std::string must not be built from a null pointer, so a source that converts expects an
  // empty text.
  const std::string text = c.text != nullptr ? c.text : "";
  // The text outlives a run, so it is emptied here; otherwise a case that converts could find the
  // text of the case before it.
  ConversionError[0] = '\0';

  const ConversionOutcome check = CheckFile(source.c_str());
  EXPECT_EQ(check.converted, c.text == nullptr);
  EXPECT_EQ(std::string(ConversionError), text);
  EXPECT_EQ(std::string(check.reason), c.line);
  // Looked at before the conversion runs, because a TGR written by the check would be hidden once
  // the conversion saves the same one.
  EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), EarlierTgr);

  const ConversionOutcome conversion = ConvertFile(source.c_str(), ProgramFolderRun());
  EXPECT_EQ(conversion.converted, c.text == nullptr);
  EXPECT_EQ(std::string(ConversionError), text);
  EXPECT_EQ(std::string(conversion.reason), c.line);
  // The exact set also shows that a run leaves no other file behind, whether it fails or converts.
  EXPECT_EQ(FilesIn(program_.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  // TgrOnly and Both expect the same new TGR: a failure in the entity table does not take back the
  // save before it.
  EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"),
            c.outputs == Outputs::None ? EarlierTgr : TgrOf(c.source));
  const Bytes enl = ReadFileBytes(program_ / "stage1.enl");
  if (c.outputs == Outputs::Both) {
    // Only that the ENL was replaced is asked here, not what it holds.
    EXPECT_NE(enl, EarlierEnl);
  } else {
    EXPECT_EQ(enl, EarlierEnl);
  }
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, FailureLine, NamedValuesIn(LineCases()), CaseName());

// A source cut at the first byte of each field, and inside some: the line
// names the field the file ends in. Texts of 31, 15, ... 15 bytes, a map of
// 2 by 3, and two units, the first with a name of 3 bytes.
TEST(FailureLineOfACut, NamesTheFieldItEndsIn) {
  const SectionedSource whole =
      Sectioned(FullHeader(), MapSection(2, 3), UnitSection({Unit(0, 2, 3), Unit(0, 2, 0)}));
  // The offsets below rest on this size: 120 bytes of header, 4 of sides, 6 tiles, 2 of count,
  // then units of 13 and 10 bytes. Stopping here on a mismatch also keeps the cuts within the
  // bytes. Any change to the source means working the table out again.
  ASSERT_EQ(whole.bytes.size(), 155u);
  struct Cut {
    // The number of bytes kept, which is also the offset of the first one missing.
    std::size_t at;
    const char* line;
  };
  const Cut cuts[] = {
      {0, "The file ends after 0 (0x0) bytes, inside the length of text 1."},
      {1, "The file ends after 1 (0x1) bytes, inside text 1."},
      {32, "The file ends after 32 (0x20) bytes, inside the length of text 2."},
      {33, "The file ends after 33 (0x21) bytes, inside text 2."},
      {48, "The file ends after 48 (0x30) bytes, inside the length of text 3."},
      {49, "The file ends after 49 (0x31) bytes, inside text 3."},
      {64, "The file ends after 64 (0x40) bytes, inside the length of text 4."},
      {65, "The file ends after 65 (0x41) bytes, inside text 4."},
      {80, "The file ends after 80 (0x50) bytes, inside the length of text 5."},
      {81, "The file ends after 81 (0x51) bytes, inside text 5."},
      {96, "The file ends after 96 (0x60) bytes, inside the length of text 6."},
      {97, "The file ends after 97 (0x61) bytes, inside text 6."},
      {111, "The file ends after 111 (0x6F) bytes, inside text 6."},
      {112, "The file ends after 112 (0x70) bytes, inside the header's last 8 bytes."},
      {114, "The file ends after 114 (0x72) bytes, inside the header's last 8 bytes."},
      {116, "The file ends after 116 (0x74) bytes, inside the header's last 8 bytes."},
      {117, "The file ends after 117 (0x75) bytes, inside the header's last 8 bytes."},
      {119, "The file ends after 119 (0x77) bytes, inside the header's last 8 bytes."},
      {120, "The file ends after 120 (0x78) bytes, inside the map's width and height."},
      {122, "The file ends after 122 (0x7A) bytes, inside the map's width and height."},
      {123, "The file ends after 123 (0x7B) bytes, inside the map's width and height."},
      {124, "The file ends after 124 (0x7C) bytes, inside the tiles: 0 of 6 are there."},
      {129, "The file ends after 129 (0x81) bytes, inside the tiles: 5 of 6 are there."},
      {130, "The file ends after 130 (0x82) bytes, where the unit count should be."},
      {131, "The file ends after 131 (0x83) bytes, where the unit count should be."},
      {132, "The file ends after 132 (0x84) bytes, inside unit 1 of 2."},
      {133, "The file ends after 133 (0x85) bytes, inside unit 1 of 2."},
      {134, "The file ends after 134 (0x86) bytes, inside unit 1 of 2."},
      {135, "The file ends after 135 (0x87) bytes, inside unit 1 of 2."},
      {137, "The file ends after 137 (0x89) bytes, inside unit 1 of 2."},
      {139, "The file ends after 139 (0x8B) bytes, inside unit 1 of 2."},
      {141, "The file ends after 141 (0x8D) bytes, inside unit 1 of 2."},
      {142, "The file ends after 142 (0x8E) bytes, inside unit 1 of 2."},
      {144, "The file ends after 144 (0x90) bytes, inside unit 1 of 2."},
      {145, "The file ends after 145 (0x91) bytes, inside unit 2 of 2."},
      {146, "The file ends after 146 (0x92) bytes, inside unit 2 of 2."},
      {147, "The file ends after 147 (0x93) bytes, inside unit 2 of 2."},
      {148, "The file ends after 148 (0x94) bytes, inside unit 2 of 2."},
      {150, "The file ends after 150 (0x96) bytes, inside unit 2 of 2."},
      {152, "The file ends after 152 (0x98) bytes, inside unit 2 of 2."},
      {154, "The file ends after 154 (0x9A) bytes, inside unit 2 of 2."},
  };
  TemporaryProgramDirectory program;
  TemporaryDirectory sources;
  const std::string source = sources / "stage1.dat";
  for (const Cut& cut : cuts) {
    // Names the cut in a failure's output, as all of them run in one test.
    SCOPED_TRACE("cut at " + std::to_string(cut.at));
    ASSERT_TRUE(WriteFileBytes(source, Bytes(whole.bytes.begin(), whole.bytes.begin() + cut.at)));
    // A cut exactly at the end of a section belongs to the next one, hence the strict comparisons:
    // 120 bytes hold the whole header and fail in the map, 130 hold the whole map and fail at the
    // unit count.
    const char* text = cut.at < whole.headerEnd ? HeaderFailureText
                       : cut.at < whole.mapEnd  ? MapFailureText
                                                : UnitsFailureText;
    const ConversionOutcome outcome = ConvertFile(source.c_str(), ProgramFolderRun());
    EXPECT_FALSE(outcome.converted);
    EXPECT_STREQ(ConversionError, text);
    EXPECT_STREQ(outcome.reason, cut.line);
    // The folder starts empty and serves all the cuts, so an output left by one of them would show
    // at once.
    EXPECT_TRUE(FilesIn(program.path()).empty());
  }
}

// A save's failure says its own reason, never the line of a content failure
// before it: a folder where the TGR belongs is in the way.
TEST(FailureLineOfASave, IsItsOwn) {
  TemporaryProgramDirectory program;
  TemporaryDirectory sources;
  const std::string corrupted = sources / "corrupted.dat";
  const std::string source = sources / "stage1.dat";
  // An empty file fails inside the length of text 1, which is a content failure with a line of its
  // own.
  ASSERT_TRUE(WriteFileBytes(corrupted, Bytes{}));
  ASSERT_TRUE(WriteFileBytes(source, Concatenated({EmptyHeader(), MapSection(1, 1), UnitSection(0, {})})));
  // The source is valid, so the conversion gets as far as saving stage1.tgr and meets this folder
  // under that name.
  fs::create_directory(program.path() / "stage1.tgr");
  const ConversionOutcome content = ConvertFile(corrupted.c_str(), ProgramFolderRun());
  EXPECT_FALSE(content.converted);
  // Without a line from the first run there would be nothing to carry over, and the comparison at
  // the end would prove little.
  ASSERT_STRNE(content.reason, "");
  const ConversionOutcome save = ConvertFile(source.c_str(), ProgramFolderRun());
  EXPECT_FALSE(save.converted);
  EXPECT_STREQ(ConversionError, TgrSaveFailureText);
  char reason[FailureReasonSize];
  // Built from the same format and limited to FailureReasonSize, with the terminating zero counted
  // in; snprintf cuts off what does not fit.
  std::snprintf(reason, sizeof reason, NameTakenFormat, "stage1.tgr", ProgramDirectory);
  EXPECT_STREQ(save.reason, reason);
}

}  // namespace

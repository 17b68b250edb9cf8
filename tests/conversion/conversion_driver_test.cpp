#include "conversion/conversion_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "conversion/records.h"
#include "source_maker/sectioned_source.h"
#include "source_maker/source_bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

const Bytes EarlierTgr = {'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 't', 'g', 'r'};
const Bytes EarlierEnl = {'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'e', 'n', 'l'};
constexpr char EarlierError[] = "an earlier failure";

Bytes ExpectedTgr(int width, int height) {
  Bytes bytes = {0x54, 0x47, 0x52, 0x10};
  AppendWord(bytes, width);
  AppendWord(bytes, height);
  const int product = width * height;
  if (product > 0) {
    const Bytes tiles = TileBlock(product);
    bytes.insert(bytes.end(), tiles.begin(), tiles.end());
  }
  return bytes;
}

struct ExpectedEntity {
  int word1, word2, word3, nameNumber, type, flags;
};

Bytes ExpectedEnl(int count, const std::vector<ExpectedEntity>& entities) {
  Bytes bytes = {0x45, 0x4E, 0x4C, 0x00};
  AppendWord(bytes, count);
  AppendWord(bytes, 0);
  for (const ExpectedEntity& e : entities) {
    for (int word : {e.word1, e.word2, e.word3, e.nameNumber, e.type, e.flags}) AppendWord(bytes, word);
  }
  return bytes;
}

// Three units that translate, and the entities they become.
const std::vector<SourceUnitBytes> ThreeUnits = {
    {0x04, 2, 0, 0x1234, -2, 0x7FFF, 0},
    {0x9C, 3, 4, 1, 2, 3, 15},
    {0x7F, 58, 0, -32768, 0, 0x5555, 1},
};
const std::vector<ExpectedEntity> ThreeEntities = {
    {0x1234, -2, 0x7FFF, 0, 5, 0x0100},
    {1, 2, 3, 101, 46, 0x1B08},
    {-32768, 0, 0x5555, 102, 270, 0x5300},
};

// Every field differs from the next entity's, so that no word of one entity
// can stand in another's place unnoticed.
std::vector<SourceUnitBytes> FullUnitList() {
  std::vector<SourceUnitBytes> units;
  for (int i = 0; i < UnitCapacity; ++i) {
    units.push_back({i % 2 ? 0x80 : 0x40, 6 + i % 3, i & 0xFF, i, -i, 7 + 3 * i, i % 16});
  }
  return units;
}

std::vector<ExpectedEntity> FullEntityList() {
  const int typeOfKind[3] = {71, 16, 14};  // kinds 6, 7 and 8
  std::vector<ExpectedEntity> entities;
  for (int i = 0; i < UnitCapacity; ++i) {
    entities.push_back({i, -i, 7 + 3 * i, i % 16 ? 100 + i : 0, typeOfKind[i % 3],
                        i % 2 ? 0x0800 : 0x4000});
  }
  return entities;
}

// The longest source the reader takes whole, and the ENL file it gives.
const SectionedSource Longest = FullCapacitySource();

Bytes LongestEnl() {
  std::vector<ExpectedEntity> entities;
  for (int i = 0; i < UnitCapacity; ++i) entities.push_back({i, -i, 0x7F00 + i, 100 + i, 5, 0x0100});
  return ExpectedEnl(UnitCapacity, entities);
}

// bytes with as many bytes after them as make them size bytes long.
Bytes PaddedTo(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0xA5);
  return bytes;
}

Bytes WithoutLastByte(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

// A fresh program directory and a separate one for sources, for each test.
class Conversion : public ::testing::Test {
 protected:
  Conversion() : programText_(program_.text()) {
    ProgramDirectory = programText_.c_str();
    std::snprintf(ConversionError, sizeof ConversionError, "%s", EarlierError);
  }

  std::string Source(const std::string& name, const Bytes& bytes) {
    const fs::path path = sources_.path() / fs::u8path(name);
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path.string();
  }

  // A copy-stage failure: its text with the path as typed, and nothing made in the program directory.
  void ExpectCopyFailure(const std::string& sourcePath) {
    outcome_ = ConvertFile(sourcePath.c_str(), ProgramFolderRun());
    EXPECT_FALSE(outcome_.converted);
    EXPECT_EQ(std::string(ConversionError), CopyFailureText(sourcePath));
    EXPECT_TRUE(FilesIn(program_.path()).empty());
  }

  Bytes Output(const std::string& name) { return ReadFileBytes(program_.path() / name); }

  TemporaryDirectory program_;
  TemporaryDirectory sources_;
  std::string programText_;
  ConversionOutcome outcome_;  // the last that a test kept
};

Bytes ValidSource(int width, int height, const std::vector<SourceUnitBytes>& units) {
  return Concatenated({FullHeader(), MapSection(width, height), UnitSection(units)});
}

struct OutcomeCase {
  std::string name;
  Bytes source;
  std::string text;          // empty: the conversion succeeds
  std::optional<Bytes> tgr;  // none: the output is never opened
  std::optional<Bytes> enl;
};

std::vector<OutcomeCase> OutcomeCases() {
  const Bytes header = FullHeader();
  return {
      {"success", ValidSource(4, 3, ThreeUnits), "", ExpectedTgr(4, 3), ExpectedEnl(3, ThreeEntities)},
      {"empty_source", {}, HeaderFailureText, std::nullopt, std::nullopt},
      {"header_cut", Bytes(header.begin(), header.end() - 1), HeaderFailureText,
       std::nullopt, std::nullopt},
      {"negative_tile_count", Concatenated({header, MapSection(-1, 5), UnitSection(0, {})}),
       MapFailureText, std::nullopt, std::nullopt},
      {"tiles_over_capacity", Concatenated({header, MapSection(129, 256), UnitSection(0, {})}),
       MapFailureText, std::nullopt, std::nullopt},
      {"ends_after_last_tile", Concatenated({header, MapSection(2, 3)}), UnitsFailureText, std::nullopt,
       std::nullopt},
      {"name_length_16", Concatenated({header, MapSection(2, 3), UnitSection({{0, 0, 0, 0, 0, 0, 16}}),
                                       Bytes(16, 'n')}),
       UnitsFailureText, std::nullopt, std::nullopt},
      // Every record is there: only the capacity refuses it.
      {"units_over_capacity", Concatenated({header, MapSection(0, 0), UnitSection(4096, FullUnitList()),
                                            UnitRecord(ThreeUnits[0])}),
       UnitsFailureText, std::nullopt, std::nullopt},
      {"unknown_kind", ValidSource(2, 2, {ThreeUnits[0], {0, 60, 0, 0, 0, 0, 0}}), EntityTableFailureText,
       ExpectedTgr(2, 2), std::nullopt},
      {"conflicting_flags", ValidSource(2, 2, {{0xDC, 3, 4, 0, 0, 0, 0}}), EntityTableFailureText,
       ExpectedTgr(2, 2), std::nullopt},
      {"width_zero", ValidSource(0, 7, ThreeUnits), "", ExpectedTgr(0, 7), ExpectedEnl(3, ThreeEntities)},
      {"height_zero", ValidSource(7, 0, ThreeUnits), "", ExpectedTgr(7, 0), ExpectedEnl(3, ThreeEntities)},
      {"both_negative", ValidSource(-2, -3, {}), "",
       Concatenated({Bytes{0x54, 0x47, 0x52, 0x10, 0xFE, 0xFF, 0xFD, 0xFF}, TileBlock(6)}),
       Bytes{0x45, 0x4E, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"count_zero", Concatenated({header, MapSection(1, 1), UnitSection(0, {})}), "", ExpectedTgr(1, 1),
       Bytes{0x45, 0x4E, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"count_minus_one", Concatenated({header, MapSection(1, 1), UnitSection(-1, {})}), "", ExpectedTgr(1, 1),
       Bytes{0x45, 0x4E, 0x4C, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
      {"full_capacity", ValidSource(128, 256, FullUnitList()), "", ExpectedTgr(128, 256),
       ExpectedEnl(UnitCapacity, FullEntityList())},
      {"trailing_bytes", Concatenated({ValidSource(3, 1, ThreeUnits), Bytes(500, 0xC0)}), "",
       ExpectedTgr(3, 1), ExpectedEnl(3, ThreeEntities)},
      // The working copy is read as far as the longest source and one byte more.
      {"padded_to_longest_source", PaddedTo(ValidSource(3, 1, ThreeUnits), LongestSourceSize), "",
       ExpectedTgr(3, 1), ExpectedEnl(3, ThreeEntities)},
      {"padded_one_past_longest_source",
       PaddedTo(ValidSource(3, 1, ThreeUnits), LongestSourceSize + 1), "", ExpectedTgr(3, 1),
       ExpectedEnl(3, ThreeEntities)},
      {"longest_source", Longest.bytes, "", TgrOf(Longest), LongestEnl()},
      {"longest_source_and_one_byte_more", Concatenated({Longest.bytes, Bytes{0x01}}), "",
       TgrOf(Longest), LongestEnl()},
      {"last_name_one_byte_short", WithoutLastByte(ValidSource(3, 1, ThreeUnits)), UnitsFailureText,
       std::nullopt, std::nullopt},
      {"longest_source_one_byte_short", WithoutLastByte(Longest.bytes), UnitsFailureText,
       std::nullopt, std::nullopt},
  };
}

class StageOutcome : public Conversion, public ::testing::WithParamInterface<Named<OutcomeCase>> {};

// Run over an empty program directory and over one holding outputs of an
// earlier conversion. The outcome names each output saved, and only those.
TEST_P(StageOutcome, LeavesItsTextAndDisk) {
  const OutcomeCase& c = GetParam();
  const std::string source = Source("stage1.dat", c.source);
  for (const bool earlierOutputs : {false, true}) {
    SCOPED_TRACE(earlierOutputs ? "earlier outputs" : "empty program directory");
    if (earlierOutputs) {
      ASSERT_TRUE(WriteFileBytes(program_.path() / "stage1.tgr", EarlierTgr));
      ASSERT_TRUE(WriteFileBytes(program_.path() / "stage1.enl", EarlierEnl));
    }
    outcome_ = ConvertFile(source.c_str(), ProgramFolderRun());
    EXPECT_EQ(outcome_.converted, c.text.empty());
    EXPECT_EQ(std::string(ConversionError), c.text.empty() ? EarlierError : c.text);
    EXPECT_STREQ(outcome_.baseName, c.tgr ? "stage1" : "");
    EXPECT_STREQ(outcome_.tgrName, c.tgr ? "stage1.tgr" : "");
    EXPECT_STREQ(outcome_.enlName, c.enl ? "stage1.enl" : "");

    std::set<std::string> expectedFiles;
    if (earlierOutputs || c.tgr) expectedFiles.insert("stage1.tgr");
    if (earlierOutputs || c.enl) expectedFiles.insert("stage1.enl");
    EXPECT_EQ(FilesIn(program_.path()), expectedFiles);  // temp.bin is gone
    if (c.tgr || earlierOutputs) {
      EXPECT_EQ(Output("stage1.tgr"), c.tgr ? *c.tgr : EarlierTgr);
    }
    if (c.enl || earlierOutputs) {
      EXPECT_EQ(Output("stage1.enl"), c.enl ? *c.enl : EarlierEnl);
    }

    std::snprintf(ConversionError, sizeof ConversionError, "%s", EarlierError);
    fs::remove(program_.path() / "stage1.tgr");
    fs::remove(program_.path() / "stage1.enl");
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, StageOutcome, NamedValuesIn(OutcomeCases()), CaseName());

// The map's sides and the unit count as a conversion's outputs carry them.
SourceSummary SummaryOfOutputs(const Bytes& tgr, const Bytes& enl) {
  const auto word = [](const Bytes& bytes, std::size_t at) {
    return static_cast<int>(static_cast<int16_t>(bytes.at(at) | (bytes.at(at + 1) << 8)));
  };
  return {word(tgr, 4), word(tgr, 6), std::max(word(enl, 4), 0)};
}

class CheckOutcome : public Conversion, public ::testing::WithParamInterface<Named<OutcomeCase>> {};

// A check ends as the conversion of the same source ends, with its text and
// line, and says what the outputs would carry; it leaves the program
// directory, its earlier outputs and the sources as they were.
TEST_P(CheckOutcome, IsTheConversionsAndWritesNothing) {
  const OutcomeCase& c = GetParam();
  const std::string source = Source("stage1.dat", c.source);
  ASSERT_TRUE(WriteFileBytes(program_.path() / "stage1.tgr", EarlierTgr));
  ASSERT_TRUE(WriteFileBytes(program_.path() / "stage1.enl", EarlierEnl));

  const ConversionOutcome check = CheckFile(source.c_str());
  EXPECT_EQ(check.converted, c.text.empty());
  EXPECT_EQ(std::string(ConversionError), c.text.empty() ? EarlierError : c.text);
  EXPECT_STREQ(check.baseName, "");
  EXPECT_STREQ(check.tgrName, "");
  EXPECT_STREQ(check.enlName, "");
  EXPECT_EQ(FilesIn(program_.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(Output("stage1.tgr"), EarlierTgr);
  EXPECT_EQ(Output("stage1.enl"), EarlierEnl);
  EXPECT_EQ(FilesIn(sources_.path()), std::set<std::string>{"stage1.dat"});
  EXPECT_EQ(ReadFileBytes(source), c.source);

  outcome_ = ConvertFile(source.c_str(), ProgramFolderRun());
  EXPECT_EQ(outcome_.converted, c.text.empty());
  EXPECT_STREQ(outcome_.reason, check.reason);
  const SourceSummary converted = c.text.empty()
                                      ? SummaryOfOutputs(Output("stage1.tgr"), Output("stage1.enl"))
                                      : SourceSummary{0, 0, 0};
  EXPECT_EQ(check.summary.width, converted.width);
  EXPECT_EQ(check.summary.height, converted.height);
  EXPECT_EQ(check.summary.units, converted.units);
}

INSTANTIATE_TEST_SUITE_P(Stages, CheckOutcome, NamedValuesIn(OutcomeCases()), CaseName());

TEST_F(Conversion, CheckOfTheFullestSourceSaysItsSizes) {
  const ConversionOutcome check = CheckFile(Source("longest.dat", Longest.bytes).c_str());
  ASSERT_TRUE(check.converted) << ConversionError;
  EXPECT_EQ(check.summary.width, 128);
  EXPECT_EQ(check.summary.height, 256);
  EXPECT_EQ(check.summary.units, UnitCapacity);
  EXPECT_STREQ(check.reason, "");
  EXPECT_TRUE(FilesIn(program_.path()).empty());
}

// A check run in the program directory makes nothing there either: no
// working copy, no lock, no outputs.
TEST_F(Conversion, CheckInTheProgramDirectoryMakesNothingThere) {
  const fs::path source = program_.path() / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(source, Longest.bytes));
  const WorkingDirectoryAt program(program_.path());
  for (const char* sourcePath : {"stage1.dat", "./stage1.dat"}) {
    EXPECT_TRUE(CheckFile(sourcePath).converted) << ConversionError;
  }
  EXPECT_EQ(FilesIn(program_.path()), std::set<std::string>{"stage1.dat"});
  EXPECT_EQ(ReadFileBytes(source), Longest.bytes);
}

// The one place that spells the failure texts out; every other test uses their names.
TEST(FailureTexts, AreWordedExactly) {
  EXPECT_STREQ(CopyFailureFormat, "Couldn't locate file in '%s'");
  EXPECT_STREQ(HeaderFailureText, "Invalid or corrupted Trevok file");
  EXPECT_STREQ(MapFailureText, "Map size is invalid or corrupted");
  EXPECT_STREQ(UnitsFailureText, "NPC data is invalid");
  EXPECT_STREQ(TgrSaveFailureText, "Failure saving TGR file");
  EXPECT_STREQ(EntityTableFailureText, "Failure building ENL file");
  EXPECT_STREQ(EnlSaveFailureText, "Failure saving ENL file");
  EXPECT_STREQ(OutputFolderNotWritableFormat, "The output folder cannot be written: %s");
  EXPECT_STREQ(ProgramFolderNotWritableFormat,
               "The program's folder cannot be written: %s; give another with --output-dir");
  EXPECT_STREQ(SameNameFormat, "Another file of this run, %s, is saved as %s.tgr and %s.enl.");
  EXPECT_STREQ(DiskFullReason, "The disk is full.");
  EXPECT_STREQ(QuotaUsedUpReason, "The disk quota is used up.");
  EXPECT_STREQ(ReadOnlyDiskReason, "The disk is read-only.");
  EXPECT_STREQ(DiskErrorReason, "The disk reported an error.");
  EXPECT_STREQ(SystemRefusedFormat, "The system refused the save (error %d).");
  EXPECT_STREQ(OutputIsSourceFormat, "%s is the source itself, which is never written.");
  EXPECT_STREQ(OutputNotWritableFormat,
               "%s cannot be written (permission denied), so it stays as it was.");
  EXPECT_EQ(CopyFailureText("maps/stage1.dat"), "Couldn't locate file in 'maps/stage1.dat'");
}

TEST_F(Conversion, ThreeUnitsMakeA44ByteList) {
  outcome_ = ConvertFile(Source("stage1.dat", ValidSource(1, 1, ThreeUnits)).c_str(), ProgramFolderRun());
  ASSERT_TRUE(outcome_.converted);
  const Bytes enl = Output("stage1.enl");
  ASSERT_EQ(enl.size(), 44u);
  EXPECT_EQ(enl[32], 0x00);  // the third entity's word1, -32768
  EXPECT_EQ(enl[33], 0x80);
  EXPECT_STREQ(outcome_.baseName, "stage1");
  EXPECT_STREQ(outcome_.tgrName, "stage1.tgr");
  EXPECT_STREQ(outcome_.enlName, "stage1.enl");
}

// The records outlive a call: a small conversion after the largest one
// carries none of its tiles or entities over.
TEST_F(Conversion, SmallConversionAfterTheLargestTakesNothingOfIt) {
  ASSERT_TRUE(ConvertFile(Source("longest.dat", Longest.bytes).c_str(), ProgramFolderRun()).converted) << ConversionError;
  ASSERT_TRUE(ConvertFile(Source("stage1.dat", ValidSource(2, 1, ThreeUnits)).c_str(), ProgramFolderRun()).converted)
      << ConversionError;
  EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(2, 1));
  EXPECT_EQ(Output("stage1.enl"), ExpectedEnl(3, ThreeEntities));
  ASSERT_TRUE(ConvertFile(Source("empty.dat", ValidSource(0, 0, {})).c_str(), ProgramFolderRun()).converted) << ConversionError;
  EXPECT_EQ(Output("empty.tgr"), ExpectedTgr(0, 0));
  EXPECT_EQ(Output("empty.enl"), ExpectedEnl(0, {}));
}

struct CopyFailureCase {
  std::string name;
  std::string sourcePath;
};

class CopyFailure : public Conversion, public ::testing::WithParamInterface<Named<CopyFailureCase>> {};

TEST_P(CopyFailure, ShowsThePathAsTyped) { ExpectCopyFailure(GetParam().sourcePath); }

INSTANTIATE_TEST_SUITE_P(
    TypedPaths, CopyFailure,
    ::testing::Values(CopyFailureCase{"empty", ""}, CopyFailureCase{"relative", "no such maps/stage1.dat"},
                      CopyFailureCase{"format_directives", "%s%n%x%d%%.dat"},
                      CopyFailureCase{"long_229", std::string(229, 'q')},
                      CopyFailureCase{"long_230", std::string(230, 'q')}),
    CaseName());

TEST_F(Conversion, MissingAbsolutePathFailsTheCopy) { ExpectCopyFailure((sources_.path() / "none.dat").string()); }

TEST_F(Conversion, DirectoryFailsTheCopy) {
  Source("maps/stage1.dat", ValidSource(1, 1, {}));
  ExpectCopyFailure((sources_.path() / "maps").string());
}

struct ReasonCase {
  std::string name;
  // Makes what the path names among the sources; the path.
  std::string (*typed)(const fs::path& sources);
  const char* reason;
};

const ReasonCase ReasonCases[] = {
    {"empty", [](const fs::path&) { return std::string(); }, NoPathReason},
    {"too_long", [](const fs::path&) { return std::string(PathUnitCapacity, 'q'); },
     PathTooLongReason},
    {"missing", [](const fs::path& sources) { return (sources / "none.dat").string(); },
     NoFileReason},
    {"folder", [](const fs::path& sources) { return sources.string(); }, FolderReason},
#ifndef _WIN32
    {"fifo",
     [](const fs::path& sources) {
       const std::string fifo = (sources / "stage1.dat").string();
       return mkfifo(fifo.c_str(), 0600) == 0 ? fifo : std::string();
     },
     NotRegularFileReason},
    {"device", [](const fs::path&) { return std::string("/dev/null"); }, NotRegularFileReason},
#endif
};

class CopyFailureReasonOf : public Conversion,
                            public ::testing::WithParamInterface<Named<ReasonCase>> {};

TEST_P(CopyFailureReasonOf, IsItsLine) {
  const std::string typed = GetParam().typed(sources_.path());
  ExpectCopyFailure(typed);
  EXPECT_STREQ(outcome_.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Sources, CopyFailureReasonOf, NamedValuesIn(ReasonCases), CaseName());

// A check refuses what the copy refuses, with the copy's text and reason.
TEST_P(CopyFailureReasonOf, IsACheckLineToo) {
  const std::string typed = GetParam().typed(sources_.path());
  const ConversionOutcome check = CheckFile(typed.c_str());
  EXPECT_FALSE(check.converted);
  EXPECT_EQ(std::string(ConversionError), CopyFailureText(typed));
  EXPECT_STREQ(check.reason, GetParam().reason);
  EXPECT_TRUE(FilesIn(program_.path()).empty());
}

// Each outcome says its own line, or none after a success, whatever the
// conversion before left: a content failure says where, not the copy's reason.
TEST_F(Conversion, CopyFailureReasonIsGoneAfterAnyOtherOutcome) {
  const std::string missing = (sources_.path() / "none.dat").string();
  const std::string corrupted = Source("corrupted.dat", {});
  const std::string valid = Source("stage1.dat", ValidSource(1, 1, {}));
  struct Next {
    std::string source;
    const char* line;
  };
  for (const Next& next :
       {Next{corrupted, "The file ends after 0 (0x0) bytes, inside the length of text 1."},
        Next{valid, ""}}) {
    SCOPED_TRACE(next.source);
    outcome_ = ConvertFile(missing.c_str(), ProgramFolderRun());
    EXPECT_FALSE(outcome_.converted);
    ASSERT_STREQ(outcome_.reason, NoFileReason);
    outcome_ = ConvertFile(next.source.c_str(), ProgramFolderRun());
    EXPECT_EQ(outcome_.converted, next.source == valid) << ConversionError;
    EXPECT_STREQ(outcome_.reason, next.line);
  }
}

TEST_F(Conversion, RelativePathConvertsFromTheWorkingDirectory) {
  Source("maps/stage1.dat", ValidSource(2, 1, ThreeUnits));
  const WorkingDirectoryAt sources(sources_.path());
  ASSERT_TRUE(ConvertFile("maps/stage1.dat", ProgramFolderRun()).converted) << ConversionError;
  EXPECT_EQ(FilesIn(program_.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(2, 1));
}

struct BaseNameCase {
  std::string name;
  std::string sourcePath;  // under the sources directory
  std::string baseName;
};

class BaseNameOf : public Conversion, public ::testing::WithParamInterface<Named<BaseNameCase>> {};

TEST_P(BaseNameOf, NamesTheOutputs) {
  fs::create_directories(sources_.path() / "maps.old" / "x");
  const std::string source = Source(GetParam().sourcePath, ValidSource(1, 2, ThreeUnits));
  outcome_ = ConvertFile(source.c_str(), ProgramFolderRun());
  ASSERT_TRUE(outcome_.converted) << ConversionError;
  const std::string tgr = GetParam().baseName + ".tgr";
  const std::string enl = GetParam().baseName + ".enl";
  EXPECT_EQ(std::string(outcome_.baseName), GetParam().baseName);
  EXPECT_EQ(std::string(outcome_.tgrName), tgr);
  EXPECT_EQ(std::string(outcome_.enlName), enl);
  EXPECT_EQ(FilesIn(program_.path()), (std::set<std::string>{tgr, enl}));
  EXPECT_EQ(Output(tgr), ExpectedTgr(1, 2));
  EXPECT_EQ(Output(enl), ExpectedEnl(3, ThreeEntities));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BaseNameOf,
    ::testing::Values(BaseNameCase{"extension", "stage1.dat", "stage1"},
                      BaseNameCase{"last_extension", "stage1.final.dat", "stage1.final"},
                      BaseNameCase{"no_extension", "stage1", "stage1"},
                      BaseNameCase{"dotted_directory", "maps.old/stage1", "stage1"},
                      BaseNameCase{"dot_and_parent_elements", "maps.old/./x/../stage1.dat", "stage1"},
                      BaseNameCase{"leading_dot", ".stage1", ""}),
    CaseName());

// A source that an output's name reaches: it is never written, and that
// output's save fails.
struct OwnOutputCase {
  const char* name;
  const char* programName;  // the name the source is reached by in the program directory
  enum { Itself, HardLink, SymbolicLink } reached;  // at that name, or linked there from elsewhere
  const char* failure;            // converting a source that translates
  const char* failureUntranslated;  // one with a unit of an unknown kind
  bool tgrMade;                   // the TGR, saved before the ENL, is complete
};

std::vector<OwnOutputCase> OwnOutputCases() {
  std::vector<OwnOutputCase> cases = {
      {"named_as_its_tgr", "stage1.tgr", OwnOutputCase::Itself, TgrSaveFailureText,
       TgrSaveFailureText, false},
      {"named_as_its_enl", "stage1.enl", OwnOutputCase::Itself, EnlSaveFailureText,
       EntityTableFailureText, true},
      {"hard_link_at_its_tgr", "stage1.tgr", OwnOutputCase::HardLink, TgrSaveFailureText,
       TgrSaveFailureText, false},
      {"hard_link_at_its_enl", "stage1.enl", OwnOutputCase::HardLink, EnlSaveFailureText,
       EntityTableFailureText, true},
  };
#ifdef _WIN32
  // Windows names files case-blind: STAGE1.TGR gives STAGE1.tgr, the source itself.
  cases.push_back({"named_as_its_tgr_in_another_case", "STAGE1.TGR", OwnOutputCase::Itself,
                   TgrSaveFailureText, TgrSaveFailureText, false});
#else
  cases.push_back({"symbolic_link_at_its_tgr", "stage1.tgr", OwnOutputCase::SymbolicLink,
                   TgrSaveFailureText, TgrSaveFailureText, false});
#endif
  return cases;
}

class OwnOutput : public Conversion, public ::testing::WithParamInterface<Named<OwnOutputCase>> {};

TEST_P(OwnOutput, SourceStaysWholeAndThatSaveFails) {
  const OwnOutputCase& c = GetParam();
  const fs::path atOutput = program_.path() / c.programName;
  const fs::path elsewhere = sources_.path() / "stage1.dat";
  const fs::path source = c.reached == OwnOutputCase::Itself ? atOutput : elsewhere;
  const std::string baseName = fs::path(c.programName).stem().string();
  struct Content {
    Bytes bytes;
    const char* failure;
  };
  for (const Content& content :
       {Content{ValidSource(3, 3, ThreeUnits), c.failure},
        Content{ValidSource(3, 3, {ThreeUnits[0], {0, 60, 0, 0, 0, 0, 0}}), c.failureUntranslated}}) {
    SCOPED_TRACE(content.failure);
    for (const auto& entry : fs::directory_iterator(program_.path())) fs::remove(entry.path());
    ASSERT_TRUE(WriteFileBytes(source, content.bytes));
    if (c.reached == OwnOutputCase::HardLink) fs::create_hard_link(elsewhere, atOutput);
    if (c.reached == OwnOutputCase::SymbolicLink) fs::create_symlink(elsewhere, atOutput);

    outcome_ = ConvertFile(source.string().c_str(), ProgramFolderRun());
    EXPECT_FALSE(outcome_.converted);

    EXPECT_EQ(std::string(ConversionError), content.failure);
    if (content.failure == std::string(TgrSaveFailureText) ||
        content.failure == std::string(EnlSaveFailureText)) {
      const char* extension = content.failure == std::string(TgrSaveFailureText) ? ".tgr" : ".enl";
      char reason[FailureReasonSize];
      std::snprintf(reason, sizeof reason, OutputIsSourceFormat, (baseName + extension).c_str());
      EXPECT_STREQ(outcome_.reason, reason);
    }
    EXPECT_EQ(ReadFileBytes(source), content.bytes) << "the source was written";
    EXPECT_EQ(ReadFileBytes(atOutput), content.bytes) << "its name there was written";
    std::set<std::string> expectedFiles = {c.programName};
    if (c.tgrMade) expectedFiles.insert(baseName + ".tgr");
    EXPECT_EQ(FilesIn(program_.path()), expectedFiles);
    if (c.tgrMade) {
      EXPECT_EQ(Output(baseName + ".tgr"), ExpectedTgr(3, 3));
    }
    if (c.reached == OwnOutputCase::SymbolicLink) {
      EXPECT_TRUE(fs::is_symlink(atOutput)) << "the link was replaced";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, OwnOutput, NamedValuesIn(OwnOutputCases()), CaseName());

TEST_F(Conversion, ReadOnlySourceConverts) {
  const std::string source = Source("stage1.dat", ValidSource(2, 2, ThreeUnits));
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(ConvertFile(source.c_str(), ProgramFolderRun()).converted) << ConversionError;
  EXPECT_EQ(FilesIn(program_.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(Output("stage1.enl"), ExpectedEnl(3, ThreeEntities));
  EXPECT_EQ(ReadFileBytes(source), ValidSource(2, 2, ThreeUnits));
}

// "./" repeated before name: a path of any length to the same file.
std::string PaddedPath(const std::string& name, std::size_t length) {
  std::string path = name;
  while (path.size() + 2 <= length) path = "./" + path;
  return path;
}

// A path that names an existing file but does not fit the working buffer.
TEST_F(Conversion, TypedPathOverTheLimitIsRefusedWhole) {
  Source("stage1.dat", ValidSource(1, 1, {}));
  const std::string typed = PaddedPath("stage1.dat", PathUnitCapacity);
  ASSERT_EQ(typed.size(), PathUnitCapacity);
  const WorkingDirectoryAt sources(sources_.path());
  ExpectCopyFailure(typed);
  EXPECT_STREQ(outcome_.reason, PathTooLongReason);
}

// The longest path the system takes, without its terminator: 4095 bytes on
// Linux, 259 units on Windows.
constexpr std::size_t LongestTypedPath = PathUnitCapacity - 1;

TEST_F(Conversion, LongestTypedPathConverts) {
  Source("stage01.dat", ValidSource(1, 1, {}));
  const std::string typed = PaddedPath("stage01.dat", LongestTypedPath);
  ASSERT_EQ(typed.size(), LongestTypedPath);
  const WorkingDirectoryAt sources(sources_.path());
  outcome_ = ConvertFile(typed.c_str(), ProgramFolderRun());
  EXPECT_TRUE(outcome_.converted) << ConversionError;
  EXPECT_STREQ(outcome_.tgrName, "stage01.tgr");
  EXPECT_EQ(Output("stage01.tgr"), ExpectedTgr(1, 1));
}

// stage1.dat in directory, written from inside it: its full path may be
// longer than the system takes by name.
void WriteSourceIn(const fs::path& directory) {
  fs::create_directories(directory);
  const WorkingDirectoryAt inside(directory);
  EXPECT_TRUE(WriteFileBytes(std::string("stage1.dat"), ValidSource(1, 1, {})));
}

// Whether stage1.dat in directory is there to read, looked at from inside it.
bool SourceIsIn(const fs::path& directory) {
  const WorkingDirectoryAt inside(directory);
  return !ReadFileBytes(std::string("stage1.dat")).empty();
}

// Removed from inside its directory, which the suite's own removal may not reach by name.
void RemoveSourceIn(const fs::path& directory) {
  const WorkingDirectoryAt inside(directory);
  fs::remove("stage1.dat");
}

// An existing source whose full path is length characters long, in folders
// of no more than 200 characters each, as every file system takes.
std::string SourceOfFullLength(const TemporaryDirectory& sources, std::size_t length) {
  const std::size_t rest = std::string("/stage1.dat").size();
  fs::path directory = sources.path();
  // Each element with its separator; the last never empty, which would
  // leave a separator alone at the end.
  while (directory.string().size() + rest < length) {
    const std::size_t left = length - rest - directory.string().size();
    directory /= std::string(left > 201 ? 150 : left - 1, 'd');
  }
  WriteSourceIn(directory);
  return (directory / "stage1.dat").string();
}

TEST_F(Conversion, LongestFullPathConverts) {
  const std::string source = SourceOfFullLength(sources_, PathUnitCapacity - 1);
  ASSERT_EQ(source.size(), PathUnitCapacity - 1);
  outcome_ = ConvertFile(source.c_str(), ProgramFolderRun());
  EXPECT_TRUE(outcome_.converted) << ConversionError;
  EXPECT_STREQ(outcome_.enlName, "stage1.enl");
  EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(1, 1));
}

TEST_F(Conversion, FullPathOverTheLimitIsRefused) {
  const std::string source = SourceOfFullLength(sources_, PathUnitCapacity);
  ASSERT_EQ(source.size(), PathUnitCapacity);
  const fs::path directory = fs::path(source).parent_path();
  ASSERT_TRUE(SourceIsIn(directory));
  ExpectCopyFailure(source);
  EXPECT_STREQ(outcome_.reason, PathTooLongReason);
  RemoveSourceIn(directory);
}

// The path text as the system counts it: bytes on POSIX, UTF-16 units on
// Windows, where a Cyrillic letter is one unit of two bytes.
std::string SourceOfFullUnits(const TemporaryDirectory& sources, std::size_t units) {
  const std::string letter = "\xD0\xB4";  // д
  std::string directory = sources.text() + "/";
  const std::size_t rest = std::string("/stage1.dat").size();
  const std::size_t letterUnits = PathLength(letter.c_str());
  // Elements of 100 letters: no file system takes one of 260 units.
  for (int inElement = 0; PathLength(directory.c_str()) + rest + letterUnits <= units; ++inElement) {
    directory += inElement % 100 == 99 ? std::string("/") : letter;
  }
  while (PathLength(directory.c_str()) + rest < units) directory += 'd';
  // A separator last would make two in a row, which the full path folds into one.
  if (directory.back() == '/') directory.back() = 'd';
  WriteSourceIn(fs::u8path(directory));
  return directory + "/stage1.dat";
}

TEST_F(Conversion, LongestFullPathOfLettersBeyondAsciiConverts) {
  const std::string source = SourceOfFullUnits(sources_, PathUnitCapacity - 1);
  ASSERT_EQ(PathLength(source.c_str()), PathUnitCapacity - 1);
  EXPECT_TRUE(ConvertFile(source.c_str(), ProgramFolderRun()).converted) << ConversionError;
  EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(1, 1));
}

TEST_F(Conversion, FullPathOfLettersBeyondAsciiOverTheLimitIsRefusedWithItsText) {
  const std::string source = SourceOfFullUnits(sources_, PathUnitCapacity);
  ASSERT_EQ(PathLength(source.c_str()), PathUnitCapacity);
  const fs::path directory = fs::u8path(source.substr(0, source.rfind('/')));
  ASSERT_TRUE(SourceIsIn(directory));
  ExpectCopyFailure(source);
  RemoveSourceIn(directory);
}

struct CutCase {
  const char* name;
  std::string lead;       // before the characters, to set where the cut falls
  std::string character;  // repeated past the end of ConversionError
};

class CopyFailureCut : public Conversion, public ::testing::WithParamInterface<Named<CutCase>> {};

// The failure text keeps its 255 bytes but never a part of a character: it
// ends with a whole one, and the next would not have fitted.
TEST_P(CopyFailureCut, FallsBetweenCharacters) {
  const CutCase& c = GetParam();
  std::string typed = c.lead;
  while (typed.size() < 300) typed += c.character;
  EXPECT_FALSE(ConvertFile(typed.c_str(), ProgramFolderRun()).converted);
  const std::string text = ConversionError;
  const std::string whole = "Couldn't locate file in '" + typed + "'";
  ASSERT_EQ(whole.compare(0, text.size(), text), 0) << "not the start of the whole text";
  EXPECT_LE(text.size(), 255u);
  EXPECT_GT(text.size() + c.character.size(), 255u) << "cut shorter than it need be";
  const std::size_t charactersKept = text.size() - 25 - c.lead.size();
  EXPECT_EQ(charactersKept % c.character.size(), 0u) << "a character is cut";
}

INSTANTIATE_TEST_SUITE_P(
    Characters, CopyFailureCut,
    testing::Values(CutCase{"TwoBytes", "a", "\xD0\xB4"}, CutCase{"ThreeBytes", "", "\xE5\x9C\xB0"},
                    CutCase{"ThreeBytesShifted", "ab", "\xE5\x9C\xB0"},
                    CutCase{"FourBytes", "a", "\xF0\x9F\x8E\xAE"},
                    CutCase{"FourBytesShifted", "abc", "\xF0\x9F\x8E\xAE"}),
    CaseName());

TEST_F(Conversion, OutputThatCannotOpenFailsItsSave) {
  struct SaveCase {
    const char* blockedName;
    const char* text;
  };
  for (const SaveCase& c : {SaveCase{"stage1.tgr", TgrSaveFailureText},
                            SaveCase{"stage1.enl", EnlSaveFailureText}}) {
    SCOPED_TRACE(c.blockedName);
    TemporaryDirectory program;
    const std::string programText = program.text();
    ProgramDirectory = programText.c_str();
    // A directory where the output belongs: it cannot be opened for writing.
    fs::create_directory(program.path() / c.blockedName);
    const bool tgrBlocked = std::string(c.blockedName) == "stage1.tgr";
    if (tgrBlocked) {
      ASSERT_TRUE(WriteFileBytes(program.path() / "stage1.enl", EarlierEnl));
    }
    outcome_ = ConvertFile(Source("stage1.dat", ValidSource(2, 2, ThreeUnits)).c_str(),
                           ProgramFolderRun());
    EXPECT_FALSE(outcome_.converted);
    EXPECT_EQ(std::string(ConversionError), c.text);
    char reason[FailureReasonSize];
    std::snprintf(reason, sizeof reason, NameTakenFormat, c.blockedName, programText.c_str());
    EXPECT_STREQ(outcome_.reason, reason);
    EXPECT_EQ(FilesIn(program.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
    EXPECT_TRUE(fs::is_directory(program.path() / c.blockedName));
    if (tgrBlocked) {
      EXPECT_EQ(ReadFileBytes(program.path() / "stage1.enl"), EarlierEnl);
    } else {
      EXPECT_EQ(ReadFileBytes(program.path() / "stage1.tgr"), ExpectedTgr(2, 2));
    }
  }
  ProgramDirectory = programText_.c_str();
}



// An output folder that is the source's own: the outputs land beside it,
// nothing in the program's folder, and a source there under its own TGR
// output's name is still never written.
TEST_F(Conversion, OutputFolderThatIsTheSourcesOwnTakesTheOutputs) {
  const std::string folder = sources_.text();
  const std::string source = Source("stage1.dat", ValidSource(2, 1, ThreeUnits));
  ASSERT_TRUE(ConvertFile(source.c_str(), NamedFolderRun(folder.c_str())).converted) << ConversionError;
  EXPECT_EQ(FilesIn(sources_.path()),
            (std::set<std::string>{"stage1.dat", "stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(ReadFileBytes(sources_.path() / "stage1.tgr"), ExpectedTgr(2, 1));
  EXPECT_EQ(ReadFileBytes(source), ValidSource(2, 1, ThreeUnits));
  EXPECT_TRUE(FilesIn(program_.path()).empty());

  const Bytes named = ValidSource(3, 3, ThreeUnits);
  const std::string asItsOutput = Source("stage1.tgr", named);
  EXPECT_FALSE(ConvertFile(asItsOutput.c_str(), NamedFolderRun(folder.c_str())).converted);
  EXPECT_STREQ(ConversionError, TgrSaveFailureText);
  EXPECT_EQ(ReadFileBytes(asItsOutput), named);
  EXPECT_TRUE(FilesIn(program_.path()).empty());
}

// The files of one run, each noted after its conversion as the console
// notes them.
class RunOfFiles : public Conversion {
 protected:
  RunOfFiles() : run_(ProgramFolderRun()) {}

  bool ConvertInRun(const std::string& path) {
    outcome_ = ConvertFile(path.c_str(), run_);
    NoteConversion(run_, path.c_str(), outcome_);
    return outcome_.converted;
  }

  RunRecord run_;

  std::string SameNameReason(const std::string& earlier, const std::string& baseName) {
    char reason[FailureReasonSize];
    std::snprintf(reason, sizeof reason, SameNameFormat, earlier.c_str(), baseName.c_str(),
                  baseName.c_str());
    return reason;
  }
};

struct LaterFileCase {
  const char* name;
  // Makes the later file of the base name stage1 among the sources; its path.
  std::string (*place)(const fs::path& sources);
};

const LaterFileCase LaterFileCases[] = {
    {"another_map", [](const fs::path& sources) {
       const fs::path path = sources / "b" / "stage1.dat";
       fs::create_directories(path.parent_path());
       EXPECT_TRUE(WriteFileBytes(path, ValidSource(1, 1, {})));
       return path.string();
     }},
    // Not even looked at: neither a missing file nor a FIFO says so.
    {"missing", [](const fs::path& sources) { return (sources / "b" / "stage1.dat").string(); }},
    {"the_same_file_again", [](const fs::path& sources) { return (sources / "a" / "stage1.dat").string(); }},
#ifndef _WIN32
    {"fifo", [](const fs::path& sources) {
       const fs::path path = sources / "b" / "stage1.dat";
       fs::create_directories(path.parent_path());
       EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
       return path.string();
     }},
#endif
};

class LaterFileOfTheSameName : public RunOfFiles,
                               public ::testing::WithParamInterface<Named<LaterFileCase>> {};

// A later file whose outputs would replace an earlier one's is refused with
// the TGR save's text, before anything of it is copied or read; the earlier
// outputs stay byte for byte, and the run goes on with the next file.
TEST_P(LaterFileOfTheSameName, IsRefusedAndTheEarlierOutputsStay) {
  const std::string earlier = Source("a/stage1.dat", ValidSource(3, 2, ThreeUnits));
  ASSERT_TRUE(ConvertInRun(earlier)) << ConversionError;
  const std::string later = GetParam().place(sources_.path());

  EXPECT_FALSE(ConvertInRun(later));

  EXPECT_STREQ(ConversionError, TgrSaveFailureText);
  EXPECT_EQ(std::string(outcome_.reason), SameNameReason(earlier, "stage1"));
  EXPECT_EQ(FilesIn(program_.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(3, 2));
  EXPECT_EQ(Output("stage1.enl"), ExpectedEnl(3, ThreeEntities));

  const std::string next = Source("c/other.dat", ValidSource(1, 1, {}));
  EXPECT_TRUE(ConvertInRun(next)) << ConversionError;
  EXPECT_EQ(Output("other.tgr"), ExpectedTgr(1, 1));
}

INSTANTIATE_TEST_SUITE_P(Files, LaterFileOfTheSameName, NamedValuesIn(LaterFileCases), CaseName());

struct EarlierOutcomeCase {
  const char* name;
  Bytes earlier;
  bool laterConverts;  // nothing of the earlier file was saved
};

const EarlierOutcomeCase EarlierOutcomeCases[] = {
    {"header_fails", {}, true},
    {"units_fail", Concatenated({FullHeader(), MapSection(2, 3)}), true},
    // Its TGR file is saved before the entity list fails.
    {"entity_list_fails", ValidSource(2, 2, {{0, 60, 0, 0, 0, 0, 0}}), false},
};

class EarlierFileOfTheSameName : public RunOfFiles,
                                 public ::testing::WithParamInterface<Named<EarlierOutcomeCase>> {};

// Only an earlier file that saved an output holds its name.
TEST_P(EarlierFileOfTheSameName, HoldsItsNameOnlyWhenItSavedAnOutput) {
  const EarlierOutcomeCase& c = GetParam();
  const std::string earlier = Source("a/stage1.dat", c.earlier);
  EXPECT_FALSE(ConvertInRun(earlier));
  const std::string later = Source("b/stage1.dat", ValidSource(1, 1, {}));
  EXPECT_EQ(ConvertInRun(later), c.laterConverts) << ConversionError;
  if (c.laterConverts) {
    EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(1, 1));
  } else {
    EXPECT_EQ(std::string(outcome_.reason), SameNameReason(earlier, "stage1"));
    EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(2, 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, EarlierFileOfTheSameName, NamedValuesIn(EarlierOutcomeCases),
                         CaseName());

// Names are compared as the file system compares them: on Windows case-blind,
// so Stage1.dat and stage1.DAT would share their outputs; on POSIX they are two.
TEST_F(RunOfFiles, NamesInAnotherCaseAreOneOnlyWhereTheSystemTakesThemSo) {
  const std::string earlier = Source("a/Stage1.dat", ValidSource(3, 2, ThreeUnits));
  ASSERT_TRUE(ConvertInRun(earlier)) << ConversionError;
  const std::string later = Source("b/stage1.DAT", ValidSource(1, 1, {}));
#ifdef _WIN32
  EXPECT_FALSE(ConvertInRun(later));
  // Named as its outputs are on disk.
  EXPECT_EQ(std::string(outcome_.reason), SameNameReason(earlier, "Stage1"));
  EXPECT_EQ(Output("Stage1.tgr"), ExpectedTgr(3, 2));
  EXPECT_EQ(FilesIn(program_.path()), (std::set<std::string>{"Stage1.tgr", "Stage1.enl"}));
#else
  EXPECT_TRUE(ConvertInRun(later)) << ConversionError;
  EXPECT_EQ(Output("Stage1.tgr"), ExpectedTgr(3, 2));
  EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(1, 1));
#endif
}

// A new run starts with no names held: two runs of their own replace, as asked.
TEST_F(RunOfFiles, ANewRunReplacesTheOutputsOfTheRunBefore) {
  ASSERT_TRUE(ConvertInRun(Source("a/stage1.dat", ValidSource(3, 2, ThreeUnits)))) << ConversionError;
  run_ = ProgramFolderRun();
  ASSERT_TRUE(ConvertInRun(Source("b/stage1.dat", ValidSource(1, 1, {})))) << ConversionError;
  EXPECT_EQ(Output("stage1.tgr"), ExpectedTgr(1, 1));
}

}  // namespace

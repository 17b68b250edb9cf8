// A valid source cut short at every byte offset fails with the text of the
// section the cut falls in, and opens no output.
#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion_driver.h"
#include "source_maker/sectioned_source.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

// Each source is first converted whole, to prove it valid, then rewritten ever longer from nothing
// up to one byte short and converted again under the same name. SectionFailure turns each cut into
// the text expected for it. Marker outputs laid down before each cut conversion show whether it
// touched them.
struct CutSource {
  const char* name;
  SectionedSource source;
};

// The ends are exclusive: were headerEnd 10, a cut of 9 would lack header bytes, while a cut of 10
// keeps the header whole and so expects the map's text.
const char* SectionFailure(const SectionedSource& source, std::size_t cut) {
  if (cut < source.headerEnd) return HeaderFailureText;
  if (cut < source.mapEnd) return MapFailureText;
  return UnitsFailureText;
}

class SourceCutTest : public ::testing::TestWithParam<Named<CutSource>> {
 protected:
  TemporaryProgramDirectory program_;
};

TEST_P(SourceCutTest, EveryPrefixFailsInItsSectionAndOpensNoOutput) {
  const SectionedSource& source = GetParam().source;
  const std::string sourcePath = program_ / "cut.dat";
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

  ASSERT_TRUE(WriteFileBytes(sourcePath, source.bytes));
  ASSERT_TRUE(ConvertFile(sourcePath.c_str(), ProgramFolderRun()).converted) << "the whole source must convert: " << ConversionError;

  for (std::size_t cut = 0; cut < source.bytes.size(); ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    // Laid down afresh for each cut, since the whole conversion left real outputs under these
    // names and one cut's damage must not carry into the next.
    ASSERT_TRUE(WriteFileBytes(program_ / "cut.tgr", earlier));
    ASSERT_TRUE(WriteFileBytes(program_ / "cut.enl", earlier));
    const Bytes cutSource(source.bytes.begin(), source.bytes.begin() + cut);
    ASSERT_TRUE(WriteFileBytes(sourcePath, cutSource));

    EXPECT_FALSE(ConvertFile(sourcePath.c_str(), ProgramFolderRun()).converted);
    EXPECT_STREQ(ConversionError, SectionFailure(source, cut));
    EXPECT_EQ(ReadFileBytes(program_ / "cut.tgr"), earlier);
    EXPECT_EQ(ReadFileBytes(program_ / "cut.enl"), earlier);
    // The working copy must be gone after a failure too.
    EXPECT_FALSE(fs::exists(program_ / "temp.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceCutTest,
    ::testing::Values(
        CutSource{"EmptyTextsNoTilesNoUnits",
                  Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection({}))},
        CutSource{"FullHeaderTilesAndNamedUnits",
                  Sectioned(FullHeader(), MapSection(3, 2), UnitSection(TranslatableUnits(2, 15)))},
        CutSource{"NegativeDimensionsAndUnnamedUnits",
                  Sectioned(EmptyHeader(), MapSection(-2, -3), UnitSection(TranslatableUnits(3, 0)))}),
    CaseName());

}  // namespace

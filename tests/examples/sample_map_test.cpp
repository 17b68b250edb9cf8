// The sample map that ships is the one the byte helpers make, and it converts
// to the bytes its formats give.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "conversion/conversion_driver.h"
#include "tests/support/files.h"
#include "tests/support/sample_map.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr char SampleMap[] = TREVOK_SAMPLE_MAP;

TEST(SampleMap, IsWhatTheBuilderMakes) {
  EXPECT_EQ(ReadFileBytes(SampleMap), SampleMapSource())
      << SampleMap << " is not what write_sample_map writes; write it anew with it";
}

TEST(SampleMap, ConvertsToTheCheckedBytes) {
  const TemporaryProgramDirectory program;
  ASSERT_TRUE(ConvertFile(SampleMap, ProgramDirectory).converted) << ConversionError;
  EXPECT_EQ(FilesIn(program.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
  EXPECT_EQ(ReadFileBytes(program.path() / "stage1.tgr"), SampleMapTgr());
  EXPECT_EQ(ReadFileBytes(program.path() / "stage1.enl"), SampleMapEnl());
}

}  // namespace

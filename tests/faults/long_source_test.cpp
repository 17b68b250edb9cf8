// Sources longer than the reader can read: gigabytes behind a valid source,
// and a file that never ends. The child may grow no file past the longest
// source the reader takes, so a working copy of one byte more fails the run.
#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion_driver.h"
#include "source_maker/sectioned_source.h"
#include "tests/faults/child_conversion.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

class LongSourceTest : public ::testing::Test {
 protected:
  void ExpectConvertedWithinTheLongestSource(const std::string& sourcePath) {
    const ChildConversion outcome = ConvertInChild(sourcePath, FileSizeLimit(longest_.bytes.size()));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.converted) << outcome.error;
    EXPECT_FALSE(fs::exists(program_ / "temp.bin"));
  }

  // Exactly as long as the reader can read: the units end at its last byte.
  const SectionedSource longest_ = FullCapacitySource();
  TemporaryProgramDirectory program_;
  TemporaryDirectory sources_;
};

TEST_F(LongSourceTest, FourGigabytesBehindTheLongestSourceAreNeverCopied) {
  const std::string sourcePath = sources_ / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(sourcePath, longest_.bytes));
  ASSERT_TRUE(ConvertFile(sourcePath.c_str(), ProgramFolderRun()).converted) << ConversionError;
  const Bytes tgr = ReadFileBytes(program_ / "stage1.tgr");
  const Bytes enl = ReadFileBytes(program_ / "stage1.enl");
  fs::remove(program_ / "stage1.tgr");
  fs::remove(program_ / "stage1.enl");
  // Sparse, so the test itself costs no disk.
  fs::resize_file(sourcePath, std::uintmax_t{4} << 30);

  ExpectConvertedWithinTheLongestSource(sourcePath);

  EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), tgr);
  EXPECT_EQ(ReadFileBytes(program_ / "stage1.enl"), enl);
}

// It never ends; its first entries are zeros, since no process maps the
// lowest pages: six empty texts, an empty map and no units.
TEST_F(LongSourceTest, EndlessFileIsReadOnlyAsFarAsTheReaderGoes) {
  ExpectConvertedWithinTheLongestSource("/proc/self/pagemap");

  EXPECT_EQ(ReadFileBytes(program_ / "pagemap.tgr"), (Bytes{'T', 'G', 'R', 0x10, 0, 0, 0, 0}));
  EXPECT_EQ(ReadFileBytes(program_ / "pagemap.enl"), (Bytes{'E', 'N', 'L', 0, 0, 0, 0, 0}));
}

// A check reads it as the copy does, as far as the reader can go, and finds what the conversion finds.
TEST_F(LongSourceTest, EndlessFileChecksAsItConverts) {
  const ConversionOutcome check = CheckFile("/proc/self/pagemap");
  ASSERT_TRUE(check.converted) << ConversionError << "\n" << check.reason;
  EXPECT_EQ(check.summary.width, 0);
  EXPECT_EQ(check.summary.height, 0);
  EXPECT_EQ(check.summary.units, 0);
  EXPECT_TRUE(FilesIn(program_.path()).empty());
}

}  // namespace

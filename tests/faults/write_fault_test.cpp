// Outputs that fail while they are written: a file-size limit that the ENL
// file crosses at each of its bytes, and outputs that are a full device.
#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion_driver.h"
#include "tests/faults/child_conversion.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/sectioned_source.h"
#include "tests/support/temporary_directory.h"

namespace {

class WriteFaultTest : public ::testing::Test {
 protected:
  TemporaryProgramDirectory program_;
  TemporaryDirectory sources_;
  const std::string sourcePath_ = sources_ / "stage1.dat";
};

// Unnamed units without tiles: the ENL file is the only file larger than the
// source, so only its writes meet the limit.
TEST_F(WriteFaultTest, EnlFailingAtEachBytePastTheSourceSizeKeepsWhatWasWritten) {
  const SectionedSource source =
      Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection(TranslatableUnits(50, 0)));
  ASSERT_TRUE(WriteFileBytes(sourcePath_, source.bytes));
  ASSERT_TRUE(ConvertFile(sourcePath_.c_str())) << ConversionError;
  const Bytes enl = ReadFileBytes(program_ / "stage1.enl");
  ASSERT_GT(enl.size(), source.bytes.size());

  for (std::size_t limit = source.bytes.size(); limit < enl.size(); ++limit) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    fs::remove(program_ / "stage1.tgr");
    fs::remove(program_ / "stage1.enl");

    const ChildConversion outcome = ConvertInChild(sourcePath_, FileSizeLimit(limit));

    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.converted);
    EXPECT_EQ(outcome.error, EnlSaveFailureText);
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), TgrOf(source));
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.enl"), Bytes(enl.begin(), enl.begin() + limit));
    EXPECT_FALSE(fs::exists(program_ / "temp.bin"));
  }
}

// A working copy that cannot be written whole is no copy: it is removed and
// nothing else is opened.
TEST_F(WriteFaultTest, WorkingCopyCutByTheLimitFailsTheCopyAndIsRemoved) {
  const SectionedSource source =
      Sectioned(FullHeader(), MapSection(16, 16), UnitSection(TranslatableUnits(20, 7)));
  ASSERT_TRUE(WriteFileBytes(sourcePath_, source.bytes));

  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, source.bytes.size() - 1}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    const ChildConversion outcome = ConvertInChild(sourcePath_, FileSizeLimit(limit));

    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.converted);
    EXPECT_EQ(outcome.error, CopyFailureText(sourcePath_));
    EXPECT_TRUE(fs::is_empty(program_.path()));
  }
}

struct FullDeviceCase {
  const char* name;
  const char* fullOutput;  // the output that is the full device
  const char* failure;
  SectionedSource source;
};

class FullDeviceTest : public WriteFaultTest,
                       public ::testing::WithParamInterface<Named<FullDeviceCase>> {};

// The device takes the output's open but none of its bytes.
TEST_P(FullDeviceTest, OutputOnAFullDeviceFailsItsSave) {
  const FullDeviceCase& fault = GetParam();
  const bool tgrFails = std::string(fault.fullOutput) == "stage1.tgr";
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  ASSERT_TRUE(WriteFileBytes(sourcePath_, fault.source.bytes));
  if (tgrFails) {
    ASSERT_TRUE(WriteFileBytes(program_ / "stage1.enl", earlier));
  }
  fs::create_symlink("/dev/full", program_ / fault.fullOutput);

  EXPECT_FALSE(ConvertFile(sourcePath_.c_str()));

  EXPECT_STREQ(ConversionError, fault.failure);
  EXPECT_FALSE(fs::exists(program_ / "temp.bin"));
  if (tgrFails) {
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.enl"), earlier) << "the ENL file was opened";
  } else {
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), TgrOf(fault.source));
  }
}

SectionedSource SmallSource() {
  return Sectioned(EmptyHeader(), MapSection(4, 2), UnitSection(TranslatableUnits(3, 5)));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FullDeviceTest,
    ::testing::Values(
        FullDeviceCase{"SmallTgr", "stage1.tgr", TgrSaveFailureText, SmallSource()},
        FullDeviceCase{"SmallEnl", "stage1.enl", EnlSaveFailureText, SmallSource()},
        FullDeviceCase{"FullCapacityTgr", "stage1.tgr", TgrSaveFailureText,
                       FullCapacitySource()},
        FullDeviceCase{"FullCapacityEnl", "stage1.enl", EnlSaveFailureText,
                       FullCapacitySource()}),
    CaseName());

}  // namespace

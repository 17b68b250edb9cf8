// A program directory that its user cannot write to and a source that its user
// cannot read, run as an unprivileged user in a child process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "tests/conversion/copy_failure_text.h"
#include "tests/conversion/temporary_directory.h"
#include "tests/faults/child_conversion.h"
#include "tests/source_bytes/sectioned_source.h"

namespace {

struct AccessCase {
  const char* name;
  bool programDirectoryWritable;
  std::vector<const char*> filesOfTheUser;  // in the program directory, before the run
  bool sourceReadable;
  const char* failure;  // null: the copy stage's text
};

void PrintTo(const AccessCase& param, std::ostream* out) { *out << param.name; }

class AccessFaultTest : public ::testing::TestWithParam<AccessCase> {
 protected:
  // Root would pass every check, so the files belong to the child's user.
  static void GiveToUser(const std::string& path, mode_t mode) {
    if (geteuid() == 0) {
      ASSERT_EQ(chown(path.c_str(), UnprivilegedUserId(), -1), 0) << path;
    }
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }

  TemporaryProgramDirectory program_;
  TemporaryDirectory sources_;
};

TEST_P(AccessFaultTest, FailsWithTheStageOfTheRefusedFile) {
  const AccessCase& access = GetParam();
  const SectionedSource source =
      Sectioned(EmptyHeader(), MapSection(2, 2), UnitSection(TranslatableUnits(2, 3)));
  const std::string sourcePath = sources_ / "stage1.dat";
  WriteFileBytes(sourcePath, source.bytes);
  GiveToUser(sourcePath, access.sourceReadable ? 0644 : 0000);
  for (const char* name : access.filesOfTheUser) {
    WriteFileBytes(program_ / name, {});
    GiveToUser(program_ / name, 0644);
  }
  GiveToUser(program_.text(), access.programDirectoryWritable ? 0755 : 0555);

  const ChildConversion outcome = ConvertInChild(sourcePath, BecomeUnprivilegedUser);

  ASSERT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.converted);
  const std::string failure = access.failure != nullptr
                                  ? access.failure
                                  : CopyFailureText(sourcePath);
  EXPECT_EQ(outcome.error, failure);
  // Nothing new appears, and the user's TGR file is complete when only the ENL failed.
  std::vector<std::string> expected(access.filesOfTheUser.begin(), access.filesOfTheUser.end());
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(program_.path())) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  if (failure == EnlSaveFailureText) {
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), TgrOf(source));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AccessFaultTest,
    ::testing::Values(
        AccessCase{"ProgramDirectoryNotWritable", false, {}, true, nullptr},
        // The copy replaces the user's temp.bin, which then cannot be deleted.
        AccessCase{"TgrCannotBeCreated", false, {"temp.bin"}, true, TgrSaveFailureText},
        AccessCase{"EnlCannotBeCreated", false, {"temp.bin", "stage1.tgr"}, true,
                   EnlSaveFailureText},
        AccessCase{"SourceNotReadable", true, {}, false, nullptr}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

}  // namespace

// Paths around the system's limit, PATH_MAX's 4096 bytes with the
// terminator: what just fits converts, what does not fails its stage before
// anything is made under a cut name.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "conversion/conversion_driver.h"
#include "source_maker/sectioned_source.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr std::size_t LongestElement = 200;

// A directory under base whose path is exactly length characters long.
std::string DirectoryOfLength(const fs::path& base, std::size_t length) {
  std::string path = base.string();
  while (path.size() + 1 < length) {
    const std::size_t element = std::min(LongestElement, length - path.size() - 1);
    path += "/" + std::string(element, 'd');
  }
  fs::create_directories(path);
  EXPECT_EQ(path.size(), length);
  return path;
}

std::string CopyFailure(const std::string& sourcePath) {
  return CopyFailureText(sourcePath);
}

struct PathCase {
  const char* name;
  std::size_t programDirectoryLength;  // 0: a short one
  std::string baseName;
  std::size_t typedLength;     // 0: the full path as typed; more: padded with separators
  std::size_t fullPathLength;  // 0: a short one
  const char* failure;         // null: converts; "copy": the copy stage's text
};

class PathLimitTest : public ::testing::TestWithParam<Named<PathCase>> {
 protected:
  TemporaryDirectory root_;
  std::string directoryText_;
};

TEST_P(PathLimitTest, FitsWholeOrFailsItsStage) {
  const PathCase& limit = GetParam();
  directoryText_ = limit.programDirectoryLength == 0
                       ? DirectoryOfLength(root_.path() / "program", root_.text().size() + 8)
                       : DirectoryOfLength(root_.path() / "program", limit.programDirectoryLength);
  ProgramDirectory = directoryText_.c_str();

  const std::string fileName = limit.baseName + ".dat";
  const std::string sourceDirectory =
      limit.fullPathLength == 0
          ? DirectoryOfLength(root_.path() / "sources", root_.text().size() + 8)
          : DirectoryOfLength(root_.path() / "sources", limit.fullPathLength - fileName.size() - 1);
  std::string sourcePath = sourceDirectory + "/" + fileName;
  if (limit.typedLength != 0) {
    // Repeated separators change the typed path's length, not the file it names.
    sourcePath = sourceDirectory + std::string(limit.typedLength - sourcePath.size() + 1, '/') + fileName;
    ASSERT_EQ(sourcePath.size(), limit.typedLength);
  }
  const SectionedSource source =
      Sectioned(EmptyHeader(), MapSection(3, 3), UnitSection(TranslatableUnits(2, 4)));
  // Written and removed from inside its folder: its full path may be longer
  // than the system takes by name.
  {
    const WorkingDirectoryAt inside(sourceDirectory);
    ASSERT_TRUE(WriteFileBytes(fileName, source.bytes));
  }

  const ConversionOutcome outcome = ConvertFile(sourcePath.c_str(), ProgramFolderRun());
  const bool converted = outcome.converted;
  {
    const WorkingDirectoryAt inside(sourceDirectory);
    fs::remove(fileName);
  }

  const std::set<std::string> made = FilesIn(directoryText_);
  if (limit.failure == nullptr) {
    ASSERT_TRUE(converted) << ConversionError;
    const std::string base = limit.baseName;
    EXPECT_EQ(made, (std::set<std::string>{base + ".enl", base + ".tgr"}));
    EXPECT_EQ(ReadFileBytes(directoryText_ + "/" + base + ".tgr"), TgrOf(source));
    return;
  }
  EXPECT_FALSE(converted);
  const std::string failure =
      std::string(limit.failure) == "copy" ? CopyFailure(sourcePath) : limit.failure;
  EXPECT_EQ(ConversionError, failure);
  EXPECT_STREQ(outcome.reason, PathTooLongReason);
  EXPECT_TRUE(made.empty()) << "made " << testing::PrintToString(made);
}

// The longest folder that takes the working file (the directory, a
// separator and "temp.bin") and the new outputs' names, the longer: every
// path of 4095 bytes fits, none of 4096.
constexpr std::size_t LongestName = std::max(sizeof TemporaryCopyName, NewOutputNameSize) - 1;
constexpr std::size_t LongestFolder = PathUnitCapacity - 1 - 1 - LongestName;
// A base name whose output's path (the folder, a separator, the name and
// ".tgr") in the longest folder is 4095 bytes.
const std::string LongestBaseName(PathUnitCapacity - 1 - LongestFolder - 1 - 4, 'b');

INSTANTIATE_TEST_SUITE_P(
    Lengths, PathLimitTest,
    ::testing::Values(
        PathCase{"LongestFolderFits", LongestFolder, "s", 0, 0, nullptr},
        PathCase{"FolderOneLongerFailsTheCopy", LongestFolder + 1, "s", 0, 0, "copy"},
        PathCase{"OutputPathOf4095Fits", LongestFolder, LongestBaseName, 0, 0, nullptr},
        PathCase{"OutputPathOf4096FailsTheTgrSave", LongestFolder, LongestBaseName + "b", 0, 0,
                 TgrSaveFailureText},
        PathCase{"TypedPathOf4095Fits", 0, "s", 4095, 0, nullptr},
        PathCase{"TypedPathOf4096FailsTheCopyWithItsTextCut", 0, "s", 4096, 0, "copy"},
        PathCase{"FullPathOf4095Fits", 0, "s", 0, 4095, nullptr},
        PathCase{"FullPathOf4096FailsTheCopy", 0, "s", 0, 4096, "copy"}),
    CaseName());

static_assert(PathUnitCapacity == 4096, "the cases are Linux's PATH_MAX");

}  // namespace

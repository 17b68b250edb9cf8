// A program directory, outputs and a source that their user cannot write or
// read, run as an unprivileged user in a child process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "source_maker/sectioned_source.h"
#include "tests/faults/child_conversion.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

struct FileOfTheUser {
  const char* name;
  mode_t mode;
};

struct AccessCase {
  const char* name;
  bool programDirectoryWritable;
  std::vector<FileOfTheUser> filesOfTheUser;  // in the program directory, before the run
  bool sourceReadable;
  const char* failure;  // null: the copy stage's text
  const char* reason;   // the line after it, the program directory filling its %s
};

class AccessFaultTest : public ::testing::TestWithParam<Named<AccessCase>> {
 protected:
  TemporaryProgramDirectory program_;
  TemporaryDirectory sources_;
};

TEST_P(AccessFaultTest, FailsWithTheStageOfTheRefusedFile) {
  const AccessCase& access = GetParam();
  const SectionedSource source =
      Sectioned(EmptyHeader(), MapSection(2, 2), UnitSection(TranslatableUnits(2, 3)));
  const std::string sourcePath = sources_ / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(sourcePath, source.bytes));
  ASSERT_TRUE(GiveToUnprivilegedUser(sourcePath, access.sourceReadable ? 0644 : 0000));
  for (const FileOfTheUser& file : access.filesOfTheUser) {
    ASSERT_TRUE(WriteFileBytes(program_ / file.name, Bytes{}));
    ASSERT_TRUE(GiveToUnprivilegedUser(program_ / file.name, file.mode));
  }
  ASSERT_TRUE(
      GiveToUnprivilegedUser(program_.text(), access.programDirectoryWritable ? 0755 : 0555));

  const ChildConversion outcome = ConvertInChild(sourcePath, BecomeUnprivilegedUser);

  ASSERT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.converted);
  const std::string failure = access.failure != nullptr
                                  ? access.failure
                                  : CopyFailureText(sourcePath);
  EXPECT_EQ(outcome.error, failure);
  char reason[FailureReasonSize];
  std::snprintf(reason, sizeof reason, access.reason, program_.text().c_str());
  EXPECT_EQ(outcome.reason, reason);
  // Nothing new appears, and the user's TGR file is complete when only the ENL failed.
  std::set<std::string> expected;
  for (const FileOfTheUser& file : access.filesOfTheUser) expected.insert(file.name);
  EXPECT_EQ(FilesIn(program_.path()), expected);
  if (failure == EnlSaveFailureText) {
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), TgrOf(source));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AccessFaultTest,
    ::testing::Values(
        AccessCase{"ProgramDirectoryNotWritable", false, {}, true, nullptr,
                   ProgramFolderNotWritableFormat},
        // The working file is always made afresh, and the user's cannot be removed.
        AccessCase{"WorkingFileCannotBeReplaced", false, {{"temp.bin", 0644}}, true, nullptr,
                   ProgramFolderNotWritableFormat},
        AccessCase{"TgrCannotBeOpened", true, {{"stage1.tgr", 0444}}, true, TgrSaveFailureText,
                   "stage1.tgr cannot be written (permission denied), so it stays as it was."},
        AccessCase{"EnlCannotBeOpened", true, {{"stage1.tgr", 0644}, {"stage1.enl", 0444}}, true,
                   EnlSaveFailureText,
                   "stage1.enl cannot be written (permission denied), so it stays as it was."},
        AccessCase{"SourceNotReadable", true, {}, false, nullptr, NotReadableReason}),
    CaseName());

// A directory that its user cannot read cannot be locked either; the
// conversion goes on without the lock.
TEST(UnreadableProgramDirectory, ConvertsWithoutTheLock) {
  TemporaryProgramDirectory program;
  TemporaryDirectory sources;
  const SectionedSource source =
      Sectioned(EmptyHeader(), MapSection(3, 1), UnitSection(TranslatableUnits(2, 4)));
  const std::string sourcePath = sources / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(sourcePath, source.bytes));
  ASSERT_TRUE(GiveToUnprivilegedUser(sourcePath, 0644));
  ASSERT_TRUE(GiveToUnprivilegedUser(program.text(), 0333));

  const ChildConversion outcome = ConvertInChild(sourcePath, BecomeUnprivilegedUser);

  ASSERT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.converted) << outcome.error;
  ASSERT_TRUE(GiveToUnprivilegedUser(program.text(), 0755));
  EXPECT_EQ(ReadFileBytes(program / "stage1.tgr"), TgrOf(source));
  EXPECT_TRUE(fs::exists(program / "stage1.enl"));
  EXPECT_FALSE(fs::exists(program / "temp.bin"));
}

struct FolderReasonCase {
  const char* name;
  enum { ProgramsItself, ProgramsSpelledAgain, Another } folder;  // the output folder given
  const char* format;  // its reason, the folder filling it
};

class UnwritableOutputFolder : public ::testing::TestWithParam<Named<FolderReasonCase>> {};

// The reason names the folder as the user knows it: the program's own when
// none was named (ProgramDirectory itself), and then how to give another;
// the output folder when one was, even the program's by its own name.
TEST_P(UnwritableOutputFolder, ReasonNamesThatFolder) {
  const FolderReasonCase& c = GetParam();
  TemporaryProgramDirectory program;
  TemporaryDirectory other;
  TemporaryDirectory sources;
  const std::string sourcePath = sources / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(
      sourcePath,
      Sectioned(EmptyHeader(), MapSection(2, 2), UnitSection(TranslatableUnits(2, 3))).bytes));
  ASSERT_TRUE(GiveToUnprivilegedUser(sourcePath, 0644));
  const std::string spelledAgain = ProgramDirectory;
  const std::string otherText = other.text();
  const char* folder = c.folder == FolderReasonCase::ProgramsItself         ? ProgramDirectory
                       : c.folder == FolderReasonCase::ProgramsSpelledAgain ? spelledAgain.c_str()
                                                                            : otherText.c_str();
  const std::string folderText = folder;
  ASSERT_TRUE(GiveToUnprivilegedUser(folderText, 0555));

  const RunRecord run = c.folder == FolderReasonCase::ProgramsItself ? ProgramFolderRun() : NamedFolderRun(folder);
  const ChildConversion outcome = ConvertInChild(sourcePath, BecomeUnprivilegedUser, &run);

  ASSERT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.converted);
  EXPECT_EQ(outcome.error, CopyFailureText(sourcePath));
  char reason[FailureReasonSize];
  std::snprintf(reason, sizeof reason, c.format, folderText.c_str());
  EXPECT_EQ(outcome.reason, reason);
  EXPECT_TRUE(FilesIn(folderText).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableOutputFolder,
    ::testing::Values(
        FolderReasonCase{"TheProgramsWhenNoneIsNamed", FolderReasonCase::ProgramsItself,
                         ProgramFolderNotWritableFormat},
        FolderReasonCase{"TheProgramsNamedAsTheOutputFolder",
                         FolderReasonCase::ProgramsSpelledAgain, OutputFolderNotWritableFormat},
        FolderReasonCase{"AnotherFolder", FolderReasonCase::Another,
                         OutputFolderNotWritableFormat}),
    CaseName());

// CheckFile as the unprivileged user, in a child: its result, its text and
// its line, one after the other; empty when the child did not report.
std::string CheckAsUnprivilegedUser(const std::string& sourcePath) {
  int channel[2];
  if (pipe(channel) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (!BecomeUnprivilegedUser()) _exit(2);
    const ConversionOutcome check = CheckFile(sourcePath.c_str());
    const std::string report = std::string(check.converted ? "passed" : "failed") + "\n" +
                               ConversionError + "\n" + check.reason;
    const ssize_t written = write(channel[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 3);
  }
  close(channel[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, got);
  }
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "";
  }
  return report;
}

// A source its user may not read fails a check as it fails the copy.
TEST(UnreadableSource, FailsTheCheckWithTheCopysTextAndReason) {
  TemporaryProgramDirectory program;
  TemporaryDirectory sources;
  const std::string sourcePath = sources / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(
      sourcePath, Concatenated({EmptyHeader(), MapSection(0, 0), UnitSection(0, {})})));
  ASSERT_TRUE(GiveToUnprivilegedUser(sourcePath, 0000));

  EXPECT_EQ(CheckAsUnprivilegedUser(sourcePath),
            "failed\n" + CopyFailureText(sourcePath) + "\n" + NotReadableReason);
  EXPECT_TRUE(FilesIn(program.path()).empty());
}

}  // namespace

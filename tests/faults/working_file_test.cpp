// Whatever someone who can write the program directory has planted at the
// working file's name: it is removed, never followed or written, and the
// conversion goes on; only an entry that cannot be removed stops the copy.
// The conversion runs as an unprivileged user, whose private file is the prize.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "conversion/conversion_driver.h"
#include "source_maker/sectioned_source.h"
#include "tests/faults/child_conversion.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

const Bytes SecretBytes = {'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'k', 'e', 'y'};

struct PlantedEntry {
  const char* name;
  // Makes the entry at workingFile; secret is a private file of the user.
  bool (*plant)(const std::string& workingFile, const std::string& secret);
  bool converts;
};

std::string NowherePath(const std::string& secret) { return secret + ".made-through-a-link"; }

class WorkingFileTest : public ::testing::TestWithParam<Named<PlantedEntry>> {
 protected:
  TemporaryProgramDirectory program_;
  TemporaryDirectory sources_;
  TemporaryDirectory home_;
};

TEST_P(WorkingFileTest, IsMadeAfreshNeverFollowed) {
  const PlantedEntry& planted = GetParam();
  const SectionedSource source =
      Sectioned(FullHeader(), MapSection(6, 5), UnitSection(TranslatableUnits(4, 9)));
  const std::string sourcePath = sources_ / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(sourcePath, source.bytes));
  ASSERT_TRUE(GiveToUnprivilegedUser(sourcePath, 0644));
  const std::string secret = home_ / "secret.key";
  ASSERT_TRUE(WriteFileBytes(secret, SecretBytes));
  ASSERT_TRUE(GiveToUnprivilegedUser(secret, 0600));
  ASSERT_TRUE(GiveToUnprivilegedUser(program_.text(), 0755));
  ASSERT_TRUE(planted.plant(program_ / "temp.bin", secret));

  // A working file that is followed into a FIFO would wait for ever.
  const ChildConversion outcome = ConvertInChild(sourcePath, [] {
    alarm(20);
    return BecomeUnprivilegedUser();
  });

  ASSERT_TRUE(outcome.finished);
  if (planted.converts) {
    EXPECT_TRUE(outcome.converted) << outcome.error;
    EXPECT_EQ(FilesIn(program_.path()), (std::set<std::string>{"stage1.tgr", "stage1.enl"}));
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), TgrOf(source));
  } else {
    EXPECT_FALSE(outcome.converted);
    EXPECT_EQ(outcome.error, CopyFailureText(sourcePath));
    EXPECT_EQ(FilesIn(program_.path()), std::set<std::string>{"temp.bin"});
  }
  EXPECT_EQ(ReadFileBytes(secret), SecretBytes);
  struct stat secretStatus;
  ASSERT_EQ(stat(secret.c_str(), &secretStatus), 0);
  EXPECT_EQ(secretStatus.st_mode & 07777, 0600u);
  EXPECT_FALSE(fs::exists(NowherePath(secret)));
}

INSTANTIATE_TEST_SUITE_P(
    Plants, WorkingFileTest,
    ::testing::Values(
        PlantedEntry{"LinkToAPrivateFile",
                     [](const std::string& workingFile, const std::string& secret) {
                       return symlink(secret.c_str(), workingFile.c_str()) == 0;
                     },
                     true},
        PlantedEntry{"HardLinkToAPrivateFile",
                     [](const std::string& workingFile, const std::string& secret) {
                       return link(secret.c_str(), workingFile.c_str()) == 0;
                     },
                     true},
        PlantedEntry{"LinkToNowhere",
                     [](const std::string& workingFile, const std::string& secret) {
                       return symlink(NowherePath(secret).c_str(), workingFile.c_str()) == 0;
                     },
                     true},
        PlantedEntry{"Fifo",
                     [](const std::string& workingFile, const std::string&) {
                       return mkfifo(workingFile.c_str(), 0666) == 0 &&
                              chmod(workingFile.c_str(), 0666) == 0;
                     },
                     true},
        // Left by the planter, who is not the user when the tests run as root.
        PlantedEntry{"StaleFileOfAnotherOwner",
                     [](const std::string& workingFile, const std::string&) {
                       return WriteFileBytes(workingFile, Bytes(300, 0xEE)) &&
                              chmod(workingFile.c_str(), 0400) == 0;
                     },
                     true},
        PlantedEntry{"Directory",
                     [](const std::string& workingFile, const std::string&) {
                       return mkdir(workingFile.c_str(), 0777) == 0;
                     },
                     false}),
    CaseName());

}  // namespace

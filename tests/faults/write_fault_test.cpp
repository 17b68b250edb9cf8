// Outputs that fail while they are written, with earlier outputs in place:
// a file-size limit that the ENL file crosses at each of its bytes, and a
// disk that fills during each save. Each output is replaced whole or not at
// all, no new file is left, and the line after the failure says why. A link
// to a full device at an output's name is only a name: it is replaced.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "conversion/conversion_driver.h"
#include "conversion/records.h"
#include "source_maker/sectioned_source.h"
#include "tests/faults/child_conversion.h"
#include "tests/support/case_name.h"
#include "tests/support/copy_failure_text.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

SectionedSource SmallSource() {
  return Sectioned(EmptyHeader(), MapSection(4, 2), UnitSection(TranslatableUnits(3, 5)));
}

Bytes SmallSourceBytes() {
  return SmallSource().bytes;
}

class WriteFaultTest : public ::testing::Test {
 protected:
  TemporaryProgramDirectory program_;
  TemporaryDirectory sources_;
  const std::string sourcePath_ = sources_ / "stage1.dat";
};

const Bytes EarlierTgr = {'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 't', 'g', 'r'};
const Bytes EarlierEnl = {'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'e', 'n', 'l'};

bool PlaceEarlierOutputs(const TemporaryDirectory& program) {
  return WriteFileBytes(program / "stage1.tgr", EarlierTgr) &&
         WriteFileBytes(program / "stage1.enl", EarlierEnl);
}

const std::set<std::string> OutputNames = {"stage1.tgr", "stage1.enl"};

// Unnamed units without tiles: the ENL file is the only file larger than the
// source, so only its writes meet the limit.
TEST_F(WriteFaultTest, EnlFailingAtEachBytePastTheSourceSizeLeavesTheEarlierOne) {
  const SectionedSource source =
      Sectioned(EmptyHeader(), MapSection(0, 0), UnitSection(TranslatableUnits(50, 0)));
  ASSERT_TRUE(WriteFileBytes(sourcePath_, source.bytes));
  ASSERT_TRUE(ConvertFile(sourcePath_.c_str(), ProgramFolderRun()).converted) << ConversionError;
  const Bytes enl = ReadFileBytes(program_ / "stage1.enl");
  ASSERT_GT(enl.size(), source.bytes.size());

  for (std::size_t limit = source.bytes.size(); limit < enl.size(); ++limit) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    ASSERT_TRUE(PlaceEarlierOutputs(program_));

    const ChildConversion outcome = ConvertInChild(sourcePath_, FileSizeLimit(limit));

    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.converted);
    EXPECT_EQ(outcome.error, EnlSaveFailureText);
    // A limit of the process, not of the disk: the system's number says it.
    EXPECT_EQ(outcome.reason, "The system refused the save (error " + std::to_string(EFBIG) + ").");
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), TgrOf(source));
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.enl"), EarlierEnl);
    EXPECT_EQ(FilesIn(program_.path()), OutputNames) << "a new file or the working copy is left";
  }
}

// The program directory a disk of its own, of so many 4 KiB pages, mounted
// in this test's own mount namespace for as long as it lives; read-only
// where asked.
class SmallDisk {
 public:
  SmallDisk(const std::string& directory, int pages, bool readOnly = false)
      : directory_(directory) {
    const std::string options = "size=" + std::to_string(pages * 4096) + ",mode=0755";
    mounted_ = mount("trevok-test", directory.c_str(), "tmpfs",
                     MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), options.c_str()) == 0;
    why_ = mounted_ ? "" : std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string directory_;
  bool mounted_ = false;
  std::string why_;
};

// The suite's mount namespace, made once, so that its disks are its own;
// needs root, as CI has.
bool OwnMountNamespace(std::string& why) {
  static const bool made =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  if (!made) why = std::string("no mount namespace of its own: ") + std::strerror(errno);
  return made;
}

// The disk fills at every point of the conversion in turn, from before the
// working copy to after both outputs: whichever save meets the full disk
// fails with its text, and leaves the earlier output whole.
TEST_F(WriteFaultTest, DiskFillingDuringEachSaveLeavesTheEarlierOutputs) {
  // A map of 32768 tiles and 2000 unnamed units: a 53 KB source, a 33 KB TGR
  // and a 24 KB ENL, so that the disk can fill within each save.
  const SectionedSource source =
      Sectioned(EmptyHeader(), MapSection(128, 256), UnitSection(TranslatableUnits(2000, 0)));
  ASSERT_TRUE(WriteFileBytes(sourcePath_, source.bytes));
  ASSERT_TRUE(ConvertFile(sourcePath_.c_str(), ProgramFolderRun()).converted) << ConversionError;
  const Bytes tgr = ReadFileBytes(program_ / "stage1.tgr");
  const Bytes enl = ReadFileBytes(program_ / "stage1.enl");
  std::string why;
  ASSERT_TRUE(OwnMountNamespace(why)) << why;

  std::set<std::string> outcomes;
  for (int pages = 2; pages <= 40; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    const SmallDisk disk(program_.text(), pages);
    ASSERT_TRUE(disk.mounted()) << "cannot mount a small disk: " << disk.why();
    ASSERT_TRUE(PlaceEarlierOutputs(program_));

    const ConversionOutcome outcome = ConvertFile(sourcePath_.c_str(), ProgramFolderRun());
    const bool converted = outcome.converted;

    const std::string failure = converted ? "" : ConversionError;
    outcomes.insert(converted ? "converted" : failure);
    EXPECT_STREQ(outcome.reason, converted ? "" : DiskFullReason) << failure;
    EXPECT_EQ(FilesIn(program_.path()), OutputNames) << "a new file or the working copy is left";
    const bool tgrSaved = converted || failure == EnlSaveFailureText;
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), tgrSaved ? tgr : EarlierTgr);
    EXPECT_EQ(ReadFileBytes(program_ / "stage1.enl"), converted ? enl : EarlierEnl);
  }
  EXPECT_EQ(outcomes, (std::set<std::string>{CopyFailureText(sourcePath_), TgrSaveFailureText,
                                             EnlSaveFailureText, "converted"}))
      << "the disk did not fill within each stage that writes";
}

// A disk mounted read-only takes no working copy: the folder's reason says
// which folder cannot be written, and nothing is made.
TEST_F(WriteFaultTest, ReadOnlyDiskFailsTheCopyNamingTheFolder) {
  ASSERT_TRUE(WriteFileBytes(sourcePath_, SmallSourceBytes()));
  std::string why;
  ASSERT_TRUE(OwnMountNamespace(why)) << why;
  const SmallDisk disk(program_.text(), 16, true);
  ASSERT_TRUE(disk.mounted()) << "cannot mount a read-only disk: " << disk.why();

  const ConversionOutcome outcome = ConvertFile(sourcePath_.c_str(), ProgramFolderRun());

  EXPECT_FALSE(outcome.converted);
  EXPECT_EQ(ConversionError, CopyFailureText(sourcePath_));
  char reason[FailureReasonSize];
  std::snprintf(reason, sizeof reason, ProgramFolderNotWritableFormat, program_.text().c_str());
  EXPECT_STREQ(outcome.reason, reason);
  EXPECT_TRUE(fs::is_empty(program_.path()));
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
    EXPECT_EQ(outcome.reason, NotCopiedReason);
    EXPECT_TRUE(fs::is_empty(program_.path()));
  }
}

struct FullDeviceCase {
  const char* name;
  const char* linkedOutput;  // the output whose name is a link to the full device
  SectionedSource source;
  std::size_t units;
};

class FullDeviceTest : public WriteFaultTest,
                       public ::testing::WithParamInterface<Named<FullDeviceCase>> {};

// The link is replaced by the output, whole; the device is never opened.
TEST_P(FullDeviceTest, LinkToAFullDeviceAtAnOutputIsReplaced) {
  const FullDeviceCase& c = GetParam();
  ASSERT_TRUE(WriteFileBytes(sourcePath_, c.source.bytes));
  ASSERT_TRUE(PlaceEarlierOutputs(program_));
  const fs::path linked = program_ / c.linkedOutput;
  fs::remove(linked);
  fs::create_symlink("/dev/full", linked);

  EXPECT_TRUE(ConvertFile(sourcePath_.c_str(), ProgramFolderRun()).converted) << ConversionError;

  EXPECT_EQ(FilesIn(program_.path()), OutputNames);
  EXPECT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(ReadFileBytes(program_ / "stage1.tgr"), TgrOf(c.source));
  EXPECT_EQ(ReadFileBytes(program_ / "stage1.enl").size(), 8 + 12 * c.units);
  struct stat device;
  ASSERT_EQ(stat("/dev/full", &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode));
}


INSTANTIATE_TEST_SUITE_P(
    Outputs, FullDeviceTest,
    ::testing::Values(
        FullDeviceCase{"SmallTgr", "stage1.tgr", SmallSource(), 3},
        FullDeviceCase{"SmallEnl", "stage1.enl", SmallSource(), 3},
        FullDeviceCase{"FullCapacityTgr", "stage1.tgr", FullCapacitySource(), UnitCapacity},
        FullDeviceCase{"FullCapacityEnl", "stage1.enl", FullCapacitySource(), UnitCapacity}),
    CaseName());

}  // namespace

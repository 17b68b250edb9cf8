// The platform's file services on their own, over real files: what stands at
// a source's path, the working copy and the directory's lock, the save
// through a new file and its rename, and the names of those new files.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/held_lock.h"
#include "tests/support/temporary_directory.h"

namespace {

const Bytes SourceBytes = {'T', 'r', 'e', 'v', 'o', 'k', ' ', 's', 'o', 'u', 'r', 'c', 'e'};
const Bytes EarlierBytes = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
const Bytes NewBytes = {'n', 'e', 'w', ' ', 'o', 'u', 't', 'p', 'u', 't'};
constexpr std::size_t AnySize = 1 << 20;

// A folder to work in and a source outside it; the working copy, once made,
// is removed when the test ends.
class FileServices : public ::testing::Test {
 protected:
  FileServices()
      : folderText_(folder_.text()),
        sourcePath_(sources_ / "stage1.dat"),
        copyPath_(folder_ / "temp.bin") {}
  ~FileServices() override {
    if (copied_) RemoveWorkingCopy(copy_, copyPath_.c_str());
  }

  void SetUp() override { ASSERT_TRUE(WriteFileBytes(sourcePath_, SourceBytes)); }

  bool MakeCopy(WaitNotice notice = nullptr) {
    copied_ = MakeWorkingCopy(sourcePath_.c_str(), folderText_.c_str(), copyPath_.c_str(),
                              AnySize, notice, copy_);
    return copied_;
  }

  // The save as the engine makes it: through the first attempt's new file
  // in the folder; newPath_ names the new file it took.
  bool Save(const std::string& path, const Bytes& bytes) {
    char name[NewOutputNameSize];
    NameNewOutput(name);
    std::snprintf(newPath_, sizeof newPath_, "%s", (folder_ / name).c_str());
    return SaveOutput(copy_, newPath_, path.c_str(), bytes.data(), bytes.size(), saved_);
  }

  std::string Output() const { return folder_ / "stage1.tgr"; }

  TemporaryDirectory folder_;
  TemporaryDirectory sources_;
  std::string folderText_;
  std::string sourcePath_;
  std::string copyPath_;
  WorkingCopy copy_{};
  bool copied_ = false;
  char newPath_[PathBufferSize] = "";
  SaveOutcome saved_{};
};

struct KindCase {
  const char* name;
  // Makes what the path names among the sources; the path.
  std::string (*place)(const TemporaryDirectory& sources);
  CopyFailure failure;
};

const KindCase KindCases[] = {
    {"Missing", [](const TemporaryDirectory& s) { return s / "none.dat"; }, CopyFailure::NoFile},
    {"MissingFolderOnTheWay", [](const TemporaryDirectory& s) { return s / "none/stage1.dat"; },
     CopyFailure::NoFile},
    {"Folder", [](const TemporaryDirectory& s) { return s.text(); }, CopyFailure::Folder},
    {"NameTooLong",
     [](const TemporaryDirectory& s) { return s / (std::string(300, 'n') + ".dat"); },
     CopyFailure::PathTooLong},
#ifdef _WIN32
    {"NullDevice", [](const TemporaryDirectory&) { return std::string("NUL"); },
     CopyFailure::NotRegularFile},
    {"NullDeviceByItsFullName", [](const TemporaryDirectory&) { return std::string("\\\\.\\NUL"); },
     CopyFailure::NotRegularFile},
#else
    // Neither would ever end, or end soon: the copy refuses them at once.
    {"Fifo",
     [](const TemporaryDirectory& s) {
       const std::string fifo = s / "stage1.fifo";
       return mkfifo(fifo.c_str(), 0600) == 0 ? fifo : std::string();
     },
     CopyFailure::NotRegularFile},
    {"NullDevice", [](const TemporaryDirectory&) { return std::string("/dev/null"); },
     CopyFailure::NotRegularFile},
    {"ZeroDevice", [](const TemporaryDirectory&) { return std::string("/dev/zero"); },
     CopyFailure::NotRegularFile},
#endif
};

class WhatStandsAtTheSource : public FileServices,
                              public ::testing::WithParamInterface<Named<KindCase>> {};

// The copy and a plain read sort what stands at a source's path alike, at
// once, and make nothing anywhere.
TEST_P(WhatStandsAtTheSource, IsSortedAlikeByTheCopyAndTheRead) {
  const std::string path = GetParam().place(sources_);
  ASSERT_FALSE(path.empty());
#ifndef _WIN32
  alarm(10);  // a copy that waits on a FIFO or reads a device for ever ends the suite
#endif
  WorkingCopy copy{};
  EXPECT_FALSE(MakeWorkingCopy(path.c_str(), folderText_.c_str(), copyPath_.c_str(), AnySize,
                               nullptr, copy));
  EXPECT_EQ(copy.failure, GetParam().failure);
  Bytes bytes(64);
  std::size_t size = 1;
  CopyFailure failure = CopyFailure::Other;
  EXPECT_FALSE(ReadSourceFile(path.c_str(), bytes.data(), bytes.size(), size, failure));
  EXPECT_EQ(failure, GetParam().failure);
  EXPECT_EQ(size, 0u);
#ifndef _WIN32
  alarm(0);
#endif
  EXPECT_TRUE(FilesIn(folder_.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, WhatStandsAtTheSource, NamedValuesIn(KindCases), CaseName());

// The copy holds the source's bytes, as many as asked for, read back from its
// start however often; its removal leaves nothing.
TEST_F(FileServices, WorkingCopyHoldsTheSourceUntilRemoved) {
  ASSERT_TRUE(MakeCopy()) << static_cast<int>(copy_.failure);
  EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"temp.bin"});
  for (int read = 0; read < 2; ++read) {
    Bytes bytes(SourceBytes.size() + 5);
    ASSERT_EQ(ReadWorkingCopy(copy_, bytes.data(), bytes.size()), SourceBytes.size());
    bytes.resize(SourceBytes.size());
    EXPECT_EQ(bytes, SourceBytes);
  }
  FileIdentity source{};
  ASSERT_TRUE(IdentifyFile(sourcePath_.c_str(), source));
  EXPECT_TRUE(IsSameFile(copy_.source, source));
  RemoveWorkingCopy(copy_, copyPath_.c_str());
  copied_ = false;
  EXPECT_TRUE(FilesIn(folder_.path()).empty());
  EXPECT_EQ(ReadFileBytes(sourcePath_), SourceBytes);
}

TEST_F(FileServices, WorkingCopyTakesNoMoreThanAskedFor) {
  WorkingCopy copy{};
  ASSERT_TRUE(MakeWorkingCopy(sourcePath_.c_str(), folderText_.c_str(), copyPath_.c_str(), 5,
                              nullptr, copy));
  Bytes bytes(SourceBytes.size());
  EXPECT_EQ(ReadWorkingCopy(copy, bytes.data(), bytes.size()), 5u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), Bytes(SourceBytes.begin(), SourceBytes.begin() + 5));
  RemoveWorkingCopy(copy, copyPath_.c_str());
}

// The working copy's own name given as the source, however it is spelled:
// the copy is refused and the file keeps every byte.
TEST_F(FileServices, WorkingCopyOfItselfIsRefusedAndItStays) {
  ASSERT_TRUE(WriteFileBytes(copyPath_, SourceBytes));
  const WorkingDirectoryAt inside(folder_.path());
  for (const std::string& from : {copyPath_, std::string("temp.bin")}) {
    SCOPED_TRACE(from);
    WorkingCopy copy{};
    EXPECT_FALSE(MakeWorkingCopy(from.c_str(), folderText_.c_str(), copyPath_.c_str(), AnySize,
                                 nullptr, copy));
    EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"temp.bin"});
    EXPECT_EQ(ReadFileBytes(copyPath_), SourceBytes);
  }
}

// The directory's lock, held by another as any process may hold it, let go
// from inside the notice that the copy gives when it must wait.
HeldDirectoryLock* HeldLock = nullptr;
int Notices = 0;

void ReleaseHeldLock() {
  ++Notices;
  if (HeldLock != nullptr) HeldLock->Release();
}

// A copy waits for the directory's lock, says so once, and is made once
// the lock is free; a free directory makes no notice.
TEST_F(FileServices, WorkingCopyWaitsForTheLockSayingSoOnce) {
  HeldDirectoryLock held;
  ASSERT_TRUE(held.Hold(folderText_));
  HeldLock = &held;
  Notices = 0;
  const bool made = MakeCopy(ReleaseHeldLock);
  HeldLock = nullptr;
  ASSERT_TRUE(made) << static_cast<int>(copy_.failure);
  EXPECT_EQ(Notices, 1);
  RemoveWorkingCopy(copy_, copyPath_.c_str());
  copied_ = false;

  Notices = 0;
  ASSERT_TRUE(MakeCopy(ReleaseHeldLock));
  EXPECT_EQ(Notices, 0);
}

// A save makes a new file, whole, under the output's name, and nothing else.
TEST_F(FileServices, SaveMakesTheOutputWholeAndLeavesNothingElse) {
  ASSERT_TRUE(MakeCopy());
  ASSERT_TRUE(Save(Output(), NewBytes)) << static_cast<int>(saved_.failure.fault);
  EXPECT_EQ(ReadFileBytes(Output()), NewBytes);
  EXPECT_EQ(FilesIn(folder_.path()), (std::set<std::string>{"temp.bin", "stage1.tgr"}));
  EXPECT_EQ(saved_.failure.fault, SaveFault::None);
  FileIdentity standing{};
  ASSERT_TRUE(IdentifyFile(Output().c_str(), standing));
  EXPECT_TRUE(IsSameFile(saved_.saved, standing));
  EXPECT_FALSE(IsSameFile(saved_.saved, copy_.source));
  SaveFailure flush{SaveFault::DiskError, 5};
  EXPECT_TRUE(FlushOutputFolder(copy_, flush));
  EXPECT_EQ(flush.fault, SaveFault::None);
}

// Each output is a new file that takes the earlier one's name: a hard link
// to the earlier keeps the earlier bytes, and on POSIX the mode is a new
// file's, not the earlier one's.
TEST_F(FileServices, SaveReplacesTheEarlierOutputByANewFile) {
  ASSERT_TRUE(MakeCopy());
  ASSERT_TRUE(WriteFileBytes(Output(), EarlierBytes));
  const std::string linked = sources_ / "kept.tgr";
  fs::create_hard_link(Output(), linked);
#ifndef _WIN32
  ASSERT_EQ(chmod(Output().c_str(), 0600), 0);
  const mode_t mask = umask(022);
#endif
  const bool saved = Save(Output(), NewBytes);
#ifndef _WIN32
  umask(mask);
#endif
  ASSERT_TRUE(saved) << static_cast<int>(saved_.failure.fault);
  EXPECT_EQ(ReadFileBytes(Output()), NewBytes);
  EXPECT_EQ(ReadFileBytes(linked), EarlierBytes);
#ifndef _WIN32
  struct stat status;
  ASSERT_EQ(stat(Output().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(status.st_nlink, 1u);
#endif
}

// The names of the new files: each one length, its own, the program's mark
// before letters and digits, and the same again on every call.
TEST(NewOutputNames, SayWhoseTheyAreAndDifferByAttempt) {
  std::set<std::string> names;
  for (unsigned attempt = 0; attempt < NewOutputNameAttempts; ++attempt) {
    char name[NewOutputNameSize];
    NameNewOutput(name, attempt);
    const std::string text = name;
    ASSERT_EQ(text.size(), NewOutputNameSize - 1) << text;
    EXPECT_EQ(text.rfind(".trevok2tgr-", 0), 0u) << text;
    for (const char letter : text.substr(12)) {
      EXPECT_TRUE((letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z')) << text;
    }
    char again[NewOutputNameSize];
    NameNewOutput(again, attempt);
    EXPECT_EQ(text, again);
    names.insert(text);
  }
  EXPECT_EQ(names.size(), NewOutputNameAttempts);
}

#ifndef _WIN32
// Another process draws other names, so that runs side by side take none
// of each other's.
TEST(NewOutputNames, AreAnotherProcesssOwn) {
  char name[NewOutputNameSize];
  NameNewOutput(name);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    char own[NewOutputNameSize];
    NameNewOutput(own);
    _exit(write(channel[1], own, sizeof own) == static_cast<ssize_t>(sizeof own) ? 0 : 1);
  }
  close(channel[1]);
  char other[NewOutputNameSize] = "";
  EXPECT_EQ(read(channel[0], other, sizeof other), static_cast<ssize_t>(sizeof other));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_NE(std::string(other), std::string(name));
}
#endif

// An entry at a new file's name, whoever left it, is never opened, written
// or removed: the save passes it for the next attempt's name.
struct TakenNameCase {
  const char* name;
  // Makes an entry at path; false when it cannot.
  bool (*plant)(const std::string& path);
  // Whether the entry is as planted; a folder's file inside it counts.
  bool (*intact)(const std::string& path);
};

bool PlantUsersFile(const std::string& path) { return WriteFileBytes(path, EarlierBytes); }
bool UsersFileIntact(const std::string& path) { return ReadFileBytes(path) == EarlierBytes; }

const TakenNameCase TakenNameCases[] = {
    {"UsersFile", PlantUsersFile, UsersFileIntact},
    {"EmptyFile", [](const std::string& path) { return WriteFileBytes(path, Bytes{}); },
     [](const std::string& path) { return fs::is_regular_file(path) && fs::file_size(path) == 0; }},
    {"FolderWithAFile",
     [](const std::string& path) {
       return fs::create_directory(path) && PlantUsersFile(path + "/kept");
     },
     [](const std::string& path) { return UsersFileIntact(path + "/kept"); }},
#ifndef _WIN32
    {"LinkToAUsersFile",
     [](const std::string& path) {
       const std::string target = path + ".target";
       return PlantUsersFile(target) && symlink(target.c_str(), path.c_str()) == 0;
     },
     [](const std::string& path) {
       return fs::is_symlink(path) && UsersFileIntact(path + ".target");
     }},
    {"Fifo", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
     [](const std::string& path) { return fs::is_fifo(path); }},
#endif
};

class TakenNewOutputName : public FileServices,
                           public ::testing::WithParamInterface<Named<TakenNameCase>> {};

TEST_P(TakenNewOutputName, StaysAndTheSaveTakesTheNextName) {
  ASSERT_TRUE(MakeCopy());
  std::set<std::string> expected = {"temp.bin", "stage1.tgr"};
  for (unsigned attempt = 0; attempt < 3; ++attempt) {
    char name[NewOutputNameSize];
    NameNewOutput(name, attempt);
    ASSERT_TRUE(GetParam().plant(folder_ / name));
    expected.insert(name);
  }
  std::set<std::string> planted = FilesIn(folder_.path());
#ifndef _WIN32
  alarm(10);  // a save that opens the FIFO would wait for ever
#endif
  ASSERT_TRUE(Save(Output(), NewBytes)) << static_cast<int>(saved_.failure.fault);
#ifndef _WIN32
  alarm(0);
#endif
  char fourth[NewOutputNameSize];
  NameNewOutput(fourth, 3);
  EXPECT_EQ(std::string(newPath_), folder_ / fourth);
  EXPECT_EQ(ReadFileBytes(Output()), NewBytes);
  for (unsigned attempt = 0; attempt < 3; ++attempt) {
    char name[NewOutputNameSize];
    NameNewOutput(name, attempt);
    EXPECT_TRUE(GetParam().intact(folder_ / name)) << name;
  }
  planted.insert("stage1.tgr");
  EXPECT_EQ(FilesIn(folder_.path()), planted);
}

INSTANTIATE_TEST_SUITE_P(Entries, TakenNewOutputName, NamedValuesIn(TakenNameCases), CaseName());

// Every name taken: the save fails, as the system refused the last name,
// and every entry stays.
TEST_F(FileServices, SaveWithEveryNewNameTakenFailsAndRemovesNothing) {
  ASSERT_TRUE(MakeCopy());
  for (unsigned attempt = 0; attempt < NewOutputNameAttempts; ++attempt) {
    char name[NewOutputNameSize];
    NameNewOutput(name, attempt);
    ASSERT_TRUE(PlantUsersFile(folder_ / name));
  }
  EXPECT_FALSE(Save(Output(), NewBytes));
  EXPECT_EQ(saved_.failure.fault, SaveFault::SystemRefused);
  EXPECT_NE(saved_.failure.systemError, 0);
  EXPECT_FALSE(fs::exists(Output()));
  for (unsigned attempt = 0; attempt < NewOutputNameAttempts; ++attempt) {
    char name[NewOutputNameSize];
    NameNewOutput(name, attempt);
    EXPECT_TRUE(UsersFileIntact(folder_ / name)) << name;
  }
}

// What stands at the output's name and is refused, by the program itself:
// it stays as it was, and no new file is left.
struct RefusedCase {
  const char* name;
  // Makes the entry at output, source being the copy's; false when it cannot.
  bool (*place)(const std::string& source, const std::string& output);
  SaveFault fault;
};

const RefusedCase RefusedCases[] = {
    {"HardLinkToTheSource",
     [](const std::string& source, const std::string& output) {
       fs::create_hard_link(source, output);
       return true;
     },
     SaveFault::OutputIsSource},
    {"Folder",
     [](const std::string&, const std::string& output) {
       return fs::create_directory(output) && PlantUsersFile(output + "/kept");
     },
     SaveFault::EntryInTheWay},
#ifdef _WIN32
    // As Windows itself keeps it (where Wine would replace it).
    {"ReadOnlyFile",
     [](const std::string&, const std::string& output) {
       return PlantUsersFile(output) &&
              SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
     },
     SaveFault::OutputNotWritable},
#else
    {"LinkToTheSource",
     [](const std::string& source, const std::string& output) {
       return symlink(source.c_str(), output.c_str()) == 0;
     },
     SaveFault::OutputIsSource},
#endif
};

class RefusedOutput : public FileServices,
                      public ::testing::WithParamInterface<Named<RefusedCase>> {};

TEST_P(RefusedOutput, StaysAsItWas) {
  ASSERT_TRUE(MakeCopy());
  ASSERT_TRUE(GetParam().place(sourcePath_, Output()));
  const std::set<std::string> before = FilesIn(folder_.path());
  EXPECT_FALSE(Save(Output(), NewBytes));
  EXPECT_EQ(saved_.failure.fault, GetParam().fault);
  EXPECT_EQ(saved_.failure.systemError, 0);
  EXPECT_EQ(FilesIn(folder_.path()), before);
  EXPECT_EQ(ReadFileBytes(sourcePath_), SourceBytes);
  if (fs::is_directory(Output())) {
    EXPECT_TRUE(UsersFileIntact(Output() + "/kept"));
  } else {
    EXPECT_NE(ReadFileBytes(Output()), NewBytes);
  }
#ifdef _WIN32
  SetFileAttributesA(Output().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

INSTANTIATE_TEST_SUITE_P(Entries, RefusedOutput, NamedValuesIn(RefusedCases), CaseName());

#ifdef _WIN32
// An earlier output that another program holds open without sharing its
// deletion cannot be replaced: the system refuses the save, by its number,
// and the output stays as it was.
TEST_F(FileServices, SaveOverAnOutputHeldWithoutDeleteSharingIsRefusedBySystem) {
  ASSERT_TRUE(MakeCopy());
  ASSERT_TRUE(WriteFileBytes(Output(), EarlierBytes));
  const HANDLE held = CreateFileA(Output().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Save(Output(), NewBytes));
  CloseHandle(held);
  EXPECT_EQ(saved_.failure.fault, SaveFault::SystemRefused);
  EXPECT_NE(saved_.failure.systemError, 0);
  EXPECT_EQ(FilesIn(folder_.path()), (std::set<std::string>{"temp.bin", "stage1.tgr"}));
  EXPECT_EQ(ReadFileBytes(Output()), EarlierBytes);
}

// A path given by its short (8.3) names is made full by its long ones,
// where it leads to an entry; both lead to one file.
TEST_F(FileServices, FullPathOfAShortNameIsTheLongOne) {
  const std::string longName = sources_ / "longmapname.dat";
  ASSERT_TRUE(WriteFileBytes(longName, SourceBytes));
  wchar_t shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(fs::u8path(longName).c_str(), shortName, MAX_PATH), 0u);
  const std::string shortText = fs::path(shortName).u8string();
  ASSERT_NE(fs::path(shortText).filename().u8string(), "longmapname.dat") << "no short name";
  char fullPath[PathBufferSize];
  ASSERT_TRUE(GetFullPath(shortText.c_str(), fullPath, sizeof fullPath, PathUnitCapacity));
  EXPECT_EQ(fs::path(fs::u8path(fullPath)).filename().u8string(), "longmapname.dat");
  FileIdentity one{};
  FileIdentity other{};
  ASSERT_TRUE(IdentifyFile(shortText.c_str(), one));
  ASSERT_TRUE(IdentifyFile(longName.c_str(), other));
  EXPECT_TRUE(IsSameFile(one, other));
  // A path that leads nowhere is made full as it is.
  const std::string missing = sources_ / "MISSIN~1.DAT";
  ASSERT_TRUE(GetFullPath(missing.c_str(), fullPath, sizeof fullPath, PathUnitCapacity));
  EXPECT_EQ(fs::path(fs::u8path(fullPath)).filename().u8string(), "MISSIN~1.DAT");
}
#else
// A FIFO at the output's name, even one that no process reads, is only a
// name: it is replaced, never opened, so nothing waits on it.
TEST_F(FileServices, SaveReplacesAFifoUnopened) {
  ASSERT_TRUE(MakeCopy());
  ASSERT_EQ(mkfifo(Output().c_str(), 0600), 0);
  alarm(10);
  EXPECT_TRUE(Save(Output(), NewBytes)) << static_cast<int>(saved_.failure.fault);
  alarm(0);
  struct stat status;
  ASSERT_EQ(lstat(Output().c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(ReadFileBytes(Output()), NewBytes);
}

// A link at the output's name to a file elsewhere is only a name: it is
// replaced, and the file it led to keeps every byte.
TEST_F(FileServices, SaveReplacesALinkAndLeavesItsTarget) {
  ASSERT_TRUE(MakeCopy());
  const std::string target = sources_ / "thesis.txt";
  ASSERT_TRUE(WriteFileBytes(target, EarlierBytes));
  ASSERT_EQ(symlink(target.c_str(), Output().c_str()), 0);
  ASSERT_TRUE(Save(Output(), NewBytes)) << static_cast<int>(saved_.failure.fault);
  EXPECT_FALSE(fs::is_symlink(Output()));
  EXPECT_EQ(ReadFileBytes(Output()), NewBytes);
  EXPECT_EQ(ReadFileBytes(target), EarlierBytes);
}
#endif

}  // namespace

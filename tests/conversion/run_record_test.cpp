// The run's record of the files that saved outputs: every name noted is
// found again, by the name as the file system compares it, however many
// the run holds, and no other name is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "conversion/run_record.h"

namespace {

TEST(RunRecord, FindsEveryNameNotedAndNoOther) {
  RunRecord run;
  StartRun(run, "/out", false);
  // Enough to grow the table many times over, and texts that fill several blocks.
  constexpr int Files = 20000;
  const std::string longer(40, 'x');
  for (int file = 0; file < Files; ++file) {
    const std::string name = "stage" + std::to_string(file);
    NoteSavedFile(run, ("maps " + std::to_string(file) + "/" + longer + name + ".dat").c_str(),
                  name.c_str());
  }
  for (int file = 0; file < Files; ++file) {
    const std::string name = "stage" + std::to_string(file);
    const char* sourcePath = nullptr;
    const char* savedName = nullptr;
    ASSERT_TRUE(FindSavedFile(run, name.c_str(), sourcePath, savedName)) << name;
    EXPECT_EQ(std::string(sourcePath),
              "maps " + std::to_string(file) + "/" + longer + name + ".dat");
    EXPECT_EQ(std::string(savedName), name);
  }
  const char* sourcePath = nullptr;
  const char* savedName = nullptr;
  EXPECT_FALSE(FindSavedFile(run, "stage", sourcePath, savedName));
  EXPECT_FALSE(FindSavedFile(run, ("stage" + std::to_string(Files)).c_str(), sourcePath, savedName));
  EXPECT_FALSE(FindSavedFile(run, "", sourcePath, savedName));
}

// The first file to take a name keeps it: a later note of the same name
// changes nothing.
TEST(RunRecord, TheFirstFileOfANameIsTheOneFound) {
  RunRecord run;
  StartRun(run, "/out", false);
  NoteSavedFile(run, "a/stage1.dat", "stage1");
  NoteSavedFile(run, "b/stage1.dat", "stage1");
  const char* sourcePath = nullptr;
  const char* savedName = nullptr;
  ASSERT_TRUE(FindSavedFile(run, "stage1", sourcePath, savedName));
  EXPECT_STREQ(sourcePath, "a/stage1.dat");
}

// Names in another case are one name where the file system takes them so,
// letters beyond ASCII included.
TEST(RunRecord, CaseCountsAsTheSystemCountsIt) {
  RunRecord run;
  StartRun(run, "/out", false);
  NoteSavedFile(run, "K\xC3\xA4rte.dat", "K\xC3\xA4rte");
  const char* sourcePath = nullptr;
  const char* savedName = nullptr;
#ifdef _WIN32
  EXPECT_TRUE(FindSavedFile(run, "K\xC3\x84RTE", sourcePath, savedName));
#else
  EXPECT_FALSE(FindSavedFile(run, "K\xC3\x84RTE", sourcePath, savedName));
#endif
  EXPECT_TRUE(FindSavedFile(run, "K\xC3\xA4rte", sourcePath, savedName));
}

// A file's identity for the tests: the number told apart in its first bytes.
FileIdentity Identity(uint64_t number) {
  FileIdentity identity{};
  identity.volume = 0x7A;
  std::memcpy(identity.number, &number, sizeof number);
  return identity;
}

// Identities are kept only where a name of another spelling may lead to a
// file (short names on Windows); there each is found again as the source's
// or an output's it was noted as, and no other is.
TEST(RunRecord, FindsIdentitiesOnlyWhereNamesOfOtherSpellingsLeadToFiles) {
  RunRecord run;
  StartRun(run, "/out", false);
  constexpr int Files = 5000;
  for (int file = 0; file < Files; ++file) {
    const std::string name = "stage" + std::to_string(file);
    const FileIdentities identities{Identity(3 * file), {Identity(3 * file + 1), Identity(3 * file + 2)},
                                    file % 2 == 0 ? 2 : 1};
    NoteSavedFile(run, (name + ".dat").c_str(), name.c_str(), &identities);
  }
  EXPECT_EQ(HoldsIdentities(run), FilesHaveShortNames);
  const char* sourcePath = nullptr;
  const char* savedName = nullptr;
  for (int file = 0; file < Files; ++file) {
    SCOPED_TRACE(file);
    const std::string name = "stage" + std::to_string(file);
    ASSERT_EQ(FindSavedIdentity(run, Identity(3 * file), false, sourcePath, savedName),
              FilesHaveShortNames);
    if (FilesHaveShortNames) {
      EXPECT_EQ(std::string(sourcePath), name + ".dat");
      EXPECT_EQ(std::string(savedName), name);
    }
    EXPECT_EQ(FindSavedIdentity(run, Identity(3 * file + 1), true, sourcePath, savedName),
              FilesHaveShortNames);
    EXPECT_EQ(FindSavedIdentity(run, Identity(3 * file + 2), true, sourcePath, savedName),
              FilesHaveShortNames && file % 2 == 0);
    // A source is no output, and an output no source.
    EXPECT_FALSE(FindSavedIdentity(run, Identity(3 * file), true, sourcePath, savedName));
    EXPECT_FALSE(FindSavedIdentity(run, Identity(3 * file + 1), false, sourcePath, savedName));
  }
  EXPECT_FALSE(FindSavedIdentity(run, Identity(3 * Files), false, sourcePath, savedName));
  FileIdentity otherVolume = Identity(0);
  otherVolume.volume = 0x7B;
  EXPECT_FALSE(FindSavedIdentity(run, otherVolume, false, sourcePath, savedName));
}

}  // namespace

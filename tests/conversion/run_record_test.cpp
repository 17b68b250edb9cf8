// The run's record of the files that saved outputs: every name noted is
// found again, by the name as the file system compares it, however many
// the run holds, and no other name is.
#include <gtest/gtest.h>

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

}  // namespace

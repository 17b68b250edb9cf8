// The sample maps of examples/ are the ones the byte helpers make, and they
// convert to the bytes their formats give.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "conversion/conversion_driver.h"
#include "tests/support/files.h"
#include "tests/support/sample_map.h"
#include "tests/support/temporary_directory.h"

namespace {

// Both tests walk one table whose rows tie a stored map to the functions building its source bytes
// and its two expected outputs. The first compares the stored file with the built source; the
// second converts the stored file itself and compares what it saves.
struct Sample {
  const char* path;
  const char* baseName;
  Bytes (*source)();
  Bytes (*tgr)();
  Bytes (*enl)();
};

const Sample Samples[] = {
    {TREVOK_EXAMPLES "/stage1.dat", "stage1", SampleMapSource, SampleMapTgr, SampleMapEnl},
    {TREVOK_EXAMPLES "/My Maps/stage 2.dat", "stage 2", SecondSampleMapSource,
     SecondSampleMapTgr, SecondSampleMapEnl},
};

TEST(SampleMap, IsWhatTheBuilderMakes) {
  for (const Sample& sample : Samples) {
    EXPECT_EQ(ReadFileBytes(sample.path), sample.source())
        << sample.path << " is not what write_sample_map writes; write it anew with it";
  }
}

TEST(SampleMap, ConvertsToTheCheckedBytes) {
  for (const Sample& sample : Samples) {
    SCOPED_TRACE(sample.path);
    // Made anew for each sample, before the conversion that saves into it, so the names listed
    // below are this sample's alone.
    const TemporaryProgramDirectory program;
    const std::string base = sample.baseName;
    ASSERT_TRUE(ConvertFile(sample.path, ProgramFolderRun()).converted) << ConversionError;
    // Comparing the whole set also fails on a leftover working file.
    EXPECT_EQ(FilesIn(program.path()), (std::set<std::string>{base + ".tgr", base + ".enl"}));
    EXPECT_EQ(ReadFileBytes(program.path() / (base + ".tgr")), sample.tgr());
    EXPECT_EQ(ReadFileBytes(program.path() / (base + ".enl")), sample.enl());
  }
}

}  // namespace

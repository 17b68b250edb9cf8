// ConvertFile and CheckFile allocate nothing: every operator new of the
// process is counted while a conversion or a check runs, whether it succeeds
// or fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "conversion/conversion_driver.h"
#include "source_maker/sectioned_source.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

bool Counting = false;
int Allocations = 0;

void* Allocate(std::size_t size) {
  if (Counting) ++Allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (Counting) ++Allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

struct AllocationCase {
  const char* name;
  SectionedSource source;
  bool converts;
};

class AllocationTest : public ::testing::TestWithParam<Named<AllocationCase>> {
 protected:
  TemporaryProgramDirectory program_;
};

TEST_P(AllocationTest, ConversionAllocatesNothing) {
  const AllocationCase& conversion = GetParam();
  const std::string sourcePath = program_ / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(sourcePath, conversion.source.bytes));

  Allocations = 0;
  Counting = true;
  const bool converted = ConvertFile(sourcePath.c_str(), ProgramFolderRun()).converted;
  Counting = false;

  EXPECT_EQ(converted, conversion.converts) << ConversionError;
  EXPECT_EQ(Allocations, 0);
}

TEST_P(AllocationTest, CheckAllocatesNothing) {
  const AllocationCase& check = GetParam();
  const std::string sourcePath = program_ / "stage1.dat";
  ASSERT_TRUE(WriteFileBytes(sourcePath, check.source.bytes));
  Allocations = 0;
  Counting = true;
  const bool passed = CheckFile(sourcePath.c_str()).converted;
  Counting = false;
  EXPECT_EQ(passed, check.converts) << ConversionError;
  EXPECT_EQ(Allocations, 0);
}

// A unit list cut in its last name fails after everything else was read.
SectionedSource FullCapacitySourceCutInTheLastName() {
  SectionedSource source = FullCapacitySource();
  source.bytes.pop_back();
  return source;
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, AllocationTest,
    ::testing::Values(AllocationCase{"FullCapacity", FullCapacitySource(), true},
                      AllocationCase{"UnitStageFails", FullCapacitySourceCutInTheLastName(), false}),
    CaseName());

// With outputs of the run noted, a conversion looks them up and allocates
// nothing: neither one refused for an earlier file's name nor one let through.
TEST(RunOutputsAllocation, ConversionsAfterANotedFileAllocateNothing) {
  TemporaryProgramDirectory program;
  const SectionedSource source = FullCapacitySource();
  RunRecord run = ProgramFolderRun();
  for (const char* name : {"noted.dat", "stage1.dat"}) {
    ASSERT_TRUE(WriteFileBytes(program / name, source.bytes));
  }
  const std::string noted = program / "noted.dat";
  const ConversionOutcome outcome = ConvertFile(noted.c_str(), run);
  ASSERT_TRUE(outcome.converted) << ConversionError;
  NoteConversion(run, noted.c_str(), outcome);
  for (const char* name : {"noted.dat", "stage1.dat"}) {
    SCOPED_TRACE(name);
    const std::string sourcePath = program / name;
    Allocations = 0;
    Counting = true;
    const bool converted = ConvertFile(sourcePath.c_str(), run).converted;
    Counting = false;
    EXPECT_EQ(converted, std::string(name) == "stage1.dat") << ConversionError;
    EXPECT_EQ(Allocations, 0);
  }
}

// The counting itself must see an allocation, or the test above proves nothing.
// Kept in a volatile place, so the compiler cannot drop the allocation.
std::string* volatile Kept = nullptr;

TEST(AllocationCounting, SeesAnAllocation) {
  Allocations = 0;
  Counting = true;
  Kept = new std::string(100, 'x');
  Counting = false;
  delete Kept;
  EXPECT_GE(Allocations, 1);
}

}  // namespace

/*
 * Runs DecodePastedPath over each form from DropForms, then over three spellings of one path
 * against a buffer one byte too small.
 */
#include "platform/posix/terminal/pasted_path.h"

#include <gtest/gtest.h>

#include <string>

#include "drop_forms.h"

namespace {

class PastedPath : public testing::TestWithParam<DropForm> {};

TEST_P(PastedPath, GivesThePlainPathOrIsNotTaken) {
  const DropForm& form = GetParam();
  char path[512];
  // Starts nonzero so that the refusal check below proves the decoder itself set the length to 0.
  std::size_t pathLength = 99;
  const bool taken =
      DecodePastedPath(form.text.data(), form.text.size(), path, sizeof path, pathLength);
  // A null path in the form marks text that must be refused.
  ASSERT_EQ(taken, form.path != nullptr);
  if (taken) {
    EXPECT_EQ(std::string(path, pathLength), form.path);
  } else {
    EXPECT_EQ(pathLength, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, PastedPath, testing::ValuesIn(DropForms()));

TEST(PastedPathCapacity, APathThatDoesNotFitIsNotTaken) {
  const std::string paste = "'/home/u/stage.dat'";  // 17 bytes of path
  char path[17];
  std::size_t pathLength = 0;
  // Exactly 17 bytes suffice, so no terminator is written and the result is read by its length.
  EXPECT_TRUE(DecodePastedPath(paste.data(), paste.size(), path, 17, pathLength));
  EXPECT_EQ(std::string(path, pathLength), "/home/u/stage.dat");
  EXPECT_FALSE(DecodePastedPath(paste.data(), paste.size(), path, 16, pathLength));
  const std::string bare = "/home/u/stage.dat";
  EXPECT_FALSE(DecodePastedPath(bare.data(), bare.size(), path, 16, pathLength));
  const std::string uri = "file:///home/u/stage.dat";
  EXPECT_FALSE(DecodePastedPath(uri.data(), uri.size(), path, 16, pathLength));
}

}  // namespace

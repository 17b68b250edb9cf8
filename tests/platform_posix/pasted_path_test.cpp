#include "platform/posix/pasted_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PasteCase {
  const char* paste;
  bool taken;
  const char* path;  // the plain path when taken
};

std::ostream& operator<<(std::ostream& out, const PasteCase& c) {
  return out << '[' << c.paste << ']';
}

class PastedPath : public testing::TestWithParam<PasteCase> {};

TEST_P(PastedPath, GivesThePlainPathOrIsNotTaken) {
  const PasteCase& c = GetParam();
  const std::string paste = c.paste;
  char path[512];
  std::size_t pathLength = 99;
  const bool taken = DecodePastedPath(paste.data(), paste.size(), path, sizeof path, pathLength);
  ASSERT_EQ(taken, c.taken);
  if (taken) {
    EXPECT_EQ(std::string(path, pathLength), c.path);
  } else {
    EXPECT_EQ(pathLength, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DroppedFiles, PastedPath,
    testing::Values(
        // Single quotes, as most Linux terminals drop a file.
        PasteCase{"'/home/u/My Maps/stage 2.dat' ", true, "/home/u/My Maps/stage 2.dat"},
        PasteCase{"'/home/u/Tom'\\''s map.dat' ", true, "/home/u/Tom's map.dat"},
        PasteCase{"'/home/u/100% done.dat' ", true, "/home/u/100% done.dat"},
        PasteCase{"'/home/u/a \"b\".dat'", true, "/home/u/a \"b\".dat"},
        PasteCase{"'/home/u/back\\slash.dat'", true, "/home/u/back\\slash.dat"},
        // Backslash escapes, as terminals on macOS drop a file.
        PasteCase{"/home/u/My\\ Maps/stage\\ 2.dat", true, "/home/u/My Maps/stage 2.dat"},
        PasteCase{"/home/u/a\\(1\\)\\&\\'b\\'.dat ", true, "/home/u/a(1)&'b'.dat"},
        PasteCase{"/home/u/100\\%.dat ", true, "/home/u/100%.dat"},
        // Double quotes: shell rules, nothing expanded.
        PasteCase{"\"/home/u/My Maps/stage 2.dat\" ", true, "/home/u/My Maps/stage 2.dat"},
        PasteCase{"\"/home/u/a\\\"b\\\\c\\d$x.dat\"", true, "/home/u/a\"b\\c\\d$x.dat"},
        PasteCase{"'/home/u/a b'\"/c d\"/e\\ f", true, "/home/u/a b/c d/e f"},
        // file:// URIs.
        PasteCase{"file:///home/u/My%20Maps/stage%202.dat", true, "/home/u/My Maps/stage 2.dat"},
        PasteCase{"file://localhost/home/u/stage.dat\r\n", true, "/home/u/stage.dat"},
        PasteCase{"file:///home/u/100%25%2Fx%2fy.dat", true, "/home/u/100%/x/y.dat"},
        PasteCase{"file:///home/u/it's.dat", true, "/home/u/it's.dat"},
        // Bare, with the trailing space some terminals add.
        PasteCase{"/home/u/stage.dat ", true, "/home/u/stage.dat"},
        PasteCase{"/home/u/My Maps/stage 2.dat  \t\n", true, "/home/u/My Maps/stage 2.dat"},
        PasteCase{"maps/100%.dat", true, "maps/100%.dat"},
        PasteCase{"/home/u/caf\xc3\xa9.dat ", true, "/home/u/caf\xc3\xa9.dat"}));

INSTANTIATE_TEST_SUITE_P(
    OtherPastes, PastedPath,
    testing::Values(
        PasteCase{"'/home/u/a.dat' '/home/u/b.dat' ", false, ""},
        PasteCase{"/home/u/a\\ b.dat /home/u/c.dat", false, ""},
        PasteCase{"\"/home/u/a.dat\" x", false, ""},
        PasteCase{"/home/u/a.dat\n/home/u/b.dat\n", false, ""},
        PasteCase{"line one\r\nline two", false, ""},
        PasteCase{"name\twith tab", false, ""},
        PasteCase{"'/home/u/unbalanced.dat ", false, ""},
        PasteCase{"\"/home/u/unbalanced.dat", false, ""},
        PasteCase{"/home/u/Tom's map.dat ", false, ""},
        PasteCase{"/home/u/ends\\", false, ""},
        PasteCase{"'' ", false, ""},
        PasteCase{"", false, ""},
        PasteCase{" \t\r\n", false, ""},
        PasteCase{"file://otherhost/home/u/a.dat", false, ""},
        PasteCase{"file://localhostx/a.dat", false, ""},
        PasteCase{"file://", false, ""},
        PasteCase{"file:///home/u/a%2", false, ""},
        PasteCase{"file:///home/u/a%zz.dat", false, ""},
        PasteCase{"file:///home/u/a%0Ab.dat", false, ""},
        PasteCase{"file:///home/u/a%00b.dat", false, ""},
        PasteCase{"file:///home/u/a.dat file:///home/u/b.dat", false, ""},
        PasteCase{"file:///home/u/a.dat?x=1", false, ""},
        PasteCase{"'/home/u/a\x1b[Ab.dat'", false, ""},
        PasteCase{"/home/u/a\x7f.dat", false, ""}));

TEST(PastedPathCapacity, APathThatDoesNotFitIsNotTaken) {
  const std::string paste = "'/home/u/stage.dat'";  // 17 bytes of path
  char path[17];
  std::size_t pathLength = 0;
  EXPECT_TRUE(DecodePastedPath(paste.data(), paste.size(), path, 17, pathLength));
  EXPECT_EQ(std::string(path, pathLength), "/home/u/stage.dat");
  EXPECT_FALSE(DecodePastedPath(paste.data(), paste.size(), path, 16, pathLength));
  const std::string bare = "/home/u/stage.dat";
  EXPECT_FALSE(DecodePastedPath(bare.data(), bare.size(), path, 16, pathLength));
  const std::string uri = "file:///home/u/stage.dat";
  EXPECT_FALSE(DecodePastedPath(uri.data(), uri.size(), path, 16, pathLength));
}

}  // namespace

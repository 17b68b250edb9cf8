// The clusters, cells and echo of a text, against Unicode's own test file
// and the cells terminals give.
#include "console/text_cells.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace {

// Tests how text is split into clusters, how many terminal cells it takes and how it is echoed.
// The cluster test feeds code points from Unicode's file straight to TakeClusterCharacter,
// carrying one state through each line. The cells and echo tests run over tables instead, whose
// characters are mostly written by number and encoded to UTF-8 here, and compare one call's result
// with the row's expected value.
std::string Utf8(uint32_t codePoint) {
  std::string bytes;
  // The first byte carries the length and the top bits, each later byte six more bits: 0xE9 gives
  // 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. The code point itself is not validated.
  if (codePoint < 0x80) {
    bytes += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    bytes += static_cast<char>(0xC0 | codePoint >> 6);
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    bytes += static_cast<char>(0xE0 | codePoint >> 12);
    bytes += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | codePoint >> 18);
    bytes += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    bytes += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return bytes;
}

// Each line of GraphemeBreakTest.txt: "÷ 0020 × 0308 ÷", a break (÷) or none
// (×) before each code point. A path holds no line break, so the two lines
// that join CR and LF, the one rule for them, are left out.
TEST(GraphemeClusters, FollowUnicodesOwnTests) {
  std::ifstream file(TREVOK_GRAPHEME_BREAK_TEST);
  ASSERT_TRUE(file) << TREVOK_GRAPHEME_BREAK_TEST << " is missing: install unicode-data";
  std::string line;
  int checked = 0;
  while (std::getline(file, line)) {
    // Without a '#', find gives npos and substr keeps the whole line; a line that is all comment
    // becomes empty and is skipped below.
    line = line.substr(0, line.find('#'));
    if (line.empty() || line.find("000D \xC3\x97 000A") != std::string::npos) continue;
    std::istringstream words(line);
    std::string word;
    // Each line is a text of its own, so no state may carry over from the line before.
    ClusterState state{};
    bool breakBefore = true;
    std::string breaks;
    std::string expected;
    // A mark only sets breakBefore for the code point after it, so the closing mark adds nothing:
    // "÷ 0020 × 0308 ÷" expects "|.".
    while (words >> word) {
      if (word == "\xC3\xB7" || word == "\xC3\x97") {
        breakBefore = word == "\xC3\xB7";
        continue;
      }
      const auto codePoint = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16));
      expected += breakBefore ? '|' : '.';
      breaks += TakeClusterCharacter(state, codePoint).startsCluster ? '|' : '.';
    }
    EXPECT_EQ(breaks, expected) << line;
    ++checked;
  }
  // A file that opens but yields few usable lines would otherwise pass with almost nothing
  // compared.
  EXPECT_GE(checked, 600);
}

struct CellsCase {
  const char* name;
  std::string text;
  int cells;
};

class TextCellsOf : public testing::TestWithParam<Named<CellsCase>> {};

TEST_P(TextCellsOf, AreThoseATerminalGives) {
  EXPECT_EQ(TextCells(GetParam().text.c_str()), GetParam().cells);
}

// JoinedEmoji is 2 + 0 + 2, the joiner taking no cell, and Flag is 1 + 1. Two zero-width spaces
// after a letter are two clusters, so 1 + 1 + 1, while two leading marks form a single cluster and
// share one cell.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextCellsOf,
    testing::Values(CellsCase{"Ascii", ">", 1}, CellsCase{"Composed", Utf8(0xE9), 1},
                    CellsCase{"Decomposed", "e" + Utf8(0x301), 1},
                    CellsCase{"Cyrillic", Utf8(0x41A), 1}, CellsCase{"Wide", Utf8(0x5730), 2},
                    CellsCase{"Fullwidth", Utf8(0xFF21), 2},
                    CellsCase{"UnassignedIdeograph", Utf8(0x3FFFD), 2},
                    CellsCase{"Emoji", Utf8(0x1F3AE), 2},
                    // Each character measured alone, as xterm measures it.
                    CellsCase{"EmojiAndModifier", Utf8(0x1F44D) + Utf8(0x1F3FD), 4},
                    CellsCase{"JoinedEmoji", Utf8(0x1F469) + Utf8(0x200D) + Utf8(0x1F4BB), 4},
                    CellsCase{"Flag", Utf8(0x1F1EB) + Utf8(0x1F1F7), 2},
                    CellsCase{"HangulOfJamo", Utf8(0x1100) + Utf8(0x1161) + Utf8(0x11A8), 2},
                    CellsCase{"HangulSyllable", Utf8(0xAC00), 2},
                    CellsCase{"SoftHyphenShows", Utf8(0xAD), 1},
                    CellsCase{"MarkAfterALetter", "a" + Utf8(0x301) + Utf8(0x302), 1},
                    // A cluster of no cells stands as U+FFFD in a cell of its own.
                    CellsCase{"ZeroWidthSpace", Utf8(0x200B), 1},
                    CellsCase{"ZeroWidthSpacesAfterALetter", "a" + Utf8(0x200B) + Utf8(0x200B), 3},
                    CellsCase{"MarkFirst", Utf8(0x301) + Utf8(0x302), 1},
                    CellsCase{"ReplacedBidirectionalControl", Utf8(0x202E), 1},
                    CellsCase{"StrayByte", "\xE9", 1}),
    CaseName());

struct EchoCase {
  const char* name;
  std::string text;
  std::string echo;
};

class EchoOf : public testing::TestWithParam<Named<EchoCase>> {};

TEST_P(EchoOf, ShowsEachCharacterAsItselfOrReplaced) {
  EXPECT_EQ(EchoText(GetParam().text), GetParam().echo);
}

const std::string R = Utf8(0xFFFD);

// In ClustersOfNoCells only the first character of such a cluster is replaced: U+1161 becomes R
// and U+11A8, in the same cluster, stays. A character cut short gives one R for each byte left.
// RawC1Byte splits its literal because "\x9Bb" would read the b as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, EchoOf,
    testing::Values(EchoCase{"Ascii", "C:\\maps\\stage 1.dat", "C:\\maps\\stage 1.dat"},
                    EchoCase{"Letters", "K" + Utf8(0xE4) + Utf8(0x5730) + Utf8(0x1F3AE),
                             "K" + Utf8(0xE4) + Utf8(0x5730) + Utf8(0x1F3AE)},
                    EchoCase{"Controls", "a\tb\x1b[31mc\x7f", "a" + R + "b" + R + "[31mc" + R},
                    EchoCase{"C1Controls", "a" + Utf8(0x9B) + "b" + Utf8(0x85), "a" + R + "b" + R},
                    EchoCase{"RawC1Byte", "a\x9B" "b", "a" + R + "b"},
                    EchoCase{"Bidirectional", Utf8(0x202A) + Utf8(0x202E) + Utf8(0x2066) + Utf8(0x2069),
                             R + R + R + R},
                    EchoCase{"CutAtTheEnd", "ab\xE5\x9C", "ab" + R + R},
                    // What would be drawn into another cluster's cell; marks
                    // joined to a letter are the letter's.
                    EchoCase{"ClustersOfNoCells",
                             Utf8(0x301) + "a" + Utf8(0x301) + Utf8(0x200B) + Utf8(0x1161) + Utf8(0x11A8),
                             R + "a" + Utf8(0x301) + R + R + Utf8(0x11A8)},
                    EchoCase{"Empty", "", ""}),
    CaseName());

// The bidirectional controls, and not their neighbours.
TEST(ShownAsReplacement, TakesTheBidirectionalControlsAlone) {
  // These lie just outside the two ranges, 202A to 202E and 2066 to 2069, whose ends are tried
  // below.
  for (const uint32_t codePoint : {0x2029u, 0x202Fu, 0x2065u, 0x206Au}) {
    EXPECT_FALSE(ShownAsReplacement(codePoint)) << std::hex << codePoint;
  }
  for (const uint32_t codePoint : {0x202Au, 0x202Eu, 0x2066u, 0x2069u}) {
    EXPECT_TRUE(ShownAsReplacement(codePoint)) << std::hex << codePoint;
  }
}

}  // namespace

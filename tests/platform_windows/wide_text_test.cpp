/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions against tables of cases.
 * Well-formed text and lone surrogate halves must give the listed result each way, while malformed
 * bytes must make the widening return false. A last test pins the smallest buffer that each
 * direction accepts, terminator included.
 */
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/case_name.h"

namespace {

struct TextCase {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

class WideText : public testing::TestWithParam<Named<TextCase>> {};

// Both ways, so that a name read from Windows comes back to it unchanged.
TEST_P(WideText, TurnsIntoTheSameUnitsBothWays) {
  const TextCase& c = GetParam();
  wchar_t wide[32];
  // No case has this length, so the empty case cannot pass on a length that was left unset.
  std::size_t length = 99;
  ASSERT_TRUE(WidenText(c.utf8.c_str(), wide, 32, length));
  EXPECT_EQ(std::wstring(wide, length), c.wide);
  // The terminator is written but not counted in length.
  EXPECT_EQ(wide[length], L'\0');
  char text[64];
  ASSERT_TRUE(NarrowText(c.wide.data(), c.wide.size(), text, sizeof text));
  EXPECT_EQ(std::string(text), c.utf8);
}

// A lone half is held as a three-byte sequence: ED A0 BD gives D000 + 800 + 3D = D83D. The literal
// before "b" is split because the hex escape would otherwise take the b as a digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideText,
    testing::Values(TextCase{"Empty", "", L""},
                    TextCase{"Ascii", "C:\\maps\\a.dat", L"C:\\maps\\a.dat"},
                    TextCase{"Latin", "K\xC3\xA4rte", L"K\u00E4rte"},
                    TextCase{"Cyrillic", "\xD0\x94", L"\u0414"},
                    TextCase{"Wide", "\xE5\x9C\xB0", L"\u5730"},
                    // An emoji: one code point, two units.
                    TextCase{"Pair", "\xF0\x9F\x97\xBA", std::wstring{wchar_t(0xD83D), wchar_t(0xDDFA)}},
                    TextCase{"LoneLead", "a\xED\xA0\xBD" "b", std::wstring{L'a', wchar_t(0xD83D), L'b'}},
                    TextCase{"LoneTrail", "\xED\xB7\xBA", std::wstring{wchar_t(0xDDFA)}},
                    TextCase{"TrailBeforeLead", "\xED\xB7\xBA\xED\xA0\xBD",
                             std::wstring{wchar_t(0xDDFA), wchar_t(0xD83D)}}),
    CaseName());

struct MalformedCase {
  const char* name;
  std::string utf8;
};

class MalformedText : public testing::TestWithParam<Named<MalformedCase>> {};

TEST_P(MalformedText, IsRefused) {
  wchar_t wide[32];
  std::size_t length = 0;
  EXPECT_FALSE(WidenText(GetParam().utf8.c_str(), wide, 32, length));
}

// C0 AF spells "/" (2F) in two bytes where one is enough, and F4 90 80 80 would be 110000, one
// past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedText,
    testing::Values(MalformedCase{"StrayContinuation", "a\x80"},
                    MalformedCase{"Latin1Byte", "K\xE4rte"},
                    MalformedCase{"CutSequence", "\xE5\x9C"},
                    MalformedCase{"Overlong", "\xC0\xAF"},
                    MalformedCase{"OverlongThree", "\xE0\x80\xAF"},
                    MalformedCase{"PastUnicode", "\xF4\x90\x80\x80"}),
    CaseName());

TEST(WideTextLimits, RefusesWhatDoesNotFitWithItsTerminator) {
  wchar_t wide[3];
  std::size_t length = 0;
  // Two units and the terminator fill the three places; "abc" would need four.
  EXPECT_TRUE(WidenText("ab", wide, 3, length));
  EXPECT_FALSE(WidenText("abc", wide, 3, length));
  // The pair does not split over the end.
  EXPECT_FALSE(WidenText("a\xF0\x9F\x97\xBA", wide, 3, length));
  char text[4];
  const wchar_t kanji[] = {0x5730};
  // U+5730 takes three bytes in UTF-8, so four with the terminator.
  EXPECT_TRUE(NarrowText(kanji, 1, text, 4));
  EXPECT_FALSE(NarrowText(kanji, 1, text, 3));
}

}  // namespace

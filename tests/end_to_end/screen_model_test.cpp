// The screen model against tmux: the same bytes give the same rows.
#include "screen_model.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"
#include "tmux_screen.h"

namespace {

struct ScreenCase {
  const char* name;
  std::string bytes;
};

class ScreenModel : public testing::TestWithParam<Named<ScreenCase>> {};

TEST_P(ScreenModel, ShowsWhatTmuxShows) {
  std::string shown;
  // The assertion stops the case when tmux itself failed, since shown then holds tmux's complaint
  // and comparing it with the model's rows would mean nothing.
  ASSERT_TRUE(ShownByTmux(GetParam().bytes, shown)) << shown;
  EXPECT_EQ(RenderScreen(GetParam().bytes).text, shown);
}

// One column short of TerminalColumns: one more letter fills the row and leaves the wrap pending,
// while a two-cell character goes whole to the next row. In EraseOverARow, "abc" ends on the
// second row, the cursor moves go up one row and to column 70, and the erase leaves 69 letters.
const std::string Row(79, 'a');

INSTANTIATE_TEST_SUITE_P(
    Streams, ScreenModel,
    testing::Values(
        ScreenCase{"Ascii", "one\r\n>ab\b \bc"},
        ScreenCase{"WideErased", ">x\xE5\x9C\xB0\b\b  \b\by"},
        ScreenCase{"Marks", ">e\xCC\x81t\xC3\xA9\r\n\xCC\x81z"},
        ScreenCase{"EmojiWithModifierErased", ">\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\b\b\b\b    \b\b\b\bz"},
        ScreenCase{"JoinedEmoji", ">\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBBz"},
        ScreenCase{"Flags", ">\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9z"},
        ScreenCase{"StrayBytes", ">a\xE9" "b\xFF"},
        ScreenCase{"WideThatDoesNotFit", Row + "\xE5\x9C\xB0" "b"},
        ScreenCase{"WideOverwrittenByHalf", ">\xE5\x9C\xB0\xE5\x9C\xB0\b\b\bx"},
        ScreenCase{"BackspaceFromAFullRow", Row + "a\bX"},
        ScreenCase{"BackspaceOverAWrap", Row + "ab\b\b\bY"},
        ScreenCase{"EraseOverARow", Row + "abc\x1b[1A\x1b[70G\x1b[J"},
        ScreenCase{"EraseInTheRow", ">abcdef\x1b[3G\x1b[K"}),
    CaseName());

}  // namespace

#include "console/path_line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/text_cells.h"
#include "platform/path_text.h"
#include "tests/support/case_name.h"
#include "tests/support/key_events.h"
#include "tests/support/model_terminal.h"

namespace {

// One step of a script: a key, input that is no key (a release, the mouse,
// a change of size), or a wait that reports nothing, during which the
// screen may take another width.
struct ScriptStep {
  bool waitFails;
  KeyEvent event;
  int resizeTo = 0;
  bool isKey = true;
};

ScriptStep KeyDown(char32_t c, Key key = Key::Other) {
  return ScriptStep{false, Pressed(c, key)};
}

ScriptStep Enter() { return KeyDown('\r', Key::Enter); }
ScriptStep Backspace() { return KeyDown('\b', Key::Backspace); }
ScriptStep FailedWait() { return ScriptStep{true, KeyEvent{}}; }
ScriptStep ResizeTo(int columns) { return ScriptStep{true, KeyEvent{}, columns}; }

// Input that the platform took itself, its event left looking like a
// printable key, so that an editor taking the event all the same would
// show it.
ScriptStep NoKey(int resizeTo = 0) { return ScriptStep{false, Pressed('m'), resizeTo, false}; }

std::vector<ScriptStep> Steps(const std::vector<KeyEvent>& keys) {
  std::vector<ScriptStep> steps;
  for (const KeyEvent& key : keys) steps.push_back(ScriptStep{false, key});
  return steps;
}

// The characters of text, as the platform gives them: a byte that is part
// of no character, one cut short too, as a stray byte.
std::vector<ScriptStep> Typed(const std::string& text) { return Steps(CharacterKeys(text)); }

std::vector<ScriptStep> Joined(std::initializer_list<std::vector<ScriptStep>> parts) {
  std::vector<ScriptStep> steps;
  for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

struct Screen;
void ResizeScreen(Screen* screen, int columns);

// The console's queue, played back step by step. Reading past the script
// delivers Enter so that a faulty editor ends instead of hanging the suite.
struct Script {
  Screen* screen = nullptr;
  std::vector<ScriptStep> steps;
  std::size_t next = 0;
  std::size_t eventsRead = 0;
  bool overrun = false;
  std::vector<int> timeouts;
};

bool WaitForScriptedEvent(void* context, int timeoutMilliseconds) {
  Script& script = *static_cast<Script*>(context);
  script.timeouts.push_back(timeoutMilliseconds);
  if (script.next < script.steps.size() && script.steps[script.next].waitFails) {
    ResizeScreen(script.screen, script.steps[script.next].resizeTo);
    ++script.next;
    return false;
  }
  return true;
}

bool ReadScriptedEvent(void* context, KeyEvent& event) {
  Script& script = *static_cast<Script*>(context);
  if (script.next >= script.steps.size()) {
    script.overrun = true;
    event = Enter().event;
    return true;
  }
  const ScriptStep& step = script.steps[script.next++];
  ResizeScreen(script.screen, step.resizeTo);
  event = step.event;
  ++script.eventsRead;
  return step.isKey;
}

// What the editor wrote, with each erase over a row's end shown as
// "<erase r,c-r,c>"; a terminal's cells (columns, no place told), or those
// of a console that tells its cursor and counts each code point as one cell,
// as Wine's console does.
struct Screen {
  std::string output;
  int columns = 0;
  bool tellsPlaces = false;
  CellPlace cursor{0, 1};
  bool resized = false;
};

void ResizeScreen(Screen* screen, int columns) {
  if (columns == 0) return;
  screen->columns = columns;
  screen->resized = true;
}

// The console that tells places moves to the next row once the last cell of
// one is written.
void WriteToScreen(void* context, const char* text, std::size_t length) {
  Screen& screen = *static_cast<Screen*>(context);
  screen.output.append(text, length);
  if (!screen.tellsPlaces) return;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '\b') {
      if (screen.cursor.column > 0) --screen.cursor.column;
    } else if ((byte & 0xC0) != 0x80 && ++screen.cursor.column == screen.columns) {
      screen.cursor = CellPlace{screen.cursor.row + 1, 0};
    }
  }
}

int ScreenColumns(void* context) { return static_cast<Screen*>(context)->columns; }

bool ScreenResized(void* context) {
  Screen& screen = *static_cast<Screen*>(context);
  const bool resized = screen.resized;
  screen.resized = false;
  return resized;
}

bool ScreenCursor(void* context, CellPlace& place) {
  const Screen& screen = *static_cast<Screen*>(context);
  if (screen.tellsPlaces) place = screen.cursor;
  return screen.tellsPlaces;
}

void EraseOnScreen(void* context, CellPlace from, CellPlace to) {
  Screen& screen = *static_cast<Screen*>(context);
  screen.output += "<erase " + std::to_string(from.row) + "," + std::to_string(from.column) + "-" +
                   std::to_string(to.row) + "," + std::to_string(to.column) + ">";
  screen.cursor = from;
}

struct EditorRun {
  std::string text;
  std::string output;
  Script script;
};

// The prompt's mark takes the first cell.
EditorRun RunEditor(const std::vector<ScriptStep>& steps, Screen screen = Screen{}) {
  EditorRun run;
  run.script.steps = steps;
  run.script.screen = &screen;
  const InputSource input{&run.script, WaitForScriptedEvent, ReadScriptedEvent};
  const TextOutput output{&screen, WriteToScreen, ScreenColumns, ScreenCursor, EraseOnScreen,
                          ScreenResized};
  EXPECT_TRUE(ReadPathLine(input, output, ">", run.text));
  run.output = screen.output;
  return run;
}

std::size_t EventCount(const std::vector<ScriptStep>& steps) {
  std::size_t count = 0;
  for (const ScriptStep& step : steps) count += step.waitFails ? 0 : 1;
  return count;
}

struct EditorCase {
  const char* name;
  std::vector<ScriptStep> steps;  // ends with the event that ends the line
  std::string text;
  std::string output;
};

class PathLineEditor : public testing::TestWithParam<Named<EditorCase>> {};

TEST_P(PathLineEditor, ReturnsTheLineAndEchoesExactly) {
  const EditorCase& c = GetParam();
  const EditorRun run = RunEditor(c.steps);
  EXPECT_FALSE(run.script.overrun) << "read past the event that ends the line";
  EXPECT_EQ(run.text, c.text);
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.script.eventsRead, EventCount(c.steps));
}

const std::string Line300 = [] {
  std::string line;
  // Every printable byte but the double quote, which is never taken.
  for (int i = 0; i < 300; ++i) line.push_back(static_cast<char>(0x23 + i % 92));
  return line;
}();

INSTANTIATE_TEST_SUITE_P(
    Events, PathLineEditor,
    testing::Values(
        EditorCase{"EraseInTheMiddle",
                   Joined({Typed("ab"), {Backspace()}, Typed("c"), {Enter()}}),
                   "ac", "ab\b \bc"},
        EditorCase{"EnterAtOnce", {Enter()}, "", ""},
        EditorCase{"BackspaceOnEmptyLine", {Backspace(), Enter()}, "", ""},
        EditorCase{"SecondBackspaceDoesNothing",
                   Joined({Typed("x"), {Backspace(), Backspace()}, Typed("y"), {Enter()}}),
                   "y", "x\b \by"},
        EditorCase{"NoKeyAddsNothing", {KeyDown('a'), NoKey(), Enter()}, "a", "a"},
        EditorCase{"NoKeyDoesNotEnd", {NoKey(), KeyDown('z'), Enter()}, "z", "z"},
        EditorCase{"QuotesDropped",
                   Joined({{KeyDown('"')}, Typed("C:\\a b\\c.dat"), {KeyDown('"')}, {Enter()}}),
                   "C:\\a b\\c.dat", "C:\\a b\\c.dat"},
        // A dropped name's quotes are its own.
        EditorCase{"DroppedNameKeepsItsQuotes",
                   Joined({{KeyDown('"')}, Steps(CharacterKeys("/a\"b", Key::DroppedName)), {Enter()}}),
                   "/a\"b", "/a\"b"},
        EditorCase{"QuoteJudgedByCharacterBeforeErase",
                   {KeyDown('k'), KeyDown('"', Key::Backspace), Enter()}, "k", "k"},
        EditorCase{"SpaceAndTildeTaken", {KeyDown(' '), KeyDown('~'), Enter()}, " ~", " ~"},
        EditorCase{"ControlsDropped",
                   {KeyDown('\t'), KeyDown('\x1b', Key::Escape), KeyDown('\0'), KeyDown('\x7f'),
                    KeyDown(0x85), KeyDown('p'), Enter()},
                   "p", "p"},
        EditorCase{"DeleteCharacterWithBackspaceKeyErases",
                   {KeyDown('d'), KeyDown('\x7f', Key::Backspace), Enter()}, "", "d\b \b"},
        EditorCase{"BackspaceKeyErasesWhateverItsCharacter",
                   {KeyDown('d'), KeyDown('q', Key::Backspace), Enter()}, "", "d\b \b"},
        EditorCase{"BackspaceCharacterWithOtherKeyIgnored",
                   {KeyDown('d'), KeyDown('\b'), Enter()}, "d", "d"},
        EditorCase{"CarriageReturnEndsWhateverItsKey",
                   {KeyDown('e'), KeyDown('\r')}, "e", "e"},
        EditorCase{"CarriageReturnWithBackspaceKeyEndsBeforeErasing",
                   {KeyDown('e'), KeyDown('\r', Key::Backspace)}, "e", "e"},
        EditorCase{"CarriageReturnWithModifierKeyEnds",
                   {KeyDown('e'), KeyDown('\r', Key::Shift)}, "e", "e"},
        EditorCase{"ModifiersIgnoredWhateverTheirCharacter",
                   {KeyDown('S', Key::Shift), KeyDown('C', Key::Control), KeyDown('A', Key::Alt),
                    KeyDown('\0', Key::Shift), KeyDown('t'), Enter()},
                   "t", "t"},
        EditorCase{"ModifierWithBackspaceCharacterDoesNotErase",
                   {KeyDown('t'), KeyDown('\b', Key::Control), Enter()}, "t", "t"},
        EditorCase{"InputThatIsNoKeyChangesNothing",
                   {KeyDown('n'), NoKey(), NoKey(), NoKey(), Enter()}, "n", "n"},
        EditorCase{"FailedWaitsAreRetried",
                   {FailedWait(), FailedWait(), KeyDown('w'), FailedWait(), Enter()}, "w", "w"},
        EditorCase{"Line300Characters", Joined({Typed(Line300), {Enter()}}), Line300, Line300}),
    CaseName());

const std::string R = "\xEF\xBF\xBD";  // U+FFFD, as the echo shows what it cannot show

std::vector<ScriptStep> Line(std::initializer_list<std::vector<ScriptStep>> parts) {
  std::vector<ScriptStep> steps = Joined(parts);
  steps.push_back(Enter());
  return steps;
}

const std::vector<ScriptStep> Erase = {Backspace()};

// Characters come a key each, as the platform gives them; the bytes of one
// cut short come as stray bytes.
INSTANTIATE_TEST_SUITE_P(
    Characters, PathLineEditor,
    testing::Values(
        EditorCase{"Latin", Line({Typed("K\xC3\xA4rte 1.dat")}), "K\xC3\xA4rte 1.dat",
                   "K\xC3\xA4rte 1.dat"},
        EditorCase{"Cyrillic", Line({Typed("\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B/2")}),
                   "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B/2",
                   "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B/2"},
        EditorCase{"Wide", Line({Typed("\xE5\x9C\xB0\xE5\x9B\xB3/3")}), "\xE5\x9C\xB0\xE5\x9B\xB3/3",
                   "\xE5\x9C\xB0\xE5\x9B\xB3/3"},
        EditorCase{"Emoji", Line({Typed("\xF0\x9F\x8E\xAE.dat")}), "\xF0\x9F\x8E\xAE.dat",
                   "\xF0\x9F\x8E\xAE.dat"},
        EditorCase{"Decomposed", Line({Typed("e\xCC\x81tape")}), "e\xCC\x81tape", "e\xCC\x81tape"},
        EditorCase{"ReplacementCharacterIsItself", Line({Typed(R)}), R, R},
        EditorCase{"JustPastTheC1ControlsTaken", Line({Typed("\xC2\xA0")}), "\xC2\xA0", "\xC2\xA0"},
        EditorCase{"C1ControlsDropped", Line({Typed("a\xC2\x80" "b\xC2\x9B" "c\xC2\x9F")}), "abc", "abc"},
        EditorCase{"BidirectionalControlsKeptShownReplaced",
                   Line({Typed("a\xE2\x80\xAA" "b\xE2\x80\xAE" "c\xE2\x81\xA6" "d\xE2\x81\xA9" "e")}),
                   "a\xE2\x80\xAA" "b\xE2\x80\xAE" "c\xE2\x81\xA6" "d\xE2\x81\xA9" "e",
                   "a" + R + "b" + R + "c" + R + "d" + R + "e"},
        // U+206A, a format of no cells, stands for itself in a cluster of its
        // own: U+FFFD, as every cluster that would take no cells.
        EditorCase{"NeighboursOfTheBidirectionalControlsShownAsThemselves",
                   Line({Typed("\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA")}),
                   "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
                   "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5" + R},
        EditorCase{"StrayBytesKeptShownReplaced", Line({Typed("a\xE9" "b\xFF\x9B")}),
                   "a\xE9" "b\xFF\x9B", "a" + R + "b" + R + R},
        EditorCase{"OverlongFormIsStrayBytes", Line({Typed("\xC0\xAF")}), "\xC0\xAF", R + R},
        EditorCase{"CharacterCutByAnother", Line({Typed("\xE5\x9C" "a")}), "\xE5\x9C" "a", R + R + "a"},
        EditorCase{"CharacterCutByEnter", Line({Typed("x\xF0\x9F")}), "x\xF0\x9F", "x" + R + R},
        // What came after the cut never joins the stray byte into a character
        // the echo did not show: it is not taken.
        EditorCase{"CharacterCutByAQuote", Line({Typed("\xC3\"\xA9")}), "\xC3", R},
        EditorCase{"CharacterCutByAControl", Line({Typed("b\xC2\x05\x85")}), "b\xC2", "b" + R},
        EditorCase{"CharacterCutByAnErase", Line({Typed("\xC2x"), Erase, Typed("\x85y")}), "\xC2y",
                   R + "x\b \by"},
        EditorCase{"ThreeByteCharacterCutTwice", Line({Typed("\xE2\"\x82\"\xAC")}), "\xE2\x82", R + R},
        // A surrogate pair would join when the path is widened to UTF-16.
        EditorCase{"LoneSurrogatesCutByAQuote", Line({Typed("\xED\xA0\xBD\"\xED\xB8\x80")}),
                   NamesHoldLoneSurrogates ? "\xED\xA0\xBD" : "\xED\xA0\xBD\xED\xB8\x80",
                   NamesHoldLoneSurrogates ? R : R + R + R + R + R + R},
        EditorCase{"CharacterCutByBackspace", Line({Typed("ab\xC3"), Erase}), "ab", "ab" + R + "\b \b"},
        // A name from Windows may hold one; elsewhere its bytes are no character.
        EditorCase{"LoneSurrogate", Line({Typed("\xED\xA0\xBD")}), "\xED\xA0\xBD",
                   NamesHoldLoneSurrogates ? R : R + R + R}),
    CaseName());

// Backspace takes the last grapheme cluster and blanks the cells it took.
INSTANTIATE_TEST_SUITE_P(
    Clusters, PathLineEditor,
    testing::Values(
        EditorCase{"Composed", Line({Typed("x\xC3\xA9"), Erase, Typed("y")}), "xy", "x\xC3\xA9\b \by"},
        EditorCase{"Decomposed", Line({Typed("xe\xCC\x81"), Erase, Typed("y")}), "xy",
                   "xe\xCC\x81\b \by"},
        EditorCase{"Wide", Line({Typed("x\xE5\x9C\xB0"), Erase, Typed("y")}), "xy",
                   "x\xE5\x9C\xB0\b\b  \b\by"},
        EditorCase{"Emoji", Line({Typed("\xF0\x9F\x8E\xAE"), Erase, Typed("y")}), "y",
                   "\xF0\x9F\x8E\xAE\b\b  \b\by"},
        // Terminals differ on the cells of an emoji with a skin tone (xterm
        // and tmux draw four, as the editor reckons; one that knows clusters,
        // two): it is erased by its column. What follows it on a row that
        // does not end takes its own cells wherever it stands.
        EditorCase{"EmojiWithModifier",
                   Line({Typed("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), Erase, Typed("y")}), "y",
                   "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD<erase 0,1-0,5>y"},
        EditorCase{"AfterAnEmojiWithModifier",
                   Line({Typed("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "ab"), Erase}), "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "a",
                   "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "ab\b \b"},
        // A mark with nothing before it to join would be drawn into the cell
        // before, the prompt's: it stands as U+FFFD in a cell of its own.
        EditorCase{"MarkFirst", Line({Typed("\xCC\x81"), Erase, Typed("y")}), "y", R + "\b \by"},
        EditorCase{"MarkAfterAStrayByte", Line({Typed("\xFF\xCC\x81"), Erase, Typed("y")}), "\xFFy",
                   R + R + "\b \by"},
        // Zero-width characters that are clusters of their own, each erased
        // by one Backspace at the cost of a letter's.
        EditorCase{"ZeroWidthSpaces", Line({Typed("a\xE2\x80\x8B\xE2\x80\x8B"), Erase}), "a\xE2\x80\x8B",
                   "a" + R + R + "\b \b"},
        EditorCase{"JoinedEmoji", Line({Typed("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"), Erase}),
                   "", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB<erase 0,1-0,5>"},
        EditorCase{"Flag", Line({Typed("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"), Erase}), "",
                   "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\b\b  \b\b"},
        // Three indicators are a flag and the start of another; the fourth
        // pairs with the third again once it is gone and comes back.
        EditorCase{"FlagsPairAfterAnErase",
                   Line({Typed("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9"), Erase,
                         Typed("\xF0\x9F\x87\xAA"), Erase, Erase, Typed("z")}),
                   "z",
                   "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\b \b\xF0\x9F\x87\xAA\b \b"
                   "\b\b  \b\bz"},
        EditorCase{"HangulOfJamo", Line({Typed("\xE1\x84\x80\xE1\x85\xA1"), Erase}), "",
                   "\xE1\x84\x80\xE1\x85\xA1\b\b  \b\b"},
        EditorCase{"StrayByte", Line({Typed("a\xE9"), Erase}), "a", "a" + R + "\b \b"},
        EditorCase{"BidirectionalControl", Line({Typed("a\xE2\x80\xAE"), Erase}), "a", "a" + R + "\b \b"},
        // After a cluster of no cells is erased, what follows from the record
        // joins what stands before it as it did when typed: one Backspace
        // erases one cluster.
        EditorCase{"SpacingMarkAfterAStrayByte",
                   Line({Typed("\xEC\xE0\xA4\x83\xEF\xBB\xBF"), Erase, Erase}), "\xEC",
                   R + "\xE0\xA4\x83" + R + "\b \b\b \b"},
        EditorCase{"SpacingMarkAfterABidirectionalControl",
                   Line({Typed("\xE2\x80\xAE\xE0\xA4\x83\xE2\x80\x8B"), Erase, Erase}), "\xE2\x80\xAE",
                   R + "\xE0\xA4\x83" + R + "\b \b\b \b"},
        // A mark after an erase joins the letter that is left, and goes with it.
        EditorCase{"MarkJoinsWhatTheEraseLeft",
                   Line({Typed("ab"), Erase, Typed("\xCC\x81"), Erase, Typed("z")}), "z",
                   "ab\b \b\xCC\x81\b \bz"}),
    CaseName());

struct ScreenCase {
  const char* name;
  Screen screen;
  std::vector<ScriptStep> steps;
  std::string text;
  std::string output;
};

class PathLineEditorScreen : public testing::TestWithParam<Named<ScreenCase>> {};

TEST_P(PathLineEditorScreen, ErasesCellForCellOverTheRowsEnd) {
  const ScreenCase& c = GetParam();
  const EditorRun run = RunEditor(c.steps, c.screen);
  EXPECT_EQ(run.text, c.text);
  EXPECT_EQ(run.output, c.output);
}

// Ten cells a row, the first taken by the prompt's mark.
const Screen Terminal{"", 10, false, {0, 1}};
const Screen ConsoleTellingPlaces{"", 10, true, {0, 1}};

INSTANTIATE_TEST_SUITE_P(
    Rows, PathLineEditorScreen,
    testing::Values(
        // The ninth character fills the row; the terminal holds the cursor on it.
        ScreenCase{"FilledRow", Terminal, Line({Typed("123456789"), Erase, Erase, Typed("x")}),
                   "1234567x", "123456789<erase 0,9-0,10>\b \bx"},
        ScreenCase{"EchoOverTwoRows", Terminal, Line({Typed("1234567890a"), Erase, Erase, Erase}),
                   "12345678", "1234567890a\b \b\b \b<erase 0,9-1,0>"},
        // Two cells do not fit in the last one: the character stands on the next row.
        ScreenCase{"WideCharacterThatNoLongerFits", Terminal,
                   Line({Typed("12345678\xE5\x9C\xB0"), Erase, Erase, Typed("x")}), "1234567x",
                   "12345678\xE5\x9C\xB0\b\b  \b\b<erase 0,8-1,0>x"},
        // A row that holds an emoji with a skin tone is drawn again from its
        // first cluster, found by its column, where a terminal that knows
        // clusters put what follows elsewhere than reckoned.
        ScreenCase{"RowOfAnEmojiWithModifier", Terminal,
                   Line({Typed("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "ab"), Erase}), "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "a",
                   "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "ab<erase 0,1-0,7>\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "a"},
        ScreenCase{"RowAfterTheRowOfAnEmojiWithModifier", Terminal,
                   Line({Typed("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "abcdefg"), Erase}),
                   "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "abcdef",
                   "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "abcdefg\b \b"},
        // A mark joins the cell before the cursor; at a row's start, after
        // an erase back to it, that cell ends the row above: the letter there
        // is drawn again with it.
        ScreenCase{"MarkAfterAnEraseToARowsStart", Terminal,
                   Line({Typed("123456789\xE5\x9C\xB0"), Erase, Typed("\xCC\x81")}), "123456789\xCC\x81",
                   "123456789\xE5\x9C\xB0\b\b  \b\b<erase 0,9-1,0>9\xCC\x81"},
        // What the console tells is what counts, also where it holds a wide
        // character in one cell.
        ScreenCase{"ToldPlacesDecideTheCells", ConsoleTellingPlaces,
                   Line({Typed("\xE5\x9C\xB0"), Erase, Typed("x")}), "x", "\xE5\x9C\xB0\b \bx"},
        ScreenCase{"ToldPlacesOverTheRowsEnd", ConsoleTellingPlaces,
                   Line({Typed("123456789"), Erase, Typed("x")}), "12345678x", "123456789<erase 0,9-1,0>x"},
        // A new width: the line again on a new row, then the erase at the new width.
        ScreenCase{"Widened", Terminal, Line({Typed("1234567890a"), {ResizeTo(20)}, Erase, Typed("x")}),
                   "1234567890x", "1234567890a\r\n>1234567890a\b \bx"},
        ScreenCase{"Narrowed", Terminal, Line({Typed("123456"), {ResizeTo(4)}, Erase, Erase, Erase, Erase, Typed("x")}),
                   "12x", "123456\r\n>123456\b \b\b \b\b \b<erase 1,3-2,0>x"},
        // Drawn again once the size has settled, without waiting for a key.
        ScreenCase{"ResizedWhileIdle", Terminal,
                   Line({Typed("ab"), {ResizeTo(20), ResizeTo(30), FailedWait()}, Typed("c")}), "abc",
                   "ab\r\n>abc"},
        ScreenCase{"ResizedBeforeEnter", Terminal, Line({Typed("ab"), {ResizeTo(20)}}), "ab", "ab\r\n>ab"},
        // Already in the width the line begins with.
        ScreenCase{"ResizedBeforeTheLine", Screen{"", 10, false, {0, 1}, true}, Line({Typed("ab")}), "ab", "ab"},
        ScreenCase{"ToldPlacesAfterAResize", ConsoleTellingPlaces,
                   Line({Typed("123456789a"), {ResizeTo(20)}, Erase, Typed("x")}), "123456789x",
                   "123456789a\r\n>123456789a\b \bx"}),
    CaseName());

// The editor on a terminal that measures each character alone, as xterm
// does, and never tells where its cursor stands, at each width from 2 to
// 100 columns: the line shows the prompt's mark and the path's echo and
// nothing else, the rows above it untouched.
struct TerminalRun {
  ModelTerminal terminal;
  std::string text;
};

void WriteToTerminal(void* context, const char* text, std::size_t length) {
  WriteToModel(*static_cast<ModelTerminal*>(context), text, length);
}

int TerminalColumns(void* context) { return static_cast<ModelTerminal*>(context)->columns; }

bool TerminalCursor(void*, CellPlace&) { return false; }

// As a terminal's erase is written to it.
void EraseOnTerminal(void* context, CellPlace from, CellPlace to) {
  std::string erase;
  AppendTerminalErase(erase, from, to, true);
  WriteToModel(*static_cast<ModelTerminal*>(context), erase.data(), erase.size());
}

TerminalRun RunOnTerminal(const std::vector<ScriptStep>& steps, int columns) {
  TerminalRun run{StartModelTerminal(columns, ">"), ""};
  Script script;
  script.steps = steps;
  Screen unused;
  script.screen = &unused;
  const InputSource input{&script, WaitForScriptedEvent, ReadScriptedEvent};
  const TextOutput output{&run.terminal, WriteToTerminal, TerminalColumns, TerminalCursor,
                          EraseOnTerminal, nullptr};
  EXPECT_TRUE(ReadPathLine(input, output, ">", run.text));
  return run;
}

struct TerminalCase {
  const char* name;
  std::vector<ScriptStep> steps;
  std::string text;
};

class PathLineEditorOnATerminal : public testing::TestWithParam<Named<TerminalCase>> {};

TEST_P(PathLineEditorOnATerminal, ShowsThePathAtEveryWidth) {
  const TerminalCase& c = GetParam();
  for (int columns = 2; columns <= 100; ++columns) {
    const TerminalRun run = RunOnTerminal(c.steps, columns);
    EXPECT_EQ(run.text, c.text) << columns << " columns";
    bool blankAfter = false;
    EXPECT_EQ(ModelLineText(run.terminal, blankAfter), ">" + EchoText(c.text)) << columns << " columns";
    EXPECT_TRUE(blankAfter) << "more than the path shows, at " << columns << " columns";
    EXPECT_EQ(run.terminal.lineRow, 1) << "the line was drawn again below, at " << columns << " columns";
    EXPECT_EQ(run.terminal.faults, std::vector<std::string>{}) << columns << " columns";
  }
}

const std::string SkinToned = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB";

INSTANTIATE_TEST_SUITE_P(
    Erases, PathLineEditorOnATerminal,
    testing::Values(
        // At 80 columns the emoji's skin tone is the first character on the
        // next row; erased, the line ends on the first.
        TerminalCase{"EmojiWithSkinToneAtTheRowsEnd",
                     Line({Typed(std::string(77, 'a') + SkinToned), Erase}), std::string(77, 'a')},
        TerminalCase{"EmojiWithSkinToneAtTheRowsEndThenMore",
                     Line({Typed(std::string(77, 'a') + SkinToned + "bc"), Erase, Erase, Erase, Typed("d")}),
                     std::string(77, 'a') + "d"},
        // A zero-width cluster after such an emoji, erased: the emoji once.
        TerminalCase{"ZeroWidthAfterAHeartWithSkinTone",
                     Line({Typed("a\xE2\x9D\xA4\xF0\x9F\x8F\xBB\xE2\x80\x8B"), Erase}),
                     "a\xE2\x9D\xA4\xF0\x9F\x8F\xBB"},
        TerminalCase{"SpacingMarkAfterAStrayByte",
                     Line({Typed("\xEC\xE0\xA4\x83\xEF\xBB\xBF"), Erase, Erase}), "\xEC"},
        TerminalCase{"MarksAfterErasesToRowStarts",
                     Line({Typed(std::string(40, 'e') + "\xE5\x9C\xB0\xE5\x9C\xB0"), Erase, Erase,
                           Typed("\xCC\x81\xCC\x82"), Erase, Typed("x\xCC\x81")}),
                     std::string(39, 'e') + "x\xCC\x81"},
        TerminalCase{"JoinedEmojiAndFlags",
                     Line({Typed("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7" +
                                 std::string(30, 'z') + "\xE2\x9D\xA4\xEF\xB8\x8F"),
                           Erase, Erase, Erase}),
                     "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7" +
                         std::string(28, 'z')}),
    CaseName());

// What Backspace costs: the bytes written for 16,000 erases of one kind of
// cluster, in lines of as many as fit, each erased whole, on a terminal or a
// console that tells its places. Each erase writes at most one row's
// redraw, and with no row width no more than its cluster's own cells.
struct EraseCostCase {
  const char* name;
  std::string first;    // typed before the clusters
  std::string cluster;  // typed again and again, then erased
  int columns;
  bool tellsPlaces;
};

struct CostOutput {
  int columns;
  bool tellsPlaces;
  CellPlace cursor{0, 1};
  bool erasing = false;
  std::size_t bytes = 0;
  std::size_t erased = 0;
  std::size_t most = 0;
  std::size_t current = 0;
};

void CountBytes(CostOutput& output, std::size_t count) {
  if (!output.erasing) return;
  output.bytes += count;
  output.current += count;
}

void WriteCounted(void* context, const char* text, std::size_t length) {
  CostOutput& output = *static_cast<CostOutput*>(context);
  CountBytes(output, length);
  if (!output.tellsPlaces) return;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == '\b') {
      if (output.cursor.column > 0) --output.cursor.column;
    } else if ((byte & 0xC0) != 0x80 && ++output.cursor.column == output.columns) {
      output.cursor = CellPlace{output.cursor.row + 1, 0};
    }
  }
}

int CountedColumns(void* context) { return static_cast<CostOutput*>(context)->columns; }

bool CountedCursor(void* context, CellPlace& place) {
  const CostOutput& output = *static_cast<CostOutput*>(context);
  if (output.tellsPlaces) place = output.cursor;
  return output.tellsPlaces;
}

// A terminal's erase writes its sequences; a console's fills its cells.
void EraseCounted(void* context, CellPlace from, CellPlace to) {
  CostOutput& output = *static_cast<CostOutput*>(context);
  if (output.tellsPlaces) {
    output.cursor = from;
    return;
  }
  std::string erase;
  AppendTerminalErase(erase, from, to, true);
  CountBytes(output, erase.size());
}

struct CostKeys {
  std::vector<KeyEvent> keys;
  std::size_t next = 0;
  CostOutput* output;
};

bool WaitForCostKey(void*, int) { return true; }

bool ReadCostKey(void* context, KeyEvent& event) {
  CostKeys& keys = *static_cast<CostKeys*>(context);
  CostOutput& output = *keys.output;
  if (output.erasing) {
    ++output.erased;
    if (output.current > output.most) output.most = output.current;
    output.current = 0;
  }
  event = keys.next < keys.keys.size() ? keys.keys[keys.next++] : Pressed('\r', Key::Enter);
  output.erasing = event.key == Key::Backspace;
  return true;
}

constexpr std::size_t ErasesMeasured = 16000;

class BackspaceCost : public testing::TestWithParam<Named<EraseCostCase>> {};

TEST_P(BackspaceCost, IsAtMostOneRowsRedraw) {
  const EraseCostCase& c = GetParam();
  CostOutput output{c.columns, c.tellsPlaces};
  const std::vector<KeyEvent> first = CharacterKeys(c.first);
  const std::vector<KeyEvent> cluster = CharacterKeys(c.cluster);
  while (output.erased < ErasesMeasured) {
    const std::size_t fit = (PathLineCapacity - c.first.size()) / c.cluster.size();
    const std::size_t count = std::min(fit, ErasesMeasured - output.erased);
    CostKeys keys{first, 0, &output};
    for (std::size_t i = 0; i < count; ++i) keys.keys.insert(keys.keys.end(), cluster.begin(), cluster.end());
    keys.keys.insert(keys.keys.end(), count, Pressed('\b', Key::Backspace));
    output.cursor = CellPlace{0, 1};
    const InputSource input{&keys, WaitForCostKey, ReadCostKey};
    const TextOutput counted{&output, WriteCounted, CountedColumns, CountedCursor, EraseCounted,
                             nullptr};
    std::string path;
    EXPECT_TRUE(ReadPathLine(input, counted, ">", path));
    EXPECT_EQ(path, c.first);
  }
  // A row's cells, four bytes each at the most here, and the sequences that
  // find its start; with no rows, a cluster's few cells erased.
  const std::size_t bound = c.columns > 0 ? 4 * static_cast<std::size_t>(c.columns) + 16 : 16;
  EXPECT_LE(output.most, bound);
  std::printf("[ cost     ] %s: %zu erases wrote %zu bytes, at most %zu for one\n", c.name,
              output.erased, output.bytes, output.most);
}

const std::string ThumbWithSkinTone = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBB";

INSTANTIATE_TEST_SUITE_P(
    Kinds, BackspaceCost,
    testing::Values(EraseCostCase{"Letters", "", "a", 80, false},
                    EraseCostCase{"LettersOverRowEnds", "", "a", 10, false},
                    EraseCostCase{"LettersOnAConsoleThatTellsPlaces", "", "a", 80, true},
                    EraseCostCase{"Wide", "", "\xE5\x9C\xB0", 80, false},
                    EraseCostCase{"Decomposed", "", "e\xCC\x81", 80, false},
                    EraseCostCase{"ZeroWidthSpacesAfterA", "a", "\xE2\x80\x8B", 80, false},
                    EraseCostCase{"JamoOfNoCellsAfterA", "a", "\xE1\x85\xA1\xE1\x86\xA8", 80, false},
                    EraseCostCase{"LettersAfterAnEmojiWithSkinToneWithNoRowWidth", ThumbWithSkinTone, "a", 0,
                                  false},
                    EraseCostCase{"LettersAfterAnEmojiWithSkinTone", ThumbWithSkinTone, "a", 80, false}),
    CaseName());

// A byte alone between two letters: a printable one is itself, a control
// or the quote is dropped, and one of 0x80 and above, part of no character
// there, is taken and shown as U+FFFD.
TEST(PathLineEditorBytes, TakesEveryByteButControlsAndTheQuote) {
  for (int value = 0; value < 256; ++value) {
    if (value == '\r') continue;
    const char c = static_cast<char>(value);
    const EditorRun run = RunEditor(Joined({Typed("<"), Typed(std::string(1, c)), Typed(">"), {Enter()}}));
    const bool control = value < 0x20 || value == 0x7F;
    const std::string taken = control || value == '"' ? "" : std::string(1, c);
    EXPECT_EQ(run.text, "<" + taken + ">") << "byte " << value;
    const std::string shown = value >= 0x80 ? "\xEF\xBF\xBD" : taken;
    EXPECT_EQ(run.output, "<" + shown + ">") << "byte " << value;
  }
}

// The code points up to U+00FF as characters: the C1 controls are dropped
// like the others, the rest taken as their UTF-8.
TEST(PathLineEditorCharacters, TakesEveryCodePointUpToFFButControlsAndTheQuote) {
  for (char32_t value = 0; value < 0x100; ++value) {
    if (value == '\r') continue;
    const EditorRun run = RunEditor({KeyDown('<'), KeyDown(value), KeyDown('>'), Enter()});
    char bytes[LongestPathCharacter];
    const std::string encoded(bytes, EncodeCodePoint(value, bytes));
    const bool control = value < 0x20 || (value >= 0x7F && value < 0xA0);
    const std::string taken = control || value == '"' ? "" : encoded;
    EXPECT_EQ(run.text, "<" + taken + ">") << "U+" << std::hex << static_cast<uint32_t>(value);
    EXPECT_EQ(run.output, "<" + taken + ">") << "U+" << std::hex << static_cast<uint32_t>(value);
  }
}

TEST(PathLineEditorQueue, LeavesEventsAfterEnterQueued) {
  const std::vector<ScriptStep> steps = {KeyDown('a'), Enter(), NoKey(), KeyDown('b'),
                                         KeyDown('c')};
  const EditorRun run = RunEditor(steps);
  EXPECT_EQ(run.text, "a");
  EXPECT_EQ(run.script.eventsRead, 2u);
  EXPECT_EQ(run.script.next, 2u);
}

// A console gone ends the line unfinished, its half-typed path not to be
// acted on, an Enter queued after it included.
TEST(PathLineEditorGone, EndsTheLineUnfinished) {
  Script script;
  Screen screen;
  script.steps = {KeyDown('a'), KeyDown(0, Key::ConsoleGone), Enter()};
  script.screen = &screen;
  const InputSource input{&script, WaitForScriptedEvent, ReadScriptedEvent};
  const TextOutput output{&screen, WriteToScreen, ScreenColumns, ScreenCursor, EraseOnScreen,
                          ScreenResized};
  std::string path;
  EXPECT_FALSE(ReadPathLine(input, output, ">", path));
  EXPECT_EQ(script.next, 2u);
}

TEST(PathLineEditorWait, WaitsFiftyMillisecondsAtATime) {
  const EditorRun run = RunEditor({FailedWait(), KeyDown('a'), FailedWait(), Enter()});
  ASSERT_FALSE(run.script.timeouts.empty());
  for (int timeout : run.script.timeouts) EXPECT_EQ(timeout, 50);
}

}  // namespace

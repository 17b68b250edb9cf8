#include "console/path_line_editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace {

// One step of a script: an event, or a wait that reports nothing.
struct ScriptStep {
  bool waitFails;
  InputRecord event;
};

ScriptStep KeyDown(char c, uint16_t keyCode = LetterAKey, uint16_t repeatCount = 1) {
  ScriptStep step{false, KeyDownEvent(c, keyCode)};
  step.event.Event.KeyEvent.wRepeatCount = repeatCount;
  return step;
}

ScriptStep KeyUp(char c, uint16_t keyCode = LetterAKey) {
  ScriptStep step = KeyDown(c, keyCode);
  step.event.Event.KeyEvent.bKeyDown = 0;
  return step;
}

ScriptStep Enter() { return KeyDown('\r', ReturnKey); }
ScriptStep Backspace() { return KeyDown('\b', BackspaceKey); }
ScriptStep FailedWait() { return ScriptStep{true, InputRecord{}}; }

// A non-key event whose remaining bytes look like a printable key going down,
// so that an editor reading the key fields of every event would take it.
ScriptStep OtherEvent(uint16_t eventType) {
  ScriptStep step = KeyDown('m');
  step.event.EventType = eventType;
  return step;
}

std::vector<ScriptStep> Typed(const std::string& text) {
  std::vector<ScriptStep> steps;
  for (char c : text) steps.push_back(KeyDown(c));
  return steps;
}

std::vector<ScriptStep> Joined(std::initializer_list<std::vector<ScriptStep>> parts) {
  std::vector<ScriptStep> steps;
  for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

// The console's queue, played back step by step. Reading past the script
// delivers Enter so that a faulty editor ends instead of hanging the suite.
struct Script {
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
    ++script.next;
    return false;
  }
  return true;
}

void ReadScriptedEvent(void* context, InputRecord& event) {
  Script& script = *static_cast<Script*>(context);
  if (script.next >= script.steps.size()) {
    script.overrun = true;
    event = Enter().event;
    return;
  }
  event = script.steps[script.next++].event;
  ++script.eventsRead;
}

struct EditorRun {
  std::string text;
  std::string output;
  Script script;
};

EditorRun RunEditor(const std::vector<ScriptStep>& steps) {
  EditorRun run;
  run.script.steps = steps;
  std::FILE* output = std::tmpfile();
  if (output == nullptr) {
    ADD_FAILURE() << "no temporary file for the output";
    return run;
  }
  const InputSource input{&run.script, WaitForScriptedEvent, ReadScriptedEvent};
  run.text = ReadPathLine(input, output);
  std::fflush(output);
  std::rewind(output);
  for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
    run.output.push_back(static_cast<char>(c));
  }
  std::fclose(output);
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
        EditorCase{"ReleaseAddsNothing", {KeyDown('a'), KeyUp('a'), Enter()}, "a", "a"},
        EditorCase{"ReleaseOfEnterDoesNotEnd", {KeyUp('\r', ReturnKey), KeyDown('z'), Enter()},
                   "z", "z"},
        EditorCase{"RepeatCountAddsOneCharacter", {KeyDown('r', LetterAKey, 3), Enter()},
                   "r", "r"},
        EditorCase{"QuotesDropped",
                   Joined({{KeyDown('"', QuoteKey)}, Typed("C:\\a b\\c.dat"), {KeyDown('"', QuoteKey)},
                           {Enter()}}),
                   "C:\\a b\\c.dat", "C:\\a b\\c.dat"},
        EditorCase{"QuoteJudgedByCharacterBeforeErase",
                   {KeyDown('k'), KeyDown('"', BackspaceKey), Enter()}, "k", "k"},
        EditorCase{"SpaceAndTildeTaken", {KeyDown(' '), KeyDown('~'), Enter()}, " ~", " ~"},
        EditorCase{"UnprintableDropped",
                   {KeyDown('\t'), KeyDown('\x1b'), KeyDown('\0', LeftArrowKey), KeyDown('\x7f', DeleteKey),
                    KeyDown('\x80'), KeyDown('\xe9'), KeyDown('\xff'), KeyDown('p'), Enter()},
                   "p", "p"},
        EditorCase{"DeleteCharacterWithBackspaceKeyErases",
                   {KeyDown('d'), KeyDown('\x7f', BackspaceKey), Enter()}, "", "d\b \b"},
        EditorCase{"BackspaceKeyErasesWhateverItsCharacter",
                   {KeyDown('d'), KeyDown('q', BackspaceKey), Enter()}, "", "d\b \b"},
        EditorCase{"BackspaceCharacterWithOtherKeyIgnored",
                   {KeyDown('d'), KeyDown('\b', LetterAKey), Enter()}, "d", "d"},
        EditorCase{"CarriageReturnEndsWhateverItsKey",
                   {KeyDown('e'), KeyDown('\r', LetterAKey)}, "e", "e"},
        EditorCase{"CarriageReturnWithBackspaceKeyEndsBeforeErasing",
                   {KeyDown('e'), KeyDown('\r', BackspaceKey)}, "e", "e"},
        EditorCase{"CarriageReturnWithModifierKeyEnds",
                   {KeyDown('e'), KeyDown('\r', ShiftKey)}, "e", "e"},
        EditorCase{"ModifiersIgnoredWhateverTheirCharacter",
                   {KeyDown('S', ShiftKey), KeyDown('C', ControlKey), KeyDown('A', AltKey),
                    KeyDown('\0', ShiftKey), KeyDown('t'), Enter()},
                   "t", "t"},
        EditorCase{"ModifierWithBackspaceCharacterDoesNotErase",
                   {KeyDown('t'), KeyDown('\b', ControlKey), Enter()}, "t", "t"},
        EditorCase{"NonKeyEventsChangeNothing",
                   {KeyDown('n'), OtherEvent(MouseEventType), OtherEvent(FocusEventType),
                    OtherEvent(MenuEventType), OtherEvent(WindowBufferSizeEventType), Enter()},
                   "n", "n"},
        EditorCase{"FailedWaitsAreRetried",
                   {FailedWait(), FailedWait(), KeyDown('w'), FailedWait(), Enter()}, "w", "w"},
        EditorCase{"Line300Characters", Joined({Typed(Line300), {Enter()}}), Line300, Line300}),
    CaseName());

TEST(PathLineEditorBytes, TakesExactlyThePrintableBytesOtherThanTheQuote) {
  for (int value = 0; value < 256; ++value) {
    if (value == '\r') continue;
    const char c = static_cast<char>(value);
    const EditorRun run = RunEditor({KeyDown('<'), KeyDown(c), KeyDown('>'), Enter()});
    const bool taken = value >= 0x20 && value <= 0x7E && value != '"';
    const std::string expected = taken ? std::string("<") + c + ">" : std::string("<>");
    EXPECT_EQ(run.text, expected) << "byte " << value;
    EXPECT_EQ(run.output, expected) << "byte " << value;
  }
}

TEST(PathLineEditorQueue, LeavesEventsAfterEnterQueued) {
  const std::vector<ScriptStep> steps = {KeyDown('a'), Enter(), KeyUp('\r', ReturnKey), KeyDown('b'),
                                         KeyDown('c')};
  const EditorRun run = RunEditor(steps);
  EXPECT_EQ(run.text, "a");
  EXPECT_EQ(run.script.eventsRead, 2u);
  EXPECT_EQ(run.script.next, 2u);
}

TEST(PathLineEditorWait, WaitsFiftyMillisecondsAtATime) {
  const EditorRun run = RunEditor({FailedWait(), KeyDown('a'), FailedWait(), Enter()});
  ASSERT_FALSE(run.script.timeouts.empty());
  for (int timeout : run.script.timeouts) EXPECT_EQ(timeout, 50);
}

}  // namespace

/*
 * Feeds terminal bytes to a KeyDecoder and compares the key events that come out with expected
 * lists. Most checks go through Decode, which takes the waiting events before each byte and can
 * also play out a pause by ending whatever still waits. Tables of cases cover single keys, escape
 * sequences, pastes and UTF-8 characters; separate tests cover pastes around PasteCapacity and the
 * order of the patiences. The forms from drop_forms.h are run twice, once between paste markers
 * and once as a bare burst through DecodeUnmarkedDrop. A decoder carries state from one call to
 * the next, so it is reset before each independent input.
 */
#include "platform/posix/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drop_forms.h"
#include "tests/support/case_name.h"
#include "tests/support/key_events.h"

namespace {

// Line feed is expected as this same event, so a '\n' byte comes out with the character '\r'.
const KeyEvent Enter = Pressed('\r', Key::Enter);
// A key with no character: arrows, function keys, cut or unfinished sequences and the NUL byte are
// all expected as this one event, so the tables can't tell an arrow from a Home key.
const KeyEvent Sequence = Pressed(0);
const KeyEvent Escape = Pressed('\x1b', Key::Escape);
// Only the 0x7F byte gives this event. The '\b' byte is also Key::Backspace but keeps its own
// character, so it is not equal to Erase.
const KeyEvent Erase = Pressed('\x7f', Key::Backspace);

std::vector<KeyEvent> Typed(const std::string& text) {
  return CharacterKeys(text);
}

// The keys of a dropped file's name, which keep its double quotes.
std::vector<KeyEvent> Dropped(const std::string& name) {
  return CharacterKeys(name, Key::DroppedName);
}

// Differs from Pressed with the same number: Stray(0xE9) is the lone byte E9, while Pressed(0xE9)
// is the character whose bytes are C3 A9.
KeyEvent Stray(unsigned char byte) {
  return CharacterKeyEvent(Key::StrayByte, byte);
}

// Each part is a list, so a single key needs its own braces: Join({{Escape}, Typed("x")}) is
// Escape followed by x.
std::vector<KeyEvent> Join(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// Feeds the bytes the way the input source does, taking every decoded event
// before the next byte; optionally the input then pauses past every patience.
std::vector<KeyEvent> Decode(KeyDecoder& decoder, const std::string& bytes, bool pause) {
  std::vector<KeyEvent> keys;
  // Take and Has must agree: once Take gives nothing more, Has must report nothing either.
  const auto drain = [&] {
    KeyEvent event{};
    while (TakeDecodedEvent(decoder, event)) keys.push_back(event);
    EXPECT_FALSE(HasDecodedEvent(decoder));
  };
  for (const char c : bytes) {
    drain();
    DecodeByte(decoder, static_cast<unsigned char>(c));
  }
  // The loop drains before each byte, so the events of the last byte are still waiting here. With
  // empty bytes this is the only drain, and Decode just collects what an earlier call left in the
  // decoder.
  drain();
  // One round may not be enough. For C3 1B 5B 31 the first finish ends the sequence and the second
  // gives up the character, so the keys are Sequence, then Stray(0xC3). A negative patience means
  // that nothing waits any more.
  while (pause && PendingInputPatience(decoder) >= 0) {
    FinishPendingInput(decoder);
    drain();
  }
  return keys;
}

// The bytes are a std::string so that a case can hold a NUL, which needs the constructor with a
// length. With pause false the bytes must end on a finished key, as the test also demands that
// nothing is left waiting.
struct DecoderCase {
  const char* name;
  std::string bytes;
  bool pause;
  std::vector<KeyEvent> keys;
};

// LongPaste and Patience derive from this for its decoder, but their tests use TEST_F and run once
// without a parameter, so they must not call GetParam.
class KeyDecoding : public testing::TestWithParam<Named<DecoderCase>> {
 protected:
  void SetUp() override { ResetKeyDecoder(*decoder); }
  std::unique_ptr<KeyDecoder> decoder = std::make_unique<KeyDecoder>();
};

TEST_P(KeyDecoding, GivesTheKeysInOrder) {
  const DecoderCase& c = GetParam();
  EXPECT_EQ(Decode(*decoder, c.bytes, c.pause), c.keys);
  // Catches a decoder that gives the right keys but still holds part of a sequence, character or
  // paste, which would spill into the next input.
  EXPECT_EQ(PendingInputPatience(*decoder), -1) << "something still waits";
}

// The expected name lacks both the single quotes and the space after them. As this is a plain
// pointer, joining it to another literal needs a std::string first.
const char* const QuotedDrop = "\x1b[200~'/home/u/My Maps/stage 2.dat' \x1b[201~";

// A sequence cut by another key still counts as one: 1B 5B 31 0D gives Sequence, then Enter. In
// PartEndMarkerInPaste, "[201x" is no end marker, so it stays as text without its Escape; of the
// two Escapes after it, the first is dropped and the second begins the real marker.
INSTANTIATE_TEST_SUITE_P(
    Bytes, KeyDecoding,
    testing::Values(
        DecoderCase{"CarriageReturn", "\r", false, {Enter}},
        DecoderCase{"LineFeed", "\n", false, {Enter}},
        DecoderCase{"Delete", "\x7f", false, {Erase}},
        DecoderCase{"BackspaceByte", "\b", false, {Pressed('\b', Key::Backspace)}},
        DecoderCase{"Printable", "a ~", false, Typed("a ~")},
        DecoderCase{"OtherControls", std::string("\t\x01\x03\x00", 4), false,
                    Join({Typed("\t\x01\x03"), {Sequence}})},
        DecoderCase{"HighBytes", "\xc3\xa9\xff\x80", false,
                    {Pressed(0xE9), Stray(0xFF), Stray(0x80)}},
        DecoderCase{"ArrowBetweenLetters", "a\x1b[Db", false, Join({Typed("a"), {Sequence}, Typed("b")})},
        DecoderCase{"DeleteKey", "\x1b[3~", false, {Sequence}},
        DecoderCase{"HomeEnd", "\x1b[H\x1b[F\x1b[1~\x1b[4~", false, {Sequence, Sequence, Sequence, Sequence}},
        DecoderCase{"FunctionKeys", "\x1bOP\x1b[15~\x1b[24~", false, {Sequence, Sequence, Sequence}},
        DecoderCase{"ModifiedArrow", "\x1b[1;5C", false, {Sequence}},
        DecoderCase{"ManyParameters", "\x1b[1;2;3;4;5;6;7;8;9~x", false, Join({{Sequence}, Typed("x")})},
        DecoderCase{"ApplicationArrows", "\x1bOA\x1bOB", false, {Sequence, Sequence}},
        DecoderCase{"LoneEscapeAfterPause", "\x1b", true, {Escape}},
        DecoderCase{"EscapeThenLetter", "\x1bx", false, Join({{Escape}, Typed("x")})},
        DecoderCase{"EscapeThenEnter", "\x1b\r", false, {Escape, Enter}},
        DecoderCase{"TwoEscapesThenArrow", "\x1b\x1b[A", false, {Escape, Sequence}},
        DecoderCase{"SequenceCutByEnter", "\x1b[1\r", false, {Sequence, Enter}},
        DecoderCase{"SequenceCutByEscape", "\x1b[\x1b[B", false, {Sequence, Sequence}},
        DecoderCase{"SingleShiftCutByDelete", "\x1bO\x7f", false, {Sequence, Erase}},
        DecoderCase{"UnfinishedSequenceAfterPause", "\x1b[12", true, {Sequence}},
        DecoderCase{"PasteEndOutsidePaste", "\x1b[201~", false, {Sequence}},
        DecoderCase{"OtherTwoHundredsAreKeys", "\x1b[2000~\x1b[200x", false, {Sequence, Sequence}},
        // Bracketed pastes.
        DecoderCase{"QuotedDropIsItsPath", QuotedDrop, false, Dropped("/home/u/My Maps/stage 2.dat")},
        DecoderCase{"EscapedDrop", "\x1b[200~/home/u/My\\ Maps/a.dat\x1b[201~", false,
                    Dropped("/home/u/My Maps/a.dat")},
        DecoderCase{"UriDrop", "\x1b[200~file:///home/u/My%20Maps/a%25.dat\x1b[201~", false,
                    Dropped("/home/u/My Maps/a%.dat")},
        DecoderCase{"DropThenEnter", std::string(QuotedDrop) + "\r", false,
                    Join({Dropped("/home/u/My Maps/stage 2.dat"), {Enter}})},
        DecoderCase{"KeysAroundDrop", std::string("x\x1b[A") + QuotedDrop + "\x7f", false,
                    Join({Typed("x"), {Sequence}, Dropped("/home/u/My Maps/stage 2.dat"), {Erase}})},
        DecoderCase{"LinesPastedWithoutEnter", "\x1b[200~ab\ncd\r\n\x1b[201~\r", false,
                    Join({Typed("abcd"), {Enter}})},
        DecoderCase{"TwoPathsPastedAsTyped", "\x1b[200~'/a' '/b'\x1b[201~", false, Typed("'/a' '/b'")},
        DecoderCase{"ControlsInPasteDropped", "\x1b[200~a\tb\x7f\bc\x03\x1b[201~", false, Typed("abc")},
        DecoderCase{"EscapeInPasteDropped", "\x1b[200~a\x1b[Ab\x1b[201~", false, Typed("a[Ab")},
        DecoderCase{"PartEndMarkerInPaste", "\x1b[200~a\x1b[201x\x1b\x1b[201~", false,
                    Typed("a[201x")},
        DecoderCase{"EmptyPaste", "\x1b[200~\x1b[201~", false, {}},
        DecoderCase{"UnendedPasteAfterPauseIsText", "\x1b[200~'/a b'\x1b[20", true, Typed("'/a b'[20")},
        DecoderCase{"UnendedLinesAfterPauseAreText", "\x1b[200~ab\rcd\n", true, Typed("abcd")}),
    CaseName());

// The bytes of a character make one key once they are all there; a byte
// that is part of no character, or one of a character cut short, is a
// stray byte, taken before what cut it.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyDecoding,
    testing::Values(
        DecoderCase{"Whole", "K\xC3\xA4\xD0\x9A\xE5\x9C\xB0\xF0\x9F\x8E\xAE", false,
                    {Pressed('K'), Pressed(0xE4), Pressed(0x41A), Pressed(0x5730), Pressed(0x1F3AE)}},
        DecoderCase{"C1ControlIsACharacter", "\xC2\x85", false, {Pressed(0x85)}},
        DecoderCase{"StrayBytes", "a\xE9" "b\xFF\x9B", false,
                    {Pressed('a'), Stray(0xE9), Pressed('b'), Stray(0xFF), Stray(0x9B)}},
        DecoderCase{"OverlongForm", "\xC0\xAF", false, {Stray(0xC0), Stray(0xAF)}},
        DecoderCase{"PastUnicode", "\xF4\x90\x80\x80", false,
                    {Stray(0xF4), Stray(0x90), Stray(0x80), Stray(0x80)}},
        // A POSIX name holds no surrogate: its bytes are no character.
        DecoderCase{"SurrogateBytes", "\xED\xA0\xBD", false, {Stray(0xED), Stray(0xA0), Stray(0xBD)}},
        DecoderCase{"CutByAnother", "\xE5\x9C" "a", false, {Stray(0xE5), Stray(0x9C), Pressed('a')}},
        DecoderCase{"CutByANewStart", "\xF0\x9F\xC3\xA9", false,
                    {Stray(0xF0), Stray(0x9F), Pressed(0xE9)}},
        DecoderCase{"CutByEnter", "x\xF0\x9F\x8E\r", false,
                    {Pressed('x'), Stray(0xF0), Stray(0x9F), Stray(0x8E), Enter}},
        DecoderCase{"CutByAQuote", "\xC3\"\xA9", false, {Stray(0xC3), Pressed('"'), Stray(0xA9)}},
        DecoderCase{"CutByAControl", "b\xC2\x05\x85", false,
                    {Pressed('b'), Stray(0xC2), Pressed(0x05), Stray(0x85)}},
        DecoderCase{"CutByBackspace", "ab\xC3\x7f", false,
                    {Pressed('a'), Pressed('b'), Stray(0xC3), Erase}},
        DecoderCase{"CutByEscape", "\xC3\x1bx", false, {Stray(0xC3), Escape, Pressed('x')}},
        DecoderCase{"CutByAnEscapeAlone", "\xE2\x82\x1b", true, {Stray(0xE2), Stray(0x82), Escape}},
        // A byte that begins a character in UTF-8, and is a letter of its own
        // in a one-byte encoding, is a key once no byte follows it.
        DecoderCase{"LeadAloneAfterPause", "a\xE9", true, {Pressed('a'), Stray(0xE9)}},
        DecoderCase{"TwoBytesOfFourAfterPause", "\xF0\x9F", true, {Stray(0xF0), Stray(0x9F)}},
        DecoderCase{"UnderWayAcrossAnUnfinishedSequence", "\xC3\x1b[1", true, {Sequence, Stray(0xC3)}},
        // A key without a character leaves one under way as it is.
        DecoderCase{"WholeAcrossAnArrow", "\xC3\x1b[D\xA9", false, {Sequence, Pressed(0xE9)}},
        DecoderCase{"CutByTheByteThatCutsASequence", "\xF0\x9F\x8E\x1b[\x01", false,
                    {Sequence, Stray(0xF0), Stray(0x9F), Stray(0x8E), Pressed(0x01)}},
        DecoderCase{"WholeAcrossANul", std::string("\xC3\x00\xA9", 3), false, {Sequence, Pressed(0xE9)}},
        DecoderCase{"InAPasteAsText", "\x1b[200~\xC3\xA9\n\xC3\x1b[201~x", false,
                    {Pressed(0xE9), Stray(0xC3), Pressed('x')}},
        DecoderCase{"InADroppedName", "\x1b[200~'/\xC3\xA9\xFF.dat'\x1b[201~", false,
                    Join({Dropped("/"), {Pressed(0xE9, Key::DroppedName), Stray(0xFF)}, Dropped(".dat")})}),
    CaseName());

class LongPaste : public KeyDecoding {};

// A paste longer than can be collected is never cut short: every printable
// byte is a key.
TEST_F(LongPaste, IsDeliveredWholeAsTyped) {
  // Exactly full, one byte over, and several times over: the first must still be taken as a drop,
  // the others must not.
  for (const std::size_t length : {PasteCapacity, PasteCapacity + 1, 3 * PasteCapacity + 7}) {
    // With the closing quote the text is exactly length bytes. The letters follow the position, so
    // a lost or repeated byte shows up in the comparison.
    std::string text = "'/";
    while (text.size() < length - 1) text += static_cast<char>('a' + text.size() % 26);
    text += "'";
    ResetKeyDecoder(*decoder);
    // The z after the marker shows that the paste has ended, as it must come out as an ordinary
    // key in either case.
    const std::vector<KeyEvent> keys = Decode(*decoder, "\x1b[200~" + text + "\x1b[201~z", false);
    // Up to the capacity the quotes are stripped and the name is a dropped one. One byte more and
    // the same shape comes out as typed text, quotes included.
    const std::vector<KeyEvent> expected = length <= PasteCapacity
                                          ? Join({Dropped(text.substr(1, text.size() - 2)), Typed("z")})
                                          : Typed(text + "z");
    EXPECT_EQ(keys, expected) << "paste of " << length << " bytes";
  }
}

TEST_F(LongPaste, CutInsideItsEndMarkerAtTheBoundaryStaysWhole) {
  // Two bytes short of the capacity, so the four bytes of the partial marker end two bytes past
  // it.
  std::string text(PasteCapacity - 2, 'q');
  text += "\x1b[20";  // part of an end marker crossing the capacity, then more text
  text += "ab";
  const std::vector<KeyEvent> keys = Decode(*decoder, "\x1b[200~" + text + "\x1b[201~", false);
  // Only the Escape is missing from the expected keys, since control bytes in a paste give no key;
  // "[20" was not part of a marker after all and must come back as text.
  EXPECT_EQ(keys, Typed(std::string(PasteCapacity - 2, 'q') + "[20ab"));
}

// Lines far beyond the capacity: none presses Enter, none is lost, and the
// paste still ends at its marker, so that Enter typed after it ends the line.
TEST_F(LongPaste, OfLinesNeverPressesEnter) {
  std::string lines;
  std::string printable;
  // The number in each line makes a lost or repeated line visible, and the alternating endings
  // cover both a bare '\r' and "\r\n".
  for (int i = 0; lines.size() < 3 * PasteCapacity; ++i) {
    const std::string line = "echo LEAKED-" + std::to_string(i);
    lines += line + (i % 2 == 0 ? "\r" : "\r\n");
    printable += line;
  }
  // The '\r' after the marker is the only one allowed to give Enter, so the expected list has
  // exactly one, at its end.
  const std::vector<KeyEvent> keys = Decode(*decoder, "\x1b[200~" + lines + "\x1b[201~\r", false);
  EXPECT_EQ(keys, Join({Typed(printable), {Enter}}));
}

TEST_F(LongPaste, PatienceIsLongerInsideAPasteThanAfterAnEscape) {
  // Without a pause, Decode leaves the Escape waiting, so its patience can be read.
  Decode(*decoder, "\x1b", false);
  EXPECT_EQ(PendingInputPatience(*decoder), EscapePatienceMilliseconds);
  ResetKeyDecoder(*decoder);
  Decode(*decoder, "\x1b[200~abc", false);
  EXPECT_EQ(PendingInputPatience(*decoder), PastePatienceMilliseconds);
}

class Patience : public KeyDecoding {};

// A sequence begun inside a character is ended first; the character then
// waits with its own patience, which is longer.
TEST_F(Patience, OfACharacterUnderWayOutlastsASequenceBegunInIt) {
  // Checked at compile time, so changing the constants into another order stops the build.
  static_assert(EscapePatienceMilliseconds < CharacterPatienceMilliseconds &&
                    CharacterPatienceMilliseconds < PastePatienceMilliseconds,
                "the patiences, shortest first");
  // E2 82 are the first two bytes of U+20AC, and the sequence begins before the third.
  Decode(*decoder, "\xE2\x82\x1b[", false);
  EXPECT_EQ(PendingInputPatience(*decoder), EscapePatienceMilliseconds);
  // Ends the sequence only. Its event is not taken here, so it is the first one that the next
  // Decode returns, ahead of the character that AC completes.
  FinishPendingInput(*decoder);
  EXPECT_EQ(PendingInputPatience(*decoder), CharacterPatienceMilliseconds);
  EXPECT_EQ(Decode(*decoder, "\xAC", false), (std::vector<KeyEvent>{Sequence, Pressed(0x20AC)}));
  EXPECT_EQ(PendingInputPatience(*decoder), -1);
}

// The bytes as they stand, one by one: what a typist's keys give.
std::vector<KeyEvent> DecodedOneByOne(const std::string& bytes) {
  // A decoder of its own leaves the fixture's untouched, so the two results can be compared.
  auto fresh = std::make_unique<KeyDecoder>();
  ResetKeyDecoder(*fresh);
  return Decode(*fresh, bytes, true);
}

// What a paste that is no drop should give: "a\tb" becomes the keys a and b, while bytes from 0x80
// up stay, so that UTF-8 characters survive.
std::vector<KeyEvent> Printable(const std::string& text) {
  std::string kept;
  for (const char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and fail the test against 0x20,
    // so it is compared as unsigned.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) kept += c;
  }
  return Typed(kept);
}

class DropFormDecoding : public testing::TestWithParam<DropForm> {
 protected:
  void SetUp() override { ResetKeyDecoder(*decoder); }
  std::unique_ptr<KeyDecoder> decoder = std::make_unique<KeyDecoder>();
};

TEST_P(DropFormDecoding, WithPasteMarkersGivesThePathOrThePrintableBytes) {
  const DropForm& form = GetParam();
  const std::vector<KeyEvent> keys = Decode(*decoder, "\x1b[200~" + form.text + "\x1b[201~", false);
  // A null path must not reach Dropped, which would build a std::string from it; the conditional
  // evaluates just the side it picks.
  EXPECT_EQ(keys, form.path != nullptr ? Dropped(form.path) : Printable(form.text));
}

TEST_P(DropFormDecoding, InOneBurstGivesThePathOnlyInAnUnmarkedShape) {
  const DropForm& form = GetParam();
  const bool taken = DecodeUnmarkedDrop(*decoder, form.text.data(), form.text.size());
  // Stops the test on a mismatch, because a form wrongly taken may have no path to compare with
  // below. A form marked unmarked must therefore have a path in the table.
  ASSERT_EQ(taken, form.unmarked);
  if (taken) {
    // The burst's keys already wait in the decoder, so empty bytes just collect them.
    EXPECT_EQ(Decode(*decoder, "", false), Dropped(form.path));
  } else {
    // A refused burst must leave no trace: the same bytes fed afterwards give what a fresh decoder
    // gives. Both sides pause at the end, so unfinished input is compared too.
    EXPECT_EQ(Decode(*decoder, form.text, true), DecodedOneByOne(form.text)) << "changed by the burst";
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DropFormDecoding, testing::ValuesIn(DropForms()));

// A burst is judged only between keys: within a sequence its bytes belong to
// that, and a key still waiting goes first.
TEST(UnmarkedDrop, IsNotTakenWhileAKeyIsUnderWay) {
  const std::string drop = "'/home/u/a b.dat' ";
  auto decoder = std::make_unique<KeyDecoder>();
  ResetKeyDecoder(*decoder);
  // The Escape may still begin a sequence, so the burst is refused although the text itself is a
  // good drop.
  DecodeByte(*decoder, 0x1B);
  EXPECT_FALSE(DecodeUnmarkedDrop(*decoder, drop.data(), drop.size()));
  ResetKeyDecoder(*decoder);
  // The x is fully decoded but not yet taken, which must be enough to refuse the burst.
  DecodeByte(*decoder, 'x');
  EXPECT_FALSE(DecodeUnmarkedDrop(*decoder, drop.data(), drop.size()));
  // Just the x comes out, so the refused burst has added no keys; with it taken, the same burst is
  // accepted.
  EXPECT_EQ(Decode(*decoder, "", false), Typed("x"));
  EXPECT_TRUE(DecodeUnmarkedDrop(*decoder, drop.data(), drop.size()));
  EXPECT_EQ(Decode(*decoder, "", false), Dropped("/home/u/a b.dat"));
}

}  // namespace

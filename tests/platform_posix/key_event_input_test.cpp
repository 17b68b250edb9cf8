#include "platform/posix/terminal/key_event_input.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "drop_forms.h"
#include "platform/path_text.h"
#include "tests/support/key_events.h"

namespace {

// The source over the read end of a real pipe, written by the test.
template <typename Base>
class PipeFixture : public Base {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends), 0);
    StartKeyEventInput(*input, ends[0]);
    source = KeyEventInputSource(*input);
  }
  void TearDown() override {
    close(ends[0]);
    CloseWriter();
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (ends[1] >= 0) close(ends[1]);
    ends[1] = -1;
  }
  // Waits without a time limit, as the final wait does, then reads keys
  // until their characters make count bytes of text.
  std::string NextCharacters(std::size_t count) {
    std::string characters;
    while (characters.size() < count) {
      EXPECT_TRUE(source.waitForEvent(source.context, InfiniteWait));
      KeyEvent event{};
      EXPECT_TRUE(source.readEvent(source.context, event));
      characters += TextOf(event);
    }
    return characters;
  }

  // Writes the bytes one at a time as a typist's keys come: each once the
  // key before has come out and the source has looked and found nothing,
  // or, within a character, at once, as a wait would hold the character
  // under way.
  std::string TypeOneByOne(const std::string& bytes) {
    std::string characters;
    std::string underWay;
    for (const char byte : bytes) {
      if (underWay.empty()) {
        EXPECT_FALSE(source.waitForEvent(source.context, 1));
      }
      Write(std::string(1, byte));
      underWay += byte;
      uint32_t codePoint = 0;
      std::size_t size = 0;
      if (ScanPathCharacter(underWay.data(), underWay.size(), codePoint, size) ==
          CharacterScan::Incomplete) {
        continue;
      }
      characters += NextCharacters(underWay.size());
      underWay.clear();
    }
    return characters;
  }
  // Nothing more is waiting: the next key is a sentinel typed after a pause.
  void ExpectNothingMore() {
    Write("!");
    EXPECT_EQ(NextCharacters(1), "!") << "more keys than expected";
  }

  int ends[2] = {-1, -1};
  std::unique_ptr<KeyEventInput> input = std::make_unique<KeyEventInput>();
  InputSource source{};
};

using KeyEventInputOverPipe = PipeFixture<testing::Test>;

void Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The characters of the keys that the bytes give decoded one by one, as typed.
std::string TypedCharacters(const std::string& bytes) {
  auto decoder = std::make_unique<KeyDecoder>();
  ResetKeyDecoder(*decoder);
  std::string characters;
  KeyEvent event{};
  for (const char byte : bytes) {
    while (TakeDecodedEvent(*decoder, event)) characters += TextOf(event);
    DecodeByte(*decoder, static_cast<unsigned char>(byte));
  }
  FinishPendingInput(*decoder);
  while (TakeDecodedEvent(*decoder, event)) characters += TextOf(event);
  return characters;
}

TEST_F(KeyEventInputOverPipe, BytesOfOneWriteBecomeKeysInOrder) {
  Write("ab\x1b[Ac\x7f\n");
  EXPECT_EQ(NextCharacters(6), std::string("ab\0c\x7f\r", 6));
  EXPECT_FALSE(source.waitForEvent(source.context, 20)) << "nothing more was written";
}

TEST_F(KeyEventInputOverPipe, NothingWrittenIsNoEventWithinTheTimeOut) {
  EXPECT_FALSE(source.waitForEvent(source.context, 50));
  Write("x");
  EXPECT_TRUE(source.waitForEvent(source.context, 50));
  EXPECT_EQ(NextCharacters(1), "x");
}

TEST_F(KeyEventInputOverPipe, EndOfInputIsEnterForEveryRead) {
  Write("ok");
  CloseWriter();
  EXPECT_EQ(NextCharacters(5), "ok\r\r\r");
  KeyEvent event{};
  EXPECT_TRUE(source.readEvent(source.context, event));
  EXPECT_EQ(event, Pressed('\r', Key::Enter));
}

// The end cuts a character short, as Enter typed there would.
TEST_F(KeyEventInputOverPipe, CharacterUnderWayAtEndOfInputIsAStrayByteThenEnter) {
  Write("a\xE2\x82");
  CloseWriter();
  std::vector<KeyEvent> keys(5);
  for (KeyEvent& key : keys) {
    ASSERT_TRUE(source.waitForEvent(source.context, InfiniteWait));
    ASSERT_TRUE(source.readEvent(source.context, key));
  }
  EXPECT_EQ(keys, (std::vector<KeyEvent>{Pressed('a'), Pressed(0xE2, Key::StrayByte),
                                         Pressed(0x82, Key::StrayByte), Pressed('\r', Key::Enter),
                                         Pressed('\r', Key::Enter)}));
}

// A character's bytes, written apart within its patience, are one key.
TEST_F(KeyEventInputOverPipe, CharacterWrittenInPiecesIsOneKey) {
  Write("\xF0\x9F");
  std::thread rest([this] {
    Pause(CharacterPatienceMilliseconds / 4);
    Write("\x8E");
    Pause(CharacterPatienceMilliseconds / 4);
    Write("\xAE");
  });
  KeyEvent event{};
  ASSERT_TRUE(source.waitForEvent(source.context, InfiniteWait));
  ASSERT_TRUE(source.readEvent(source.context, event));
  rest.join();
  EXPECT_EQ(event, Pressed(0x1F3AE));
  ExpectNothingMore();
}

// A byte that begins a character in UTF-8 may be a letter of its own in the
// terminal's encoding (ISO-8859-1, KOI8-R): once no byte follows it within
// the patience, it is a key, a stray byte.
TEST_F(KeyEventInputOverPipe, LeadByteAloneIsAKeyOnceItsPatienceIsOver) {
  for (const unsigned char lead : {0xE9, 0xC3, 0xF0}) {
    Write(std::string(1, static_cast<char>(lead)));
    ASSERT_TRUE(source.waitForEvent(source.context, 10 * CharacterPatienceMilliseconds))
        << "byte " << static_cast<int>(lead) << " is no key";
    KeyEvent event{};
    ASSERT_TRUE(source.readEvent(source.context, event));
    EXPECT_EQ(event, Pressed(lead, Key::StrayByte));
    ExpectNothingMore();
  }
}

TEST_F(KeyEventInputOverPipe, EscapeAloneEndsAWaitWithoutLimit) {
  Write("\x1b");
  EXPECT_EQ(NextCharacters(1), "\x1b");
  Write("\x1b[B!");
  EXPECT_EQ(NextCharacters(2), std::string("\0!", 2));
}

TEST_F(KeyEventInputOverPipe, EscapeAtEndOfInputIsEscapeThenEnter) {
  Write("\x1b");
  CloseWriter();
  EXPECT_EQ(NextCharacters(2), "\x1b\r");
}

struct LateKeyCase {
  const char* name;
  std::string bytes;
  std::string characters;  // of the keys they give
};

void PrintTo(const LateKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyBegunWithinALimit : public PipeFixture<testing::TestWithParam<LateKeyCase>> {};

// The bytes are there before the wait starts; their key is ready only after
// its limit, once their burst's gap or an Escape's patience is over. It came
// within the limit all the same, and a final wait must see it there.
TEST_P(KeyBegunWithinALimit, IsReportedByThatWait) {
  Write(GetParam().bytes);
  EXPECT_TRUE(source.waitForEvent(source.context, 1));
  EXPECT_EQ(NextCharacters(GetParam().characters.size()), GetParam().characters);
  ExpectNothingMore();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyBegunWithinALimit,
    testing::Values(LateKeyCase{"Escape", "\x1b", "\x1b"},
                    LateKeyCase{"Arrow", "\x1b[A", std::string(1, '\0')},
                    LateKeyCase{"AltX", "\x1bx", "\x1bx"},
                    LateKeyCase{"Paste", "\x1b[200~/home/u/a.dat \x1b[201~", "/home/u/a.dat"}),
    [](const testing::TestParamInfo<LateKeyCase>& info) { return info.param.name; });

struct SplitKeyCase {
  const char* name;
  std::string begun;     // there before the wait starts
  std::string rest;      // written while it waits, after its limit
  int restAfterMilliseconds;
  std::string characters;  // of the keys they give
};

void PrintTo(const SplitKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyFinishedAfterALimit : public PipeFixture<testing::TestWithParam<SplitKeyCase>> {};

// A key begun within the limit is reported by that wait, however late its
// last bytes come within the patience of those before: the final wait
// swallows it whole.
TEST_P(KeyFinishedAfterALimit, IsReportedByThatWaitWhole) {
  const SplitKeyCase& c = GetParam();
  Write(c.begun);
  std::thread rest([this, &c] {
    Pause(c.restAfterMilliseconds);
    if (!c.rest.empty()) Write(c.rest);
  });
  EXPECT_TRUE(source.waitForEvent(source.context, 1));
  rest.join();
  EXPECT_EQ(NextCharacters(c.characters.size()), c.characters);
  ExpectNothingMore();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyFinishedAfterALimit,
    testing::Values(
        SplitKeyCase{"Sequence", "\x1b[1;5", "C", EscapePatienceMilliseconds / 3, std::string(1, '\0')},
        SplitKeyCase{"Character", "\xC3", "\xA9", CharacterPatienceMilliseconds / 3, "\xC3\xA9"},
        SplitKeyCase{"Paste", "\x1b[200~/home/u/", "a.dat \x1b[201~", PastePatienceMilliseconds / 3,
                     "/home/u/a.dat"},
        SplitKeyCase{"UnendedPaste", "\x1b[200~ab", "", 0, "ab"}),
    [](const testing::TestParamInfo<SplitKeyCase>& info) { return info.param.name; });

TEST_F(KeyEventInputOverPipe, PasteSplitAcrossWritesIsOneDrop) {
  Write("\x1b[200~'/home/u/My ");
  std::thread rest([this] {
    Pause(5 * BurstGapMilliseconds);
    Write("Maps/a.dat' \x1b[201~\r");
  });
  EXPECT_EQ(NextCharacters(22), "/home/u/My Maps/a.dat\r");
  rest.join();
}

TEST_F(KeyEventInputOverPipe, UnendedPasteAtEndOfInputIsTypedThenEnter) {
  Write("\x1b[200~'/a b'");
  CloseWriter();
  EXPECT_EQ(NextCharacters(7), "'/a b'\r");
}

TEST_F(KeyEventInputOverPipe, ManyMoreBytesThanOneReadTakesComeOutWhole) {
  std::string text;
  for (std::size_t i = 0; i < 3 * BurstCapacity; ++i) text += static_cast<char>('a' + i % 26);
  Write(text + "\r");
  CloseWriter();
  EXPECT_EQ(NextCharacters(text.size() + 2), text + "\r\r");
}

// Drop forms, each written in one write.
class BurstOverPipe : public PipeFixture<testing::TestWithParam<DropForm>> {};

TEST_P(BurstOverPipe, InOneWriteIsThePathOnlyInADropShape) {
  const DropForm& form = GetParam();
  const std::string expected = form.unmarked ? form.path : TypedCharacters(form.text);
  Write(form.text);
  EXPECT_EQ(NextCharacters(expected.size()), expected);
  ExpectNothingMore();
}

INSTANTIATE_TEST_SUITE_P(Forms, BurstOverPipe, testing::ValuesIn(DropForms()));

std::vector<DropForm> UnmarkedDropForms() {
  std::vector<DropForm> forms;
  for (const DropForm& form : DropForms()) {
    if (form.unmarked) forms.push_back(form);
  }
  return forms;
}

// The same bytes a key at a time are never decoded: a typist may type quotes.
class KeysOverPipe : public PipeFixture<testing::TestWithParam<DropForm>> {};

TEST_P(KeysOverPipe, OfADropFormOneAtATimeAreTyped) {
  const DropForm& form = GetParam();
  EXPECT_EQ(TypeOneByOne(form.text), form.text);
  ExpectNothingMore();
}

INSTANTIATE_TEST_SUITE_P(UnmarkedForms, KeysOverPipe, testing::ValuesIn(UnmarkedDropForms()));

TEST_F(KeyEventInputOverPipe, TypedAheadPathAndEnterArriveAsTyped) {
  Write("'stage1.dat'\r");  // waiting before the source's first read
  EXPECT_EQ(NextCharacters(13), "'stage1.dat'\r");
}

// Two writes while the source waits: one burst without a pause between them,
// two with one.
TEST_F(KeyEventInputOverPipe, WritesWithoutAPauseAreOneBurst) {
  for (const bool pause : {false, true}) {
    std::thread writer([this, pause] {
      Write("'/home/u/My ");
      if (pause) Pause(5 * BurstGapMilliseconds);
      Write("Maps/a.dat' ");
    });
    const std::string expected = pause ? "'/home/u/My Maps/a.dat' " : "/home/u/My Maps/a.dat";
    EXPECT_EQ(NextCharacters(expected.size()), expected) << (pause ? "with" : "without") << " a pause";
    writer.join();
    ExpectNothingMore();
  }
}

// A burst that fills the buffer may go on: neither its start nor its rest,
// found waiting behind it, is taken for a path.
TEST_F(KeyEventInputOverPipe, BurstTooLongToHoldIsTyped) {
  const std::string filling = "/" + std::string(BurstCapacity - 2, 'a') + " ";
  for (const std::string& burst : {filling + "more", std::string(BurstCapacity, 'x') + "'/a b' "}) {
    Write(burst);
    EXPECT_EQ(NextCharacters(burst.size()), burst);
    ExpectNothingMore();
  }
}

// Bytes that came while nobody looked may have come with the key before:
// without a pause seen they are not judged as a burst of their own.
TEST_F(KeyEventInputOverPipe, BytesWaitingSinceTheLastKeyAreTyped) {
  Write("x");
  EXPECT_EQ(NextCharacters(1), "x");
  Write("'/home/u/a b.dat' ");
  Pause(5 * BurstGapMilliseconds);
  EXPECT_EQ(NextCharacters(18), "'/home/u/a b.dat' ");
  ExpectNothingMore();
}

// What came with the last key goes; what is typed after a pause stays.
TEST_F(KeyEventInputOverPipe, DiscardDropsTheRestOfTheBurst) {
  Write("x" + std::string(3 * BurstCapacity, 'y'));
  EXPECT_EQ(NextCharacters(1), "x");
  DiscardInputUnderWay(*input);
  Pause(5 * BurstGapMilliseconds);
  Write("after");
  EXPECT_EQ(NextCharacters(5), "after");
  ExpectNothingMore();
}

// A character begun in what was dropped joins nothing typed after it.
TEST_F(KeyEventInputOverPipe, DiscardDropsACharacterUnderWay) {
  Write("xyyyy\xC3");
  EXPECT_EQ(NextCharacters(1), "x");
  DiscardInputUnderWay(*input);
  Pause(5 * BurstGapMilliseconds);
  Write("\xA9" "after");
  EXPECT_EQ(NextCharacters(6), "\xA9" "after");
  ExpectNothingMore();
}

TEST_F(KeyEventInputOverPipe, DiscardFollowsAPasteUnderWayToItsEnd) {
  Write("\x1b[200~" + std::string(BurstCapacity + 10, 'p'));
  EXPECT_EQ(NextCharacters(1), "p");
  std::thread rest([this] {
    Pause(20 * BurstGapMilliseconds);  // a stall within the paste's patience
    Write("\recho LEAKED\r\x1b[201~");
  });
  DiscardInputUnderWay(*input);
  rest.join();
  Write("z");
  EXPECT_EQ(NextCharacters(1), "z");
  ExpectNothingMore();
}

TEST_F(KeyEventInputOverPipe, DiscardKeepsWhatComesAfterAPause) {
  Write("x");
  EXPECT_EQ(NextCharacters(1), "x");
  Pause(5 * BurstGapMilliseconds);
  Write("y");
  Pause(5 * BurstGapMilliseconds);
  DiscardInputUnderWay(*input);
  EXPECT_EQ(NextCharacters(1), "y");
}

TEST_F(KeyEventInputOverPipe, DiscardEndsAtEndOfInput) {
  Write("xyz");
  CloseWriter();
  EXPECT_EQ(NextCharacters(1), "x");
  DiscardInputUnderWay(*input);
  EXPECT_EQ(NextCharacters(2), "\r\r");
}

TEST(KeyEventInputFailures, AReadErrorIsEnter) {
  auto input = std::make_unique<KeyEventInput>();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[1]);
  StartKeyEventInput(*input, ends[0]);
  close(ends[0]);  // the descriptor is gone: poll reports it invalid, read fails
  const InputSource source = KeyEventInputSource(*input);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(source.waitForEvent(source.context, InfiniteWait));
    KeyEvent event{};
    EXPECT_TRUE(source.readEvent(source.context, event));
    EXPECT_EQ(event, Pressed('\r', Key::Enter));
  }
}

TEST(KeyEventInputFromFile, AFileIsReadAsKeysThenEnter) {
  char name[] = "/tmp/trevok-keys-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  const std::string content = "map.dat\n";
  ASSERT_EQ(write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ASSERT_EQ(lseek(file, 0, SEEK_SET), 0);
  auto input = std::make_unique<KeyEventInput>();
  StartKeyEventInput(*input, file);
  const InputSource source = KeyEventInputSource(*input);
  std::string characters;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(source.waitForEvent(source.context, 50));
    KeyEvent event{};
    EXPECT_TRUE(source.readEvent(source.context, event));
    characters += TextOf(event);
  }
  EXPECT_EQ(characters, "map.dat\r\r\r");
  close(file);
  unlink(name);
}

}  // namespace

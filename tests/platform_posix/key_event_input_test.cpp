#include "platform/posix/key_event_input.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The source over the read end of a real pipe, written by the test.
class KeyEventInputOverPipe : public testing::Test {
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
  // Waits without a time limit, as the final wait does, then reads.
  std::string NextCharacters(std::size_t count) {
    std::string characters;
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_TRUE(source.waitForEvent(source.context, InfiniteWait));
      InputRecord event{};
      source.readEvent(source.context, event);
      EXPECT_EQ(event.EventType, KeyEventType);
      EXPECT_NE(event.Event.KeyEvent.bKeyDown, 0);
      characters += event.Event.KeyEvent.uChar.AsciiChar;
    }
    return characters;
  }

  int ends[2] = {-1, -1};
  std::unique_ptr<KeyEventInput> input = std::make_unique<KeyEventInput>();
  InputSource source{};
};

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
  InputRecord event{};
  source.readEvent(source.context, event);
  EXPECT_EQ(event.Event.KeyEvent.wVirtualKeyCode, 0x0D);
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

TEST_F(KeyEventInputOverPipe, PasteSplitAcrossWritesIsOneDrop) {
  Write("\x1b[200~'/home/u/My ");
  EXPECT_FALSE(source.waitForEvent(source.context, 20)) << "half a paste is no key yet";
  Write("Maps/a.dat' \x1b[201~\r");
  EXPECT_EQ(NextCharacters(22), "/home/u/My Maps/a.dat\r");
}

TEST_F(KeyEventInputOverPipe, UnendedPasteAtEndOfInputIsTypedThenEnter) {
  Write("\x1b[200~'/a b'");
  CloseWriter();
  EXPECT_EQ(NextCharacters(7), "'/a b'\r");
}

TEST_F(KeyEventInputOverPipe, ManyMoreBytesThanOneReadTakesComeOutWhole) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  Write(text + "\r");
  CloseWriter();
  EXPECT_EQ(NextCharacters(text.size() + 2), text + "\r\r");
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
    InputRecord event{};
    source.readEvent(source.context, event);
    EXPECT_EQ(event.Event.KeyEvent.uChar.AsciiChar, '\r');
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
    InputRecord event{};
    source.readEvent(source.context, event);
    characters += event.Event.KeyEvent.uChar.AsciiChar;
  }
  EXPECT_EQ(characters, "map.dat\r\r\r");
  close(file);
  unlink(name);
}

}  // namespace

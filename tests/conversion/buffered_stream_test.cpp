/*
 * Runs the buffered streams over real files through a very small buffer, so that refills and
 * flushes happen within a few calls. The fixture owns the temporary path and the one buffer, which
 * input and output streams both borrow, so a test keeps one stream open at a time. Written content
 * is read back only after the close, which writes what still waits in the buffer.
 */
#include "conversion/buffered_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"
#include "tests/support/files.h"
#include "tests/support/source_bytes.h"
#include "tests/support/temporary_directory.h"

namespace {

// Small enough that a few requests cross every edge of the buffer.
constexpr std::size_t SmallBuffer = 8;

// Steps of 7 modulo 256 repeat no value within 256 bytes, so a byte lost, doubled or moved shows:
// 1, 8, 15, and at index 37 the 260 wraps to 4.
Bytes Counting(std::size_t size) {
  Bytes bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + 1));
  return bytes;
}

class BufferedStream : public ::testing::Test {
 protected:
  // EXPECT, because a gtest ASSERT cannot stand in a function that returns a value. A failed fopen
  // gives a null file, so callers check stream.file before they go on.
  InputStream OpenSmallInput(const Bytes& content) {
    EXPECT_TRUE(WriteFileBytes(path_, content));
    return InputStreamOver(std::fopen(path_.c_str(), "rb"), buffer_, SmallBuffer);
  }

  OutputStream OpenSmallOutput() {
    return OutputStreamOver(std::fopen(path_.c_str(), "wb"), buffer_, SmallBuffer);
  }

  TemporaryDirectory directory_;
  const std::string path_ = directory_ / "stream.bin";
  uint8_t buffer_[SmallBuffer];
};

struct TakeCase {
  const char* name;
  std::size_t fileSize;
  std::vector<std::size_t> requests;  // all but the last are served whole
  bool lastServed;
};

class Take : public BufferedStream, public ::testing::WithParamInterface<Named<TakeCase>> {};

// Each request that is served gets exactly the file's next bytes, wherever
// the buffer's refills fall.
TEST_P(Take, ServesTheFileInOrder) {
  const TakeCase& c = GetParam();
  const Bytes content = Counting(c.fileSize);
  InputStream stream = OpenSmallInput(content);
  ASSERT_NE(stream.file, nullptr);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < c.requests.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    const bool last = i + 1 == c.requests.size();
    // One byte more than requested, as a guard: 0xEE occurs in none of these files, which hold at
    // most 40 bytes of Counting.
    Bytes got(c.requests[i] + 1, 0xEE);
    const bool served = TakeBytes(stream, got.data(), c.requests[i]);
    EXPECT_EQ(served, last ? c.lastServed : true);
    if (!served) break;
    EXPECT_EQ(Bytes(got.begin(), got.end() - 1),
              Bytes(content.begin() + offset, content.begin() + offset + c.requests[i]));
    EXPECT_EQ(got.back(), 0xEE) << "written past the request";
    offset += c.requests[i];
  }
  CloseInputStream(stream);
}

// With 8 bytes buffered, 7 then 2 takes one byte before the refill and one after, while 6 then 2
// empties the buffer exactly. OneByteShortAcrossARefill asks for 7 + 4 = 11 of 10 bytes.
INSTANTIATE_TEST_SUITE_P(
    Requests, Take,
    ::testing::Values(
        TakeCase{"FieldStraddlesARefill", 20, {7, 2, 2}, true},
        TakeCase{"FieldEndsTheBufferExactly", 20, {6, 2, 1}, true},
        TakeCase{"RequestLongerThanTheBuffer", 40, {3, 30, 7}, true},
        TakeCase{"LastByteOfTheFile", 17, {8, 8, 1}, true},
        TakeCase{"OneByteShortAcrossARefill", 10, {7, 4}, false},
        TakeCase{"NothingLeftAfterAFullBuffer", 8, {8, 1}, false},
        TakeCase{"EmptyFile", 0, {1}, false}),
    CaseName());

TEST_F(BufferedStream, ARequestCutShortStaysCut) {
  InputStream stream = OpenSmallInput(Counting(3));
  uint8_t got[4];
  EXPECT_FALSE(TakeBytes(stream, got, 4));
  // The file's three bytes did not satisfy the request for four, and now not even one is served.
  EXPECT_FALSE(TakeBytes(stream, got, 1));
  CloseInputStream(stream);
}

TEST_F(BufferedStream, InputThatDidNotOpenServesNothing) {
  InputStream stream = InputStreamOver(nullptr, buffer_, SmallBuffer);
  uint8_t got;
  EXPECT_FALSE(TakeBytes(stream, &got, 1));
}

// Writes that fill the buffer exactly, then one more byte, then one longer
// than the whole buffer: the file holds all of them in order.
TEST_F(BufferedStream, WritesThatFillTheBufferExactlyKeepEveryByte) {
  const Bytes content = Counting(3 + 5 + 1 + 20 + 8);
  OutputStream stream = OpenSmallOutput();
  ASSERT_NE(stream.file, nullptr);
  std::size_t offset = 0;
  for (const std::size_t request : {3, 5, 1, 20, 8}) {
    SCOPED_TRACE("request of " + std::to_string(request));
    EXPECT_TRUE(PutBytes(stream, content.data() + offset, request));
    offset += request;
  }
  EXPECT_EQ(stream.used, SmallBuffer) << "the last request fills the buffer and waits there";
  // The last eight bytes leave the buffer only here, so the close's result matters as much as that
  // of each put.
  EXPECT_TRUE(CloseOutputStream(stream));
  EXPECT_EQ(ReadFileBytes(path_), content);
}

TEST_F(BufferedStream, EmptyOutputClosesEmpty) {
  EXPECT_TRUE(CloseOutputStream(OpenSmallOutput()));
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_TRUE(ReadFileBytes(path_).empty());
}

TEST_F(BufferedStream, OutputThatDidNotOpenTakesNothing) {
  OutputStream stream = OutputStreamOver(nullptr, buffer_, SmallBuffer);
  const uint8_t byte = 1;
  EXPECT_FALSE(PutBytes(stream, &byte, 1));
  EXPECT_FALSE(CloseOutputStream(stream));
}

#ifndef _WIN32
// A full device refuses the buffer when it is flushed: that request and every
// later one fail, and so does the close.
TEST_F(BufferedStream, RefusedFlushFailsEveryLaterRequest) {
  OutputStream stream = OutputStreamOver(std::fopen("/dev/full", "wb"), buffer_, SmallBuffer);
  ASSERT_NE(stream.file, nullptr);
  const Bytes content = Counting(SmallBuffer + 1);
  // Eight bytes only fill the buffer, so this succeeds although the device takes nothing; the
  // ninth needs room and forces the flush that fails.
  EXPECT_TRUE(PutBytes(stream, content.data(), SmallBuffer));
  EXPECT_FALSE(PutBytes(stream, content.data() + SmallBuffer, 1));
  EXPECT_FALSE(PutBytes(stream, content.data(), 1));
  EXPECT_FALSE(CloseOutputStream(stream));
}
#endif

}  // namespace

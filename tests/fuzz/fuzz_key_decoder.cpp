// Arbitrary terminal input through the key decoder, byte by byte as the key
// source feeds it, with its pending input ended as a pause would end it
// wherever the fuzzer says. Whatever the bytes, no more keys come out than
// bytes went in, every character is one the path text holds, a stray byte is
// a byte that is part of no character, a paste never presses Enter or
// Backspace, and a dropped name's keys never carry a control.
#include <cstddef>
#include <cstdint>

#include "platform/posix/terminal/key_decoder.h"
#include "platform/path_text.h"
#include "platform/posix/terminal/pasted_path.h"

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

KeyDecoder Decoder;

struct Counts {
  std::size_t events = 0;
  std::size_t enters = 0;
  std::size_t erases = 0;
};

// A character that the path text holds as one whole character.
bool IsPathCharacter(char32_t character) {
  if (character > LargestCodePoint) return false;
  char bytes[LongestPathCharacter];
  const std::size_t size = EncodeCodePoint(character, bytes);
  uint32_t codePoint = 0;
  std::size_t scanned = 0;
  return ScanPathCharacter(bytes, size, codePoint, scanned) == CharacterScan::Complete &&
         scanned == size && codePoint == character;
}

void Drain(Counts& counts) {
  KeyEvent event{};
  while (TakeDecodedEvent(Decoder, event)) {
    const char32_t character = event.character;
    Require((character == 0x0D) == (event.key == Key::Enter));
    if (event.key == Key::StrayByte) {
      Require(character >= 0x80 && character <= 0xFF);
    } else {
      Require(IsPathCharacter(character));
    }
    if (event.key == Key::DroppedName) Require(character >= 0x20 && character != 0x7F);
    if (event.key == Key::Backspace) Require(character == 0x7F || character == 0x08);
    if (event.key == Key::Escape) Require(character == 0x1B);
    ++counts.events;
    if (event.key == Key::Enter) ++counts.enters;
    if (event.key == Key::Backspace) ++counts.erases;
  }
  Require(!HasDecodedEvent(Decoder));
}

}  // namespace

// The first byte's bits say after which bytes input pauses (bit k: after
// every byte whose index is k modulo 8); the rest are the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t pauses = data[0];
  ++data;
  --size;
  ResetKeyDecoder(Decoder);
  Counts counts;
  std::size_t lineBreaks = 0;
  std::size_t erasers = 0;
  for (std::size_t i = 0; i < size; ++i) {
    Drain(counts);
    DecodeByte(Decoder, data[i]);
    Require(Decoder.events.count <= DecodedKeyCapacity);
    if (data[i] == '\r' || data[i] == '\n') ++lineBreaks;
    if (data[i] == 0x7F || data[i] == 0x08) ++erasers;
    if ((pauses >> (i % 8) & 1) != 0 && !HasDecodedEvent(Decoder)) {
      FinishPendingInput(Decoder);
      Require(PendingInputPatience(Decoder) < 0);
    }
  }
  Drain(counts);
  FinishPendingInput(Decoder);
  Require(PendingInputPatience(Decoder) < 0);
  Drain(counts);
  Require(counts.events <= size);
  Require(counts.enters <= lineBreaks);
  Require(counts.erases <= erasers);
  return 0;
}

// Arbitrary terminal input through the key decoder, byte by byte as the key
// source feeds it, with its pending input ended as a pause would end it
// wherever the fuzzer says. Whatever the bytes, every event is one key going
// down once, no more keys come out than bytes went in, a paste never presses
// Enter or Backspace, and a dropped name's keys never carry a control.
#include <cstddef>
#include <cstdint>

#include "platform/posix/terminal/key_decoder.h"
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

void Drain(Counts& counts) {
  InputRecord event{};
  while (TakeDecodedEvent(Decoder, event)) {
    const KeyEventRecord& key = event.Event.KeyEvent;
    Require(event.EventType == KeyEventType && key.bKeyDown == 1 && key.wRepeatCount == 1);
    const auto character = static_cast<unsigned char>(key.uChar.AsciiChar);
    Require((character == 0x0D) == (key.wVirtualKeyCode == ReturnKey));
    if (key.wVirtualKeyCode == DroppedNameKey) Require(!IsControlByte(character));
    if (key.wVirtualKeyCode == BackspaceKey) Require(character == 0x7F || character == 0x08);
    ++counts.events;
    if (key.wVirtualKeyCode == ReturnKey) ++counts.enters;
    if (key.wVirtualKeyCode == BackspaceKey) ++counts.erases;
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
    Require(Decoder.eventCount <= DecodedEventCapacity);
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

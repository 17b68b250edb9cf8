// The console's queue of key events over an input descriptor: a terminal in
// raw mode, a pipe or a file, read as they come and never waited on busily.
// A wait with a time limit also reports a key that began to arrive within
// the limit and is decoded only after it: an Escape alone, a sequence, a
// character or a paste ended after it, a burst.
// Bytes that arrive together, each within BurstGapMilliseconds of the one
// before, are held until they stop and judged as one burst: a terminal writes
// a dropped file in one, while typing comes a key at a time.
#pragma once

#include <cstddef>

#include "platform/console_io.h"
#include "platform/posix/terminal/key_decoder.h"

// The longest burst held to be judged; one that fills it is typed.
constexpr std::size_t BurstCapacity = PasteCapacity;
constexpr int BurstGapMilliseconds = 10;

struct KeyEventInput {
  int descriptor;
  KeyDecoder decoder;
  unsigned char bytes[BurstCapacity];
  std::size_t byteNext;
  std::size_t byteEnd;
  long long lastByteMilliseconds;  // monotonic clock
  // bytes[byteNext, byteEnd) are a burst still held, not yet decoded.
  bool burstOpen;
  // A look found nothing to read a burst's gap or more after the last byte.
  // Only bytes read after such a pause start a burst: bytes found waiting
  // without one may be the rest of a burst too long to hold.
  bool pauseSeen;
  // End of input or a read error: from then on every read is Enter, so a line
  // ends and the final wait ends instead of waiting for ever.
  bool ended;
};

void StartKeyEventInput(KeyEventInput& input, int descriptor);
InputSource KeyEventInputSource(KeyEventInput& input);
// Drops whatever came with the last key read: the rest of its burst or of its
// paste, also what of them still arrives without a pause. What comes after
// that is left unread.
void DiscardInputUnderWay(KeyEventInput& input);

// The console's queue of key events over an input descriptor: a terminal in
// raw mode, a pipe or a file, read as they come and never waited on busily.
#pragma once

#include <cstddef>

#include "platform/console_io.h"
#include "platform/posix/key_decoder.h"

constexpr std::size_t InputByteCapacity = 256;

struct KeyEventInput {
  int descriptor;
  KeyDecoder decoder;
  unsigned char bytes[InputByteCapacity];
  std::size_t byteNext;
  std::size_t byteEnd;
  long long lastByteMilliseconds;  // monotonic clock
  // End of input or a read error: from then on every read is Enter, so a line
  // ends and the final wait ends instead of waiting for ever.
  bool ended;
};

void StartKeyEventInput(KeyEventInput& input, int descriptor);
InputSource KeyEventInputSource(KeyEventInput& input);

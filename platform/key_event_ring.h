// The key events that one piece of input makes, waiting to be read in order:
// a Windows console's record or a terminal's byte.
#pragma once

#include <cstddef>

#include "platform/console_io.h"

// The most that one piece makes is six: a lone surrogate held before a
// console record (three bytes), then the record's own character (three bytes
// at most).
constexpr std::size_t KeyEventRingCapacity = 8;

struct KeyEventRing {
  InputRecord events[KeyEventRingCapacity];
  std::size_t first;
  std::size_t count;
};

inline void ClearKeyEvents(KeyEventRing& ring) {
  ring.first = 0;
  ring.count = 0;
}

inline void PushKeyEvent(KeyEventRing& ring, const InputRecord& event) {
  ring.events[(ring.first + ring.count) % KeyEventRingCapacity] = event;
  ++ring.count;
}

// False when no event is waiting.
inline bool TakeKeyEvent(KeyEventRing& ring, InputRecord& event) {
  if (ring.count == 0) return false;
  event = ring.events[ring.first];
  ring.first = (ring.first + 1) % KeyEventRingCapacity;
  --ring.count;
  return true;
}

// The key events that one piece of input makes, waiting to be read in order:
// a Windows console's record or a terminal's byte.
#pragma once

#include <cstddef>

#include "platform/console_io.h"

// The most that one piece makes is five: a terminal's byte that shows a
// paste's end marker begun within it to be the paste's own text (four
// printable bytes, then itself). A console record makes two at most: a lone
// surrogate held before it, then its own character.
constexpr std::size_t KeyEventRingCapacity = 5;

struct KeyEventRing {
  KeyEvent events[KeyEventRingCapacity];
  std::size_t first;
  std::size_t count;
};

inline void ClearKeyEvents(KeyEventRing& ring) {
  ring.first = 0;
  ring.count = 0;
}

inline void PushKeyEvent(KeyEventRing& ring, const KeyEvent& event) {
  ring.events[(ring.first + ring.count) % KeyEventRingCapacity] = event;
  ++ring.count;
}

// False when no event is waiting.
inline bool TakeKeyEvent(KeyEventRing& ring, KeyEvent& event) {
  if (ring.count == 0) return false;
  event = ring.events[ring.first];
  ring.first = (ring.first + 1) % KeyEventRingCapacity;
  --ring.count;
  return true;
}

// The key events that input makes, waiting to be read in order, in a ring
// of a fixed capacity that each input sizes to the most it makes at once.
#pragma once

#include <cstddef>

#include "platform/console_io.h"

template <std::size_t Capacity>
struct KeyEventRing {
  KeyEvent events[Capacity];
  std::size_t first;
  std::size_t count;
};

template <std::size_t Capacity>
void ClearKeyEvents(KeyEventRing<Capacity>& ring) {
  ring.first = 0;
  ring.count = 0;
}

// False, and the event not kept, when the ring is full: an input that makes
// more than it sized its ring for loses the rest rather than another's memory.
template <std::size_t Capacity>
bool PushKeyEvent(KeyEventRing<Capacity>& ring, const KeyEvent& event) {
  if (ring.count == Capacity) return false;
  ring.events[(ring.first + ring.count) % Capacity] = event;
  ++ring.count;
  return true;
}

// False when no event is waiting.
template <std::size_t Capacity>
bool TakeKeyEvent(KeyEventRing<Capacity>& ring, KeyEvent& event) {
  if (ring.count == 0) return false;
  event = ring.events[ring.first];
  ring.first = (ring.first + 1) % Capacity;
  --ring.count;
  return true;
}

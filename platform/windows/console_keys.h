// The console's input records, in UTF-16, turned into the key events of
// console_io.h, a whole character each with its bytes in WTF-8. A character
// arrives in any of the ways a Windows console delivers it:
//   - a key going down with its UnicodeChar, a surrogate pair as two keys;
//   - VK_PACKET keys, as SendInput and pastes give them;
//   - the release of Alt that closes an Alt+numpad sequence, on which the
//     console host puts the character: how a real console delivers pasted
//     and dropped characters that the keyboard layout does not have.
// Other releases, and records that are no key, make no event.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/console_io.h"
#include "platform/key_event_ring.h"

// A record makes two events at most: a lone surrogate held before it, then
// its own character.
constexpr std::size_t ConsoleRecordKeyCapacity = 2;

struct ConsoleKeys {
  // A lead surrogate waiting for its trail, and the key that brought it.
  uint16_t heldLead;
  Key heldLeadKey;
  KeyEventRing<ConsoleRecordKeyCapacity> events;
};

// Makes the events of one record, behind those still waiting. Only to be
// called when none is waiting.
void TakeConsoleRecord(ConsoleKeys& keys, const INPUT_RECORD& record);
// False when no event is waiting.
bool TakeConsoleKeyEvent(ConsoleKeys& keys, KeyEvent& event);

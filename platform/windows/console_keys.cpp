#include "platform/windows/console_keys.h"

#include "platform/path_text.h"

namespace {

// A character as key-down events, one for each of its bytes.
void QueueCharacter(ConsoleKeys& keys, uint32_t codePoint, uint16_t virtualKey) {
  char bytes[LongestPathCharacter];
  const std::size_t size = EncodeCodePoint(codePoint, bytes);
  for (std::size_t i = 0; i < size; ++i) PushKeyEvent(keys.events, KeyDownEvent(bytes[i], virtualKey));
}

// A lead surrogate whose trail did not come is a character of its own.
void ReleaseHeldLead(ConsoleKeys& keys) {
  if (keys.heldLead == 0) return;
  QueueCharacter(keys, keys.heldLead, keys.heldLeadKey);
  keys.heldLead = 0;
}

}  // namespace

void TakeConsoleRecord(ConsoleKeys& keys, const INPUT_RECORD& record) {
  InputRecord event{};
  event.EventType = record.EventType;
  if (record.EventType != KEY_EVENT) {
    PushKeyEvent(keys.events, event);
    return;
  }
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  const uint16_t unit = static_cast<uint16_t>(key.uChar.UnicodeChar);
  const bool closesAltNumpad = !key.bKeyDown && key.wVirtualKeyCode == VK_MENU && unit != 0;
  // Releases, and keys that type nothing (Alt and the numpad's digits between
  // two halves of a pair among them), leave a held lead waiting.
  if ((!key.bKeyDown && !closesAltNumpad) || unit == 0) {
    event.Event.KeyEvent.bKeyDown = key.bKeyDown;
    event.Event.KeyEvent.wRepeatCount = key.wRepeatCount;
    event.Event.KeyEvent.wVirtualKeyCode = key.wVirtualKeyCode;
    PushKeyEvent(keys.events, event);
    return;
  }
  // The character on Alt's release came without a key of its own: as Alt it
  // would be taken for the modifier.
  const uint16_t virtualKey = closesAltNumpad ? uint16_t{PacketKey} : key.wVirtualKeyCode;
  if (IsTrailSurrogate(unit) && keys.heldLead != 0) {
    QueueCharacter(keys, JoinSurrogates(keys.heldLead, unit), virtualKey);
    keys.heldLead = 0;
    return;
  }
  ReleaseHeldLead(keys);
  if (IsLeadSurrogate(unit)) {
    keys.heldLead = unit;
    keys.heldLeadKey = virtualKey;
    // The key went down, but its character waits for the trail.
    PushKeyEvent(keys.events, KeyDownEvent(0, virtualKey));
    return;
  }
  QueueCharacter(keys, unit, virtualKey);
}

bool TakeConsoleKeyEvent(ConsoleKeys& keys, InputRecord& event) {
  return TakeKeyEvent(keys.events, event);
}

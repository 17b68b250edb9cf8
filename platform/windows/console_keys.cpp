#include "platform/windows/console_keys.h"

#include "platform/path_text.h"

namespace {

// The keys the line editor tells apart; the rest are alike to it.
Key KeyOf(WORD virtualKey) {
  switch (virtualKey) {
    case VK_RETURN:
      return Key::Enter;
    case VK_BACK:
      return Key::Backspace;
    case VK_ESCAPE:
      return Key::Escape;
    case VK_SHIFT:
      return Key::Shift;
    case VK_CONTROL:
      return Key::Control;
    case VK_MENU:
      return Key::Alt;
    default:
      return Key::Other;
  }
}

// The character's bytes are made here, once, from the units that made it.
void Push(ConsoleKeys& keys, Key key, char32_t character) {
  PushKeyEvent(keys.events, CharacterKeyEvent(key, character));
}

// A lead surrogate whose trail did not come is a character of its own.
void ReleaseHeldLead(ConsoleKeys& keys) {
  if (keys.heldLead == 0) return;
  Push(keys, keys.heldLeadKey, keys.heldLead);
  keys.heldLead = 0;
}

}  // namespace

void TakeConsoleRecord(ConsoleKeys& keys, const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  const uint16_t unit = static_cast<uint16_t>(key.uChar.UnicodeChar);
  const bool closesAltNumpad = !key.bKeyDown && key.wVirtualKeyCode == VK_MENU && unit != 0;
  // Releases, and keys that type nothing (Alt and the numpad's digits between
  // two halves of a pair among them), leave a held lead waiting.
  if (!key.bKeyDown && !closesAltNumpad) return;
  if (unit == 0) {
    Push(keys, KeyOf(key.wVirtualKeyCode), 0);
    return;
  }
  // The character on Alt's release came without a key of its own: as Alt it
  // would be taken for the modifier.
  const Key which = closesAltNumpad ? Key::Other : KeyOf(key.wVirtualKeyCode);
  if (IsTrailSurrogate(unit) && keys.heldLead != 0) {
    Push(keys, which, JoinSurrogates(keys.heldLead, unit));
    keys.heldLead = 0;
    return;
  }
  ReleaseHeldLead(keys);
  if (IsLeadSurrogate(unit)) {
    keys.heldLead = unit;
    keys.heldLeadKey = which;
    // The key went down, but its character waits for the trail.
    Push(keys, which, 0);
    return;
  }
  Push(keys, which, unit);
}

bool TakeConsoleKeyEvent(ConsoleKeys& keys, KeyEvent& event) {
  return TakeKeyEvent(keys.events, event);
}

// Arbitrary console input records through their decoding into key events.
// Whatever the records, the queue never overflows, a record that is no key
// or a key's release (but Alt's that closes a number on the numpad) gives
// none, and the characters' bytes that come out are exactly the UTF-16
// units that the records typed, in WTF-8, a surrogate pair whose halves came
// in two records as one character.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/path_text.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/wide_text.h"

// The names of the Windows build: a lone surrogate is a character of its own.
const bool NamesHoldLoneSurrogates = true;

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// Eight bytes a record: its kind, whether it goes down, its key, its unit.
constexpr std::size_t RecordBytes = 8;
constexpr std::size_t MostRecords = 512;

ConsoleKeys Keys;
wchar_t Units[MostRecords + 1];
char Expected[4 * MostRecords + 1];

INPUT_RECORD RecordAt(const uint8_t* bytes) {
  INPUT_RECORD record{};
  // Mostly key events; now and then any other kind.
  record.EventType = (bytes[0] & 0x0F) != 0 ? KEY_EVENT : static_cast<WORD>(bytes[0] >> 4);
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = bytes[1] & 1;
  key.wRepeatCount = bytes[2];
  key.wVirtualKeyCode = (bytes[1] & 2) != 0 ? VK_MENU : bytes[3];
  key.uChar.UnicodeChar = static_cast<WCHAR>(bytes[4] | bytes[5] << 8);
  key.dwControlKeyState = bytes[6];
  return record;
}

// The unit that the record types, 0 for none: a key going down, or Alt's
// release that closes a number typed on the numpad.
uint16_t TypedUnit(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return 0;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  if (key.bKeyDown == 0 && key.wVirtualKeyCode != VK_MENU) return 0;
  return key.uChar.UnicodeChar;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::size_t records = size / RecordBytes < MostRecords ? size / RecordBytes : MostRecords;
  Keys = ConsoleKeys{};
  std::string characters;
  std::size_t unitCount = 0;
  for (std::size_t i = 0; i < records; ++i) {
    const INPUT_RECORD record = RecordAt(data + i * RecordBytes);
    const uint16_t unit = TypedUnit(record);
    if (unit != 0) Units[unitCount++] = static_cast<wchar_t>(unit);
    TakeConsoleRecord(Keys, record);
    Require(Keys.events.count <= ConsoleRecordKeyCapacity);
    const bool goesDown = record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0;
    if (!goesDown && unit == 0) Require(Keys.events.count == 0);
    KeyEvent event{};
    while (TakeConsoleKeyEvent(Keys, event)) {
      Require(event.key != Key::StrayByte && event.key != Key::DroppedName);
      Require((event.character == 0) == (event.size == 0));
      characters.append(event.bytes, event.size);
    }
  }
  // A lead surrogate still held waits for its trail: not typed yet.
  if (Keys.heldLead != 0) {
    Require(unitCount > 0 && static_cast<uint16_t>(Units[unitCount - 1]) == Keys.heldLead);
    --unitCount;
  }
  Require(NarrowText(Units, unitCount, Expected, sizeof Expected));
  Require(characters == Expected);
  return 0;
}

// Key events as the tests write and compare them: one key going down, and
// the keys that a text's characters make, split as the path text splits it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/path_text.h"

inline bool operator==(const KeyEvent& a, const KeyEvent& b) {
  return a.key == b.key && a.character == b.character;
}

inline bool operator!=(const KeyEvent& a, const KeyEvent& b) {
  return !(a == b);
}

inline const char* KeyName(Key key) {
  switch (key) {
    case Key::Other:
      return "Other";
    case Key::Enter:
      return "Enter";
    case Key::Backspace:
      return "Backspace";
    case Key::Escape:
      return "Escape";
    case Key::Shift:
      return "Shift";
    case Key::Control:
      return "Control";
    case Key::Alt:
      return "Alt";
    case Key::DroppedName:
      return "DroppedName";
    case Key::StrayByte:
      return "StrayByte";
  }
  return "?";
}

inline std::ostream& operator<<(std::ostream& out, const KeyEvent& event) {
  return out << '{' << KeyName(event.key) << ", U+" << std::hex
             << static_cast<uint32_t>(event.character) << std::dec << '}';
}

inline KeyEvent Pressed(char32_t character, Key key = Key::Other) {
  return KeyEvent{key, character};
}

// Each character of text as one key, a byte that is part of no character
// (one cut short by the text's end too) as a stray byte.
inline std::vector<KeyEvent> CharacterKeys(const std::string& text, Key key = Key::Other) {
  std::vector<KeyEvent> keys;
  std::size_t at = 0;
  while (at < text.size()) {
    uint32_t codePoint = StrayByte;
    const std::size_t size = NextPathCharacter(text.data() + at, text.size() - at, codePoint);
    if (codePoint == StrayByte) {
      keys.push_back(KeyEvent{Key::StrayByte, static_cast<unsigned char>(text[at])});
    } else {
      keys.push_back(KeyEvent{key, codePoint});
    }
    at += size;
  }
  return keys;
}

// The key's character as the bytes of the path text: a stray byte as
// itself, a key without a character as a NUL.
inline std::string TextOf(const KeyEvent& event) {
  if (event.key == Key::StrayByte) return std::string(1, static_cast<char>(event.character));
  char bytes[LongestPathCharacter];
  return std::string(bytes, EncodeCodePoint(event.character, bytes));
}

// Key events as the tests write and compare them: one key going down, and
// the keys that a text's characters make, split as the path text splits it.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/path_text.h"

inline bool operator==(const KeyEvent& a, const KeyEvent& b) {
  return a.key == b.key && a.character == b.character && a.size == b.size &&
         std::memcmp(a.bytes, b.bytes, a.size) == 0;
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
    case Key::ConsoleGone:
      return "ConsoleGone";
  }
  return "?";
}

inline std::ostream& operator<<(std::ostream& out, const KeyEvent& event) {
  out << '{' << KeyName(event.key) << ", U+" << std::hex << static_cast<uint32_t>(event.character);
  for (std::size_t i = 0; i < event.size; ++i) {
    out << (i == 0 ? ", " : " ") << static_cast<unsigned>(static_cast<unsigned char>(event.bytes[i]));
  }
  return out << std::dec << '}';
}

inline KeyEvent Pressed(char32_t character, Key key = Key::Other) {
  return CharacterKeyEvent(key, character);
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
      keys.push_back(CharacterKeyEvent(Key::StrayByte, static_cast<unsigned char>(text[at])));
    } else {
      KeyEvent event{key, codePoint, {}, static_cast<unsigned char>(size)};
      std::memcpy(event.bytes, text.data() + at, size);
      keys.push_back(event);
    }
    at += size;
  }
  return keys;
}

// The key's character as the bytes of the path text: a stray byte as
// itself, a key without a character as a NUL.
inline std::string TextOf(const KeyEvent& event) {
  if (event.size == 0) return std::string(1, '\0');
  return std::string(event.bytes, event.size);
}

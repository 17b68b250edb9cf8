#include "console/path_line_editor.h"

#include <cctype>
#include <cstdint>

namespace {

constexpr char CarriageReturn = 0x0D;
constexpr char DoubleQuote = 0x22;

InputRecord NextEvent(const InputSource& input) {
  while (!input.waitForEvent(input.context, PathLineWaitMilliseconds)) {
  }
  InputRecord event{};
  input.readEvent(input.context, event);
  return event;
}

}  // namespace

// The order of the tests decides the edges: Enter is judged by its character
// whatever its key, modifiers and Backspace by their key whatever their character.
std::string ReadPathLine(const InputSource& input, std::FILE* output) {
  std::string path;
  for (;;) {
    const InputRecord event = NextEvent(input);
    if (event.EventType != KeyEventType) continue;
    const KeyEventRecord& key = event.Event.KeyEvent;
    if (key.bKeyDown == 0) continue;
    const char c = key.uChar.AsciiChar;
    if (c == CarriageReturn) return path;
    const uint16_t code = key.wVirtualKeyCode;
    if (code == ShiftKey || code == ControlKey || code == AltKey) continue;
    if (c == DoubleQuote) continue;
    if (code == BackspaceKey) {
      if (!path.empty()) {
        path.pop_back();
        std::fputs("\b \b", output);
      }
      continue;
    }
    if (std::isprint(static_cast<unsigned char>(c))) {
      path.push_back(c);
      std::fputc(c, output);
    }
  }
}

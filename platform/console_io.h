// The console: its text output is the process's standard output; its input
// is a queue of key and other events in the shape of a Windows INPUT_RECORD.
#pragma once

#include <cstdint>

// An event's kind, as Windows numbers it.
enum InputEventType : uint16_t {
  KeyEventType = 0x0001,
  MouseEventType = 0x0002,
  WindowBufferSizeEventType = 0x0004,
  MenuEventType = 0x0008,
  FocusEventType = 0x0010,
};

// The virtual-key codes that input speaks of, as Windows numbers them: those
// the editor tells apart and some it must not take for them.
enum VirtualKey : uint16_t {
  UnnamedKey = 0x00,  // one that a terminal's bytes do not name
  BackspaceKey = 0x08,
  ReturnKey = 0x0D,
  ShiftKey = 0x10,
  ControlKey = 0x11,
  AltKey = 0x12,
  EscapeKey = 0x1B,
  LeftArrowKey = 0x25,
  DeleteKey = 0x2E,
  LetterAKey = 0x41,
  QuoteKey = 0xDE,
};

struct KeyEventRecord {
  int32_t bKeyDown;
  uint16_t wRepeatCount;
  uint16_t wVirtualKeyCode;
  union {
    char AsciiChar;
  } uChar;
};

struct InputRecord {
  uint16_t EventType;
  union {
    KeyEventRecord KeyEvent;
  } Event;
};

// One press of a key: down, once, with the character it types (0 for none).
inline InputRecord KeyDownEvent(char character, uint16_t virtualKey) {
  InputRecord event{};
  event.EventType = KeyEventType;
  event.Event.KeyEvent.bKeyDown = 1;
  event.Event.KeyEvent.wRepeatCount = 1;
  event.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  event.Event.KeyEvent.uChar.AsciiChar = character;
  return event;
}

constexpr int InfiniteWait = -1;

// The program's one exit status, on every way out: also when the console or
// terminal it reads goes away, or a wait on it fails.
constexpr int ProgramExitStatus = 1;

// A queue of input events. waitForEvent returns true when at least one event
// is queued, within timeoutMilliseconds or, for InfiniteWait, without limit;
// readEvent removes the oldest queued event.
struct InputSource {
  void* context;
  bool (*waitForEvent)(void* context, int timeoutMilliseconds);
  void (*readEvent)(void* context, InputRecord& event);
};

// Gives the process its console and binds standard output to it, unbuffered.
// True when standard output is bound to the console and must be closed by
// CloseConsole.
bool OpenConsole();
// After OpenConsole: false when no console could be had (its output or its
// input is none), so that nothing could be shown or waited for there. A
// POSIX program always has its terminal, or the pipes or files it was given.
bool HasConsole();
// After GetConsoleInput: true when the input is typed (a terminal or a
// console), false for a pipe or a file.
bool InputIsTyped();
void SetConsoleTitleText(const char* title);
InputSource GetConsoleInput();
void CloseConsole(bool closeOutput);

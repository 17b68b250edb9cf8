// The console: its text output is the process's standard output; its input
// is a queue of key and other events in the shape of a Windows INPUT_RECORD.
#pragma once

#include <cstdint>

constexpr uint16_t KeyEventType = 0x0001;
constexpr uint16_t MouseEventType = 0x0002;
constexpr uint16_t WindowBufferSizeEventType = 0x0004;
constexpr uint16_t MenuEventType = 0x0008;
constexpr uint16_t FocusEventType = 0x0010;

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

constexpr int InfiniteWait = -1;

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
void SetConsoleTitleText(const char* title);
InputSource GetConsoleInput();
void CloseConsole(bool closeOutput);

// The console: its text output takes UTF-8 text; its input is a queue of
// key and other events in the shape of a Windows INPUT_RECORD.
#pragma once

#include <cstddef>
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
  PacketKey = 0xE7,  // a character that came without a key of its own
  // Unassigned by Windows: a byte of a dropped file's name, as a terminal's
  // drop was decoded into it. Its double quotes are the name's own.
  DroppedNameKey = 0x0E,
};

// A key's character comes as the bytes of the path text (platform/path_text.h),
// one event a byte: a character of several bytes is that many events.
struct KeyEventRecord {
  int32_t bKeyDown;
  uint16_t wRepeatCount;
  uint16_t wVirtualKeyCode;
  union {
    char AsciiChar;  // one byte of the character; 0 for a key that types none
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

// The exit status that the run has earned so far, which every way out takes:
// also the platform's own, when the console or terminal it reads goes away
// or a wait on it fails. 1 until every file given has converted.
extern int ProgramExitStatus;

// A queue of input events. waitForEvent returns true when at least one event
// is queued, within timeoutMilliseconds or, for InfiniteWait, without limit;
// readEvent removes the oldest queued event.
struct InputSource {
  void* context;
  bool (*waitForEvent)(void* context, int timeoutMilliseconds);
  void (*readEvent)(void* context, InputRecord& event);
};

// Gives the process its console. True when it opened a console output of its
// own, which CloseConsole closes.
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

// Writes UTF-8 text to the console, where it shows at once: every text that
// the program shows goes through here.
void WriteConsoleText(const char* text, std::size_t length);
void WriteConsoleText(const char* text);
// Where a command line that asks for no conversion (the help, the version,
// a wrong command line, a check) is answered: true for the standard streams,
// as this system's console programs answer, with no console and no wait
// (POSIX; Windows when its standard output is a file or a pipe); false for
// the program's own console, as a windowed Windows program has no others.
bool AnswersGoToStandardStreams();
// Writes an answer there whole, a wrong command line's where this system
// says errors; false when it could not be written.
bool WriteAnswerText(const char* text, bool isError);
// Says on standard error, where it can take it, that an answer could not be written.
void WriteAnswerFailure(const char* text);

// A cell of the console: its row, counted from any row that stays put, and
// its column, from 0 at the left.
struct CellPlace {
  int row;
  int column;
};

// The console's text output as the line editor needs it, to erase what it
// echoed also across the end of a row.
struct TextOutput {
  void* context;
  void (*write)(void* context, const char* text, std::size_t length);
  // The cells in a row; 0 where rows do not end (a file, a pipe).
  int (*columns)(void* context);
  // Where the next character will stand, where the console can tell (a
  // Windows console); false where it cannot (a terminal), and the editor
  // then reckons places from the cells that it wrote.
  bool (*cursor)(void* context, CellPlace& place);
  // Blanks the cells from `from` up to `to`, where the cursor stands, over the
  // ends of rows, and leaves the cursor at `from`.
  void (*erase)(void* context, CellPlace from, CellPlace to);
  // True once after each change of the console's size, which a width read
  // alone may miss (narrowed and widened again between two reads); null
  // where nothing tells of one.
  bool (*resized)(void* context);
};

TextOutput GetConsoleOutput();

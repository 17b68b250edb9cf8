// The console: its text output takes UTF-8 text; its input is a queue of
// key events.
#pragma once

#include <cstddef>
#include <string>

#include "platform/path_text.h"

// The keys that input tells apart. Every event is a key going down: a key's
// release, and input that is no key, the platform takes itself.
enum class Key : unsigned char {
  Other,  // any other key, with the character it types or none
  Enter,
  Backspace,
  Escape,
  Shift,
  Control,
  Alt,
  // A character of a dropped file's name, as a terminal's drop was decoded
  // into it: its double quotes are the name's own.
  DroppedName,
  // A byte that is part of no character, which a POSIX name may hold: the
  // character is that byte's value.
  StrayByte,
  // The console or terminal has gone (its window closed, its connection
  // dropped, a wait on it failed): nothing more comes, every later read says
  // so again, and nothing read before it is to be acted on.
  ConsoleGone,
};

struct KeyEvent {
  Key key;
  // The character the key types, a lone surrogate too where names hold one
  // (platform/path_text.h); 0 for a key that types none.
  char32_t character;
  // Its bytes, as the path text holds it, a stray byte as itself: the
  // platform decodes a character once, and the line editor takes these.
  // None for a key that types no character.
  char bytes[LongestPathCharacter];
  unsigned char size;
};

// The event of a key that types the character (0: none), its bytes made from
// its code point, a stray byte's from its value.
inline KeyEvent CharacterKeyEvent(Key key, char32_t character) {
  KeyEvent event{key, character, {}, 0};
  if (key == Key::StrayByte) {
    event.bytes[0] = static_cast<char>(character);
    event.size = 1;
  } else if (character != 0) {
    event.size = static_cast<unsigned char>(EncodeCodePoint(character, event.bytes));
  }
  return event;
}

// The character that Enter types, which ends the line whatever its key.
constexpr char32_t CarriageReturn = 0x0D;

constexpr int InfiniteWait = -1;

// A queue of input. waitForEvent returns true when at least one piece is
// queued, within timeoutMilliseconds or, for InfiniteWait, without limit;
// readEvent removes the oldest: true when it was a key going down, false for
// what the platform takes itself (a release, the mouse, a change of size).
// Once the console has gone, every wait finds input and every read is
// Key::ConsoleGone.
struct InputSource {
  void* context;
  bool (*waitForEvent)(void* context, int timeoutMilliseconds);
  bool (*readEvent)(void* context, KeyEvent& event);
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
// Blanks the cells cells back from the cursor within its row, where the
// cursor is left: back, blank, back again ("\b \b" a cell), as every
// terminal and console takes it.
void AppendBackspaceErase(std::string& text, int cells);
// Blanks the cells from `from` up to `to`, where the cursor stands, on a
// terminal that is told no place and tells none: up to the row, to the
// column, and everything from there on blanked, wherever the terminal put
// the cursor within the row; for one that takes no escape sequences,
// backspaces, which reach as far as the row's start.
void AppendTerminalErase(std::string& text, CellPlace from, CellPlace to,
                         bool takesEscapeSequences);

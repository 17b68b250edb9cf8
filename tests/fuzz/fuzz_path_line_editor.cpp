// Arbitrary key events through the path line editor, on a console that tells
// where its cursor stands and draws each character in the cells Unicode
// gives it, a mark that takes none into the cell before. Whatever the keys:
// the path holds no control and no double quote, the row shows the prompt's
// mark and the path as its echo shows it (stray bytes as U+FFFD) and nothing
// after, and Backspace over everything empties both.
//
// The bytes are the events: 0x08 Backspace, 0x0A a wait that finds nothing,
// 0x0D a wait during which the console's width changes, 0x0B input that is
// no key, 0x0E the next character as a dropped name's (which is never a
// control), 0x0F and the three bytes after it a key with any value for its
// character but CR's; any other begins the key of the character of the path
// text that it starts, or of a stray byte (the double quote and controls
// among them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/path_line_editor.h"
#include "console/text_cells.h"
#include "platform/path_text.h"

namespace {

constexpr std::size_t LongestInput = 4096;
constexpr char PromptMark[] = ">";
constexpr uint8_t BackspaceByte = 0x08;
constexpr uint8_t IdleByte = 0x0A;
constexpr uint8_t ResizeByte = 0x0D;
constexpr uint8_t NoKeyByte = 0x0B;
constexpr uint8_t DroppedByte = 0x0E;
constexpr uint8_t AnyValueByte = 0x0F;

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// One row of cells; the right half of a wide character holds "".
struct Console {
  std::vector<std::string> cells;
  int cursor = 0;
  int columns = 80;
  bool resized = false;
  ClusterState cluster{};
};

std::string& CellAt(Console& console, int column) {
  if (static_cast<std::size_t>(column) >= console.cells.size()) {
    console.cells.resize(static_cast<std::size_t>(column) + 1, " ");
  }
  return console.cells[static_cast<std::size_t>(column)];
}

void Draw(Console& console, const char* bytes, std::size_t size, uint32_t codePoint) {
  const ClusterStep step = TakeClusterCharacter(console.cluster, codePoint);
  const int cells = step.joinsPictograph ? 0 : EchoCells(codePoint);
  if (cells == 0) {
    if (console.cursor > 0) CellAt(console, console.cursor - 1).append(bytes, size);
    return;
  }
  CellAt(console, console.cursor).assign(bytes, size);
  for (int i = 1; i < cells; ++i) CellAt(console, console.cursor + i) = "";
  console.cursor += cells;
}

void WriteText(void* context, const char* text, std::size_t length) {
  Console& console = *static_cast<Console*>(context);
  for (std::size_t at = 0; at < length;) {
    if (text[at] == '\b') {
      if (console.cursor > 0) --console.cursor;
      console.cluster = ClusterState{};
      ++at;
    } else if (text[at] == '\r' && at + 1 < length && text[at + 1] == '\n') {
      // A new row: the one before is left behind.
      console.cells.clear();
      console.cursor = 0;
      console.cluster = ClusterState{};
      at += 2;
    } else {
      uint32_t codePoint = StrayByte;
      const std::size_t size = NextPathCharacter(text + at, length - at, codePoint);
      Require(codePoint != StrayByte && codePoint != '\r' && codePoint != '\n');
      Draw(console, text + at, size, codePoint);
      at += size;
    }
  }
}

int Columns(void* context) { return static_cast<Console*>(context)->columns; }

bool Cursor(void* context, CellPlace& place) {
  place = CellPlace{0, static_cast<Console*>(context)->cursor};
  return true;
}

void Erase(void* context, CellPlace from, CellPlace to) {
  Console& console = *static_cast<Console*>(context);
  Require(from.row == 0 && to.row == 0 && from.column <= to.column);
  for (int column = from.column; column < to.column; ++column) CellAt(console, column) = " ";
  console.cursor = from.column;
  console.cluster = ClusterState{};
}

bool Resized(void* context) {
  Console& console = *static_cast<Console*>(context);
  const bool resized = console.resized;
  console.resized = false;
  return resized;
}

struct Keys {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t next;
  std::size_t backspaces;  // after the bytes, before Enter
  Console* console;
  bool droppedQuote;  // a dropped name's double quote, which is the name's own
};

bool WaitForKey(void* context, int) {
  Keys& keys = *static_cast<Keys*>(context);
  if (keys.next >= keys.size) return true;
  const uint8_t byte = keys.bytes[keys.next];
  if (byte != IdleByte && byte != ResizeByte) return true;
  if (byte == ResizeByte) {
    keys.console->columns = keys.console->columns == 80 ? 20 : 80;
    keys.console->resized = true;
  }
  ++keys.next;
  return false;
}

// The key of the character that begins at byte at, or of a stray byte; its
// size in bytes.
std::size_t CharacterKeyAt(const Keys& keys, std::size_t at, Key key, KeyEvent& event) {
  const char* text = reinterpret_cast<const char*>(keys.bytes + at);
  uint32_t codePoint = StrayByte;
  const std::size_t size = NextPathCharacter(text, keys.size - at, codePoint);
  event = codePoint == StrayByte ? CharacterKeyEvent(Key::StrayByte, static_cast<unsigned char>(text[0]))
                                 : CharacterKeyEvent(key, codePoint);
  return size;
}

// A dropped name's character, when the bytes after the mark begin one.
bool DroppedKey(Keys& keys, KeyEvent& event) {
  if (keys.next + 1 >= keys.size) return false;
  const std::size_t size = CharacterKeyAt(keys, keys.next + 1, Key::DroppedName, event);
  if (event.key != Key::StrayByte && IsControlCharacter(event.character)) return false;
  keys.next += 1 + size;
  if (event.character == '"') keys.droppedQuote = true;
  return true;
}

// A key with any value for its character, but Enter's.
bool AnyValueKey(Keys& keys, KeyEvent& event) {
  if (keys.next + 3 >= keys.size) return false;
  const uint8_t* value = keys.bytes + keys.next + 1;
  event = CharacterKeyEvent((value[0] & 0x80) != 0 ? Key::StrayByte : Key::Other,
                             static_cast<char32_t>((value[0] & 0x7F) << 16 | value[1] << 8 | value[2]));
  if (event.character == CarriageReturn) return false;
  // Only what the platform makes: a character of the path text, or a byte
  // that is part of none.
  uint32_t codePoint = 0;
  std::size_t size = 0;
  if (event.key == Key::StrayByte ? event.character < 0x80 || event.character > 0xFF
                                  : event.character > LargestCodePoint ||
                                        ScanPathCharacter(event.bytes, event.size, codePoint, size) !=
                                            CharacterScan::Complete) {
    return false;
  }
  keys.next += 4;
  return true;
}

bool ReadKey(void* context, KeyEvent& event) {
  Keys& keys = *static_cast<Keys*>(context);
  if (keys.next < keys.size) {
    const uint8_t byte = keys.bytes[keys.next];
    if (byte == BackspaceByte) {
      ++keys.next;
      event = CharacterKeyEvent(Key::Backspace, '\b');
    } else if (byte == NoKeyByte) {
      ++keys.next;
      event = CharacterKeyEvent(Key::Other, 'm');
      return false;
    } else if (!(byte == DroppedByte && DroppedKey(keys, event)) &&
               !(byte == AnyValueByte && AnyValueKey(keys, event))) {
      keys.next += CharacterKeyAt(keys, keys.next, Key::Other, event);
    }
  } else if (keys.backspaces > 0) {
    --keys.backspaces;
    event = CharacterKeyEvent(Key::Backspace, '\b');
  } else {
    event = CharacterKeyEvent(Key::Enter, '\r');
  }
  return true;
}

// The row from its start to the cursor, and whether every cell after is blank.
std::string Shown(const Console& console, bool& blankAfter) {
  std::string shown;
  blankAfter = true;
  for (std::size_t i = 0; i < console.cells.size(); ++i) {
    if (static_cast<int>(i) < console.cursor) {
      shown += console.cells[i];
    } else if (console.cells[i] != " " && console.cells[i] != "") {
      blankAfter = false;
    }
  }
  return shown;
}

std::string RunEditor(const uint8_t* data, std::size_t size, std::size_t backspaces,
                      std::string& shown, bool& droppedQuote) {
  Console console;
  console.cells.push_back(PromptMark);
  console.cursor = 1;
  Keys keys{data, size, 0, backspaces, &console, false};
  const InputSource input{&keys, WaitForKey, ReadKey};
  const TextOutput output{&console, WriteText, Columns, Cursor, Erase, Resized};
  const std::string path = ReadPathLine(input, output, PromptMark);
  bool blankAfter = false;
  shown = Shown(console, blankAfter);
  Require(blankAfter);
  droppedQuote = keys.droppedQuote;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > LongestInput) return 0;
  std::string shown;
  bool droppedQuote = false;
  const std::string path = RunEditor(data, size, 0, shown, droppedQuote);
  Require(path.size() <= PathLineCapacity);
  for (std::size_t at = 0; at < path.size();) {
    uint32_t codePoint = StrayByte;
    at += NextPathCharacter(path.data() + at, path.size() - at, codePoint);
    Require(codePoint == StrayByte || !IsControlCharacter(codePoint));
    Require(codePoint != '"' || droppedQuote);
  }
  Require(shown == PromptMark + EchoText(path));
  // Every key a Backspace could need, and one more.
  const std::string emptied = RunEditor(data, size, size + 1, shown, droppedQuote);
  Require(emptied.empty());
  Require(shown == PromptMark);
  return 0;
}

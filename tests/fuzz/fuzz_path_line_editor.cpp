// Arbitrary key events through the path line editor, judged against what
// the editor must do: the path it returns, and what two consoles show.
//   - A terminal that measures each character alone, as xterm does, and never
//     tells where its cursor stands (tests/support/model_terminal.h), so
//     that the editor counts cells itself, as on POSIX; its erases are the
//     bytes a POSIX terminal is sent. After each Backspace, and at the end,
//     the line shows the prompt's mark and the path's echo and nothing else,
//     the rows above it untouched, and that Backspace wrote at most one
//     row's redraw.
//   - A console that tells where its cursor stands and draws a cluster that
//     an emoji began in that emoji's cells, as Windows does: at the end its
//     row shows the same.
//   - Output with no row width, a file: each Backspace writes no more than
//     its cluster's cells take.
// The path is what a model of the editor's rules gives: every character but
// controls and the double quote (a dropped name's own but), none past the
// line's capacity until an erase, none that would join the path's end into
// a character the echo never showed; Backspace takes the last grapheme
// cluster.
//
// The first two bytes give the terminal's two widths (2 to 101 columns),
// between which a resize goes. Then the events: 0x08 Backspace, 0x0A a wait
// that finds nothing, 0x0D a wait during which the width changes, 0x0B
// input that is no key, 0x0E the next character as a dropped name's, 0x0F
// and the three bytes after it a key with any character of the path text
// (or any stray byte, the first's top bit set), 0x0C N and a character that
// character (N + 1) * 16 times, 0x10 N (N + 1) * 16 Backspaces; any other
// begins the key of the character of the path text that it starts, or of a
// stray byte (the double quote and controls among them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/path_line_editor.h"
#include "console/text_cells.h"
#include "platform/path_text.h"
#include "tests/support/model_terminal.h"

namespace {

constexpr std::size_t LongestInput = 4096;
constexpr char PromptMark[] = ">";
constexpr uint8_t BackspaceByte = 0x08;
constexpr uint8_t IdleByte = 0x0A;
constexpr uint8_t ResizeByte = 0x0D;
constexpr uint8_t NoKeyByte = 0x0B;
constexpr uint8_t DroppedByte = 0x0E;
constexpr uint8_t AnyValueByte = 0x0F;
constexpr uint8_t RepeatByte = 0x0C;
constexpr uint8_t BackspacesByte = 0x10;
constexpr std::size_t RepeatUnit = 16;
// Past this length the line is judged after every so many erases only.
constexpr std::size_t LongLine = 256;
constexpr std::size_t ErasesBetweenJudgements = 1024;

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// The editor's rules, kept apart from the editor: the path, its clusters
// and what decided how each joined the path before it.
struct ModelLine {
  std::string path;
  bool full = false;
  std::vector<std::size_t> clusterStarts;
  std::vector<ClusterState> statesBefore;
  ClusterState state{};
};

// True when the character, put after the path, would not stand as a
// character of its own: one that begins in the path's last bytes reaches
// into it, or a lead surrogate ends the path and it is a trail.
bool JoinsTheEnd(const std::string& path, const char* bytes, std::size_t size, uint32_t codePoint) {
  const std::size_t kept = path.size() < LongestPathCharacter ? path.size() : LongestPathCharacter - 1;
  const std::string tail = path.substr(path.size() - kept) + std::string(bytes, size);
  for (std::size_t at = 0; at < kept; ++at) {
    uint32_t before = StrayByte;
    const std::size_t taken = NextPathCharacter(tail.data() + at, tail.size() - at, before);
    if (taken > kept - at) return true;
    if (taken == kept - at && IsLeadSurrogate(before) && IsTrailSurrogate(codePoint)) return true;
  }
  return false;
}

void ModelTake(ModelLine& line, const KeyEvent& key) {
  const uint32_t codePoint = key.key == Key::StrayByte ? StrayByte : key.character;
  if (codePoint != StrayByte && IsControlCharacter(codePoint)) return;
  if (codePoint == '"' && key.key != Key::DroppedName) return;
  if (line.full || line.path.size() + key.size > PathLineCapacity) {
    line.full = true;
    return;
  }
  if (JoinsTheEnd(line.path, key.bytes, key.size, codePoint)) return;
  const ClusterState before = line.state;
  if (TakeClusterCharacter(line.state, codePoint).startsCluster) {
    line.clusterStarts.push_back(line.path.size());
    line.statesBefore.push_back(before);
  }
  line.path.append(key.bytes, key.size);
}

// The cells that the last cluster's echo takes.
int LastClusterCells(const ModelLine& line) {
  ClusterState state = line.statesBefore.back();
  int cells = 0;
  for (std::size_t at = line.clusterStarts.back(); at < line.path.size();) {
    uint32_t codePoint = StrayByte;
    at += NextPathCharacter(line.path.data() + at, line.path.size() - at, codePoint);
    cells += TakeEchoCharacter(state, codePoint).cells;
  }
  return cells;
}

void ModelErase(ModelLine& line) {
  if (line.clusterStarts.empty()) return;
  line.path.resize(line.clusterStarts.back());
  line.state = line.statesBefore.back();
  line.clusterStarts.pop_back();
  line.statesBefore.pop_back();
  line.full = false;
}

// The three outputs, each a TextOutput of its own.
enum class Kind { Terminal, TellingConsole, NoRows };

// A console that tells its cursor: one row that never ends, each cluster
// that an emoji began in that emoji's cells.
struct TellingConsole {
  std::vector<std::string> cells;
  int cursor = 0;
  ClusterState cluster{};
};

std::string& CellAt(TellingConsole& console, int column) {
  if (static_cast<std::size_t>(column) >= console.cells.size()) {
    console.cells.resize(static_cast<std::size_t>(column) + 1, " ");
  }
  return console.cells[static_cast<std::size_t>(column)];
}

void DrawOnConsole(TellingConsole& console, const char* bytes, std::size_t size, uint32_t codePoint) {
  const ClusterStep step = TakeClusterCharacter(console.cluster, codePoint);
  const int cells = step.joinsPictograph ? 0 : EchoCells(codePoint);
  if (cells == 0) {
    Require(console.cursor > 0);
    CellAt(console, console.cursor - 1).append(bytes, size);
    return;
  }
  CellAt(console, console.cursor).assign(bytes, size);
  for (int i = 1; i < cells; ++i) CellAt(console, console.cursor + i) = "";
  console.cursor += cells;
}

struct Output {
  Kind kind;
  ModelTerminal terminal;
  TellingConsole console;
  int columns = 0;
  bool resized = false;
  std::size_t written = 0;  // bytes, erases' sequences too
};

void WriteTo(Output& output, const char* text, std::size_t length) {
  output.written += length;
  if (output.kind == Kind::Terminal) {
    WriteToModel(output.terminal, text, length);
  } else if (output.kind == Kind::TellingConsole) {
    TellingConsole& console = output.console;
    for (std::size_t at = 0; at < length;) {
      if (text[at] == '\b') {
        if (console.cursor > 0) --console.cursor;
        console.cluster = ClusterState{};
        ++at;
      } else if (text[at] == '\r' && at + 1 < length && text[at + 1] == '\n') {
        console.cells.clear();
        console.cursor = 0;
        console.cluster = ClusterState{};
        at += 2;
      } else {
        uint32_t codePoint = StrayByte;
        const std::size_t size = NextPathCharacter(text + at, length - at, codePoint);
        Require(codePoint != StrayByte && !IsControlCharacter(codePoint));
        DrawOnConsole(console, text + at, size, codePoint);
        at += size;
      }
    }
  }
}

void WriteText(void* context, const char* text, std::size_t length) {
  WriteTo(*static_cast<Output*>(context), text, length);
}

int Columns(void* context) {
  const Output& output = *static_cast<Output*>(context);
  return output.kind == Kind::NoRows ? 0 : output.columns;
}

bool Cursor(void* context, CellPlace& place) {
  const Output& output = *static_cast<Output*>(context);
  if (output.kind != Kind::TellingConsole) return false;
  place = CellPlace{0, output.console.cursor};
  return true;
}

// A terminal is sent its sequences, a file its backspaces; the console
// blanks its cells.
void Erase(void* context, CellPlace from, CellPlace to) {
  Output& output = *static_cast<Output*>(context);
  if (output.kind == Kind::TellingConsole) {
    Require(from.row == 0 && to.row == 0 && from.column <= to.column);
    for (int column = from.column; column < to.column; ++column) CellAt(output.console, column) = " ";
    output.console.cursor = from.column;
    output.console.cluster = ClusterState{};
    return;
  }
  std::string erase;
  AppendTerminalErase(erase, from, to, output.kind == Kind::Terminal);
  WriteTo(output, erase.data(), erase.size());
}

bool Resized(void* context) {
  Output& output = *static_cast<Output*>(context);
  const bool resized = output.resized;
  output.resized = false;
  return resized;
}

// The most bytes that the terminal shows on one row of the line.
std::size_t WidestRowBytes(const ModelTerminal& terminal) {
  std::size_t widest = 0;
  for (std::size_t row = static_cast<std::size_t>(terminal.lineRow); row < terminal.rows.size(); ++row) {
    std::size_t bytes = 0;
    for (const ModelCell& cell : terminal.rows[row]) bytes += cell.text.size();
    if (bytes > widest) widest = bytes;
  }
  return widest;
}

void RequireTerminalShows(const ModelTerminal& terminal, const std::string& path) {
  bool blankAfter = false;
  Require(ModelLineText(terminal, blankAfter) == PromptMark + EchoText(path));
  Require(blankAfter);
  Require(terminal.faults.empty());
}

struct Keys {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t next;
  int widths[2];
  Output* output;
  ModelLine model;
  // A key repeated, and how many times more.
  KeyEvent repeated;
  std::size_t repeats;
  std::size_t backspaces;
  // What the editor must have done by the next read: judge an erase.
  bool erasing;
  std::size_t writtenBefore;
  std::size_t boundOfErase;
  std::size_t erasesUnjudged;
  int lineRowBefore;
};

// Judges the Backspace before, once the editor asks for the next key: at
// most one row's redraw, with the sequences that find it, or, with no rows,
// the cluster's own cells; the terminal's line, after every erase of a short
// line and after every so many of a long one.
void JudgeErase(Keys& keys, bool last) {
  if (!keys.erasing) return;
  keys.erasing = false;
  Output& output = *keys.output;
  const std::size_t wrote = output.written - keys.writtenBefore;
  // After a change of width the line is drawn again on a new row before the
  // erase: that is no erase's cost.
  const bool drawnAgain = output.terminal.lineRow != keys.lineRowBefore;
  if (output.kind == Kind::NoRows) Require(wrote <= keys.boundOfErase);
  if (output.kind != Kind::Terminal) return;
  const std::size_t sequences = 4 * static_cast<std::size_t>(output.columns) + 64;
  if (!drawnAgain && wrote > sequences) {
    Require(wrote <= WidestRowBytes(output.terminal) + keys.boundOfErase + sequences);
  }
  ++keys.erasesUnjudged;
  if (keys.model.path.size() < LongLine || keys.erasesUnjudged >= ErasesBetweenJudgements || last) {
    keys.erasesUnjudged = 0;
    RequireTerminalShows(output.terminal, keys.model.path);
  }
}

// The bytes that the erased cluster's echo may take: its cells' backspaces,
// or its own bytes, each shown as U+FFFD at the most.
void StartErase(Keys& keys) {
  Output& output = *keys.output;
  keys.erasing = true;
  keys.writtenBefore = output.written;
  keys.lineRowBefore = output.terminal.lineRow;
  keys.boundOfErase = 0;
  if (!keys.model.clusterStarts.empty()) {
    keys.boundOfErase = output.kind == Kind::NoRows
                            ? 3 * static_cast<std::size_t>(LastClusterCells(keys.model)) + 16
                            : 3 * (keys.model.path.size() - keys.model.clusterStarts.back());
  }
  ModelErase(keys.model);
}

void Resize(Keys& keys) {
  Output& output = *keys.output;
  output.columns = output.columns == keys.widths[0] ? keys.widths[1] : keys.widths[0];
  if (output.kind == Kind::NoRows) return;
  output.resized = true;
  if (output.kind == Kind::Terminal) ResizeModel(output.terminal, output.columns);
}

bool WaitForKey(void* context, int) {
  Keys& keys = *static_cast<Keys*>(context);
  if (keys.repeats > 0 || keys.backspaces > 0 || keys.next >= keys.size) return true;
  const uint8_t byte = keys.bytes[keys.next];
  if (byte != IdleByte && byte != ResizeByte) return true;
  JudgeErase(keys, false);
  if (byte == ResizeByte) Resize(keys);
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
  return true;
}

// Any character that the platform makes: one of the path text, or a byte
// that is part of none; not Enter's.
bool AnyValueKey(Keys& keys, KeyEvent& event) {
  if (keys.next + 3 >= keys.size) return false;
  const uint8_t* value = keys.bytes + keys.next + 1;
  if ((value[0] & 0x80) != 0) {
    if (value[2] < 0x80) return false;
    event = CharacterKeyEvent(Key::StrayByte, value[2]);
  } else {
    const char32_t character = static_cast<char32_t>((value[0] & 0x7F) << 16 | value[1] << 8 | value[2]);
    if (character == 0 || character == CarriageReturn || character > LargestCodePoint) return false;
    event = CharacterKeyEvent(Key::Other, character);
    uint32_t codePoint = 0;
    std::size_t size = 0;
    if (ScanPathCharacter(event.bytes, event.size, codePoint, size) != CharacterScan::Complete) {
      return false;
    }
  }
  keys.next += 4;
  return true;
}

bool RepeatKey(Keys& keys, KeyEvent& event) {
  if (keys.next + 2 >= keys.size) return false;
  const std::size_t times = (keys.bytes[keys.next + 1] + 1u) * RepeatUnit;
  const std::size_t size = CharacterKeyAt(keys, keys.next + 2, Key::Other, event);
  if (event.character == CarriageReturn || event.character == 0) return false;
  keys.next += 2 + size;
  keys.repeated = event;
  keys.repeats = times - 1;
  return true;
}

KeyEvent NextKey(Keys& keys, bool& isKey) {
  KeyEvent event{};
  isKey = true;
  if (keys.repeats > 0) {
    --keys.repeats;
    return keys.repeated;
  }
  if (keys.backspaces > 0) {
    --keys.backspaces;
    return CharacterKeyEvent(Key::Backspace, '\b');
  }
  if (keys.next >= keys.size) return CharacterKeyEvent(Key::Enter, CarriageReturn);
  const uint8_t byte = keys.bytes[keys.next];
  if (byte == BackspaceByte) {
    ++keys.next;
    return CharacterKeyEvent(Key::Backspace, '\b');
  }
  if (byte == BackspacesByte && keys.next + 1 < keys.size) {
    keys.backspaces = (keys.bytes[keys.next + 1] + 1u) * RepeatUnit - 1;
    keys.next += 2;
    return CharacterKeyEvent(Key::Backspace, '\b');
  }
  if (byte == NoKeyByte) {
    ++keys.next;
    isKey = false;
    return CharacterKeyEvent(Key::Other, 'm');
  }
  if ((byte == DroppedByte && DroppedKey(keys, event)) || (byte == AnyValueByte && AnyValueKey(keys, event)) ||
      (byte == RepeatByte && RepeatKey(keys, event))) {
    return event;
  }
  keys.next += CharacterKeyAt(keys, keys.next, Key::Other, event);
  return event;
}

bool ReadKey(void* context, KeyEvent& event) {
  Keys& keys = *static_cast<Keys*>(context);
  JudgeErase(keys, false);
  bool isKey = true;
  event = NextKey(keys, isKey);
  if (!isKey) return false;
  if (event.key == Key::Backspace) {
    StartErase(keys);
  } else if (event.character != CarriageReturn && event.character != 0) {
    ModelTake(keys.model, event);
  }
  return true;
}

void RunEditor(const uint8_t* data, std::size_t size, const int widths[2], Kind kind) {
  Output output{kind, StartModelTerminal(widths[0], PromptMark), TellingConsole{}, widths[0]};
  output.console.cells.push_back(PromptMark);
  output.console.cursor = 1;
  Keys keys{data, size, 0, {widths[0], widths[1]}, &output, ModelLine{}, KeyEvent{}, 0, 0, false, 0, 0, 0, 0};
  const InputSource input{&keys, WaitForKey, ReadKey};
  const TextOutput text{&output, WriteText, Columns, Cursor, Erase, Resized};
  std::string path;
  Require(ReadPathLine(input, text, PromptMark, path));
  JudgeErase(keys, true);
  Require(path == keys.model.path);
  if (kind == Kind::Terminal) RequireTerminalShows(output.terminal, path);
  if (kind == Kind::TellingConsole) {
    std::string shown;
    for (std::size_t i = 0; i < output.console.cells.size(); ++i) {
      if (static_cast<int>(i) < output.console.cursor) {
        shown += output.console.cells[i];
      } else {
        Require(output.console.cells[i] == " " || output.console.cells[i].empty());
      }
    }
    Require(shown == PromptMark + EchoText(path));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2 || size > LongestInput) return 0;
  const int widths[2] = {2 + data[0] % 100, 2 + data[1] % 100};
  for (const Kind kind : {Kind::Terminal, Kind::TellingConsole, Kind::NoRows}) {
    RunEditor(data + 2, size - 2, widths, kind);
  }
  return 0;
}

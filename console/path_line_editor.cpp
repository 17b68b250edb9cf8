#include "console/path_line_editor.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/text_cells.h"
#include "platform/path_text.h"

namespace {

constexpr char DoubleQuote = 0x22;
// The longest character of the path text, in bytes.
constexpr std::size_t LongestCharacter = 4;

InputRecord NextEvent(const InputSource& input) {
  while (!input.waitForEvent(input.context, PathLineWaitMilliseconds)) {
  }
  InputRecord event{};
  input.readEvent(input.context, event);
  return event;
}

// Where a grapheme cluster of the path begins, in the text and on the console.
struct ClusterStart {
  std::size_t offset;
  CellPlace place;
};

// The line as it stands: its text, where each of its clusters begins, and
// where the console's cursor is.
struct PathLine {
  const TextOutput* output;
  // The console tells where its cursor stands; otherwise places are reckoned
  // from the cells written.
  bool toldPlaces;
  CellPlace cursor;
  std::string path;
  std::vector<ClusterStart> clusters;
  // All that decides how the next character joins the last cluster.
  ClusterState state;
  // The bytes of a character not yet complete.
  char pending[LongestCharacter];
  std::size_t pendingLength;
};

void StartPathLine(PathLine& line, const TextOutput& output, int promptCells) {
  line.output = &output;
  line.toldPlaces = output.cursor(output.context, line.cursor);
  if (!line.toldPlaces) line.cursor = CellPlace{0, promptCells};
  line.state = ClusterState{};
  line.pendingLength = 0;
}

void Write(const PathLine& line, const std::string& text) {
  line.output->write(line.output->context, text.data(), text.size());
}

CellPlace Here(PathLine& line) {
  if (line.toldPlaces) line.output->cursor(line.output->context, line.cursor);
  return line.cursor;
}

// The first size pending bytes, as one character of the path or, for
// StrayByte, a byte of none.
void TakeCharacter(PathLine& line, uint32_t codePoint, std::size_t size) {
  const std::string bytes(line.pending, size);
  line.pendingLength -= size;
  std::memmove(line.pending, line.pending + size, line.pendingLength);
  if (codePoint != StrayByte && IsControlCharacter(codePoint)) return;
  const ClusterStep step = TakeClusterCharacter(line.state, codePoint);
  const int cells = EchoCells(codePoint, step.joinsPictograph);
  if (!line.toldPlaces) {
    const int columns = line.output->columns(line.output->context);
    // A character that no longer fits in the row goes to the next, as
    // terminals place it.
    if (columns > 0 && cells > 0 && line.cursor.column + cells > columns) {
      line.cursor = CellPlace{line.cursor.row + 1, 0};
    }
  }
  if (step.startsCluster) line.clusters.push_back(ClusterStart{line.path.size(), Here(line)});
  line.path += bytes;
  Write(line, ShownAsReplacement(codePoint) ? std::string(ReplacementCharacter) : bytes);
  line.cursor.column += cells;
}

// One byte of a character as the console input gives it.
void TakeByte(PathLine& line, char byte) {
  line.pending[line.pendingLength++] = byte;
  while (line.pendingLength > 0) {
    uint32_t codePoint = 0;
    std::size_t size = 0;
    const CharacterScan scan =
        ScanPathCharacter(line.pending, line.pendingLength, codePoint, size);
    if (scan == CharacterScan::Incomplete) return;
    TakeCharacter(line, scan == CharacterScan::Complete ? codePoint : StrayByte, size);
  }
}

// The bytes of a character that something else cut short are characters of
// their own, taken before it.
void FinishCharacter(PathLine& line) {
  while (line.pendingLength > 0) TakeCharacter(line, StrayByte, 1);
}

// The state after the last cluster, which is all that decides how the next
// character joins it.
void RescanLastCluster(PathLine& line) {
  line.state = ClusterState{};
  if (line.clusters.empty()) return;
  std::size_t at = line.clusters.back().offset;
  while (at < line.path.size()) {
    uint32_t codePoint = StrayByte;
    at += NextPathCharacter(line.path.data() + at, line.path.size() - at, codePoint);
    TakeClusterCharacter(line.state, codePoint);
  }
}

void EraseLastCluster(PathLine& line) {
  if (line.clusters.empty()) return;
  const ClusterStart last = line.clusters.back();
  line.clusters.pop_back();
  line.path.resize(last.offset);
  const CellPlace here = Here(line);
  const int cells = here.column - last.place.column;
  const int columns = line.output->columns(line.output->context);
  if (here.row == last.place.row && (columns == 0 || here.column < columns)) {
    // Within a row, as far as a backspace reaches: "\b \b" for each cell.
    std::string erase(cells, '\b');
    erase.append(cells, ' ');
    erase.append(cells, '\b');
    if (cells > 0) Write(line, erase);
  } else {
    line.output->erase(line.output->context, last.place, here);
  }
  line.cursor = last.place;
  RescanLastCluster(line);
}

}  // namespace

// The order of the tests decides the edges: Enter is judged by its character
// whatever its key, modifiers and Backspace by their key whatever their character.
std::string ReadPathLine(const InputSource& input, const TextOutput& output, int promptCells) {
  PathLine line;
  StartPathLine(line, output, promptCells);
  for (;;) {
    const InputRecord event = NextEvent(input);
    if (event.EventType != KeyEventType) continue;
    const KeyEventRecord& key = event.Event.KeyEvent;
    if (key.bKeyDown == 0) continue;
    const char c = key.uChar.AsciiChar;
    if (c == CarriageReturn) {
      FinishCharacter(line);
      return std::move(line.path);
    }
    const uint16_t code = key.wVirtualKeyCode;
    if (code == ShiftKey || code == ControlKey || code == AltKey) continue;
    // A dropped name's quotes are its own; typed ones only wrap a path.
    if (c == DoubleQuote && code != DroppedNameKey) {
      FinishCharacter(line);
      continue;
    }
    if (code == BackspaceKey) {
      FinishCharacter(line);
      EraseLastCluster(line);
      continue;
    }
    // A key that types no character.
    if (c == 0) continue;
    TakeByte(line, c);
  }
}

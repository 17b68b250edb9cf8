#include "console/path_line_editor.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/text_cells.h"
#include "platform/path_text.h"

namespace {

constexpr char32_t DoubleQuote = 0x22;
constexpr char NewRow[] = "\r\n";
static_assert(PathLineCapacity <= UINT32_MAX, "a cluster's offset fits in 32 bits");

// What of the path's end a character put after it could join: the bytes of
// a character begun there and not complete, each a stray byte so far, and,
// where names hold lone surrogates, a lead that a trail would pair with. Kept
// beside the path, so that a character is judged by these alone.
struct PathEnd {
  char open[LongestPathCharacter - 1];
  unsigned char openLength;
  bool leadSurrogate;
};

// Where a grapheme cluster of the path begins, in the text and on the
// console. One for each byte of a full line at the most: kept small.
struct ClusterStart {
  uint32_t offset;
  CellPlace place;
  // Begun by an emoji that others joined (a skin tone, a zero width joiner
  // and the emoji it joins): a terminal that knows clusters may draw it in
  // other cells than each character's own, and what follows on its row
  // stands elsewhere than reckoned.
  bool unsure;
  // All that decided how it joined the path before it, which its erase
  // leaves as it was.
  ClusterState stateBefore;
  PathEnd endBefore;
};

// The line as it stands: its text, where each of its clusters begins, and
// where the console's cursor is.
struct PathLine {
  const TextOutput* output;
  const char* promptRow;
  int promptCells;
  // The console tells where its cursor stands; otherwise places are reckoned
  // from the cells written.
  bool toldPlaces;
  CellPlace promptPlace;
  CellPlace cursor;
  // The width the line was drawn at, the width last read, and whether the
  // size changed since the line was drawn.
  int columns;
  int seenColumns;
  bool drawAgain;
  std::string path;
  // A character did not fit: nothing is taken until an erase.
  bool full;
  std::vector<ClusterStart> clusters;
  // All that decides how the next character joins the last cluster and the
  // path's last character.
  ClusterState state;
  PathEnd end;
  // Written but not yet sent to the console.
  std::string echo;
};

void Write(PathLine& line, const char* text, std::size_t length) {
  line.echo.append(text, length);
}

void Write(PathLine& line, const std::string& text) {
  Write(line, text.data(), text.size());
}

void Flush(PathLine& line) {
  if (line.echo.empty()) return;
  line.output->write(line.output->context, line.echo.data(), line.echo.size());
  line.echo.clear();
}

CellPlace Here(PathLine& line) {
  if (line.toldPlaces) {
    Flush(line);
    line.output->cursor(line.output->context, line.cursor);
  }
  return line.cursor;
}

void StartPathLine(PathLine& line, const TextOutput& output, const char* promptRow) {
  line.output = &output;
  line.promptRow = promptRow;
  line.promptCells = TextCells(promptRow);
  line.toldPlaces = output.cursor(output.context, line.cursor);
  if (!line.toldPlaces) line.cursor = CellPlace{0, line.promptCells};
  line.promptPlace = CellPlace{line.cursor.row, line.cursor.column - line.promptCells};
  // A resize before the line began is in the width read here.
  if (output.resized != nullptr) output.resized(output.context);
  line.columns = output.columns(output.context);
  line.seenColumns = line.columns;
  line.drawAgain = false;
  line.full = false;
  line.state = ClusterState{};
  line.end = PathEnd{};
}

// The prompt's last row, from promptPlace, which the cursor stands at.
void DrawPrompt(PathLine& line) {
  Write(line, line.promptRow, std::strlen(line.promptRow));
  line.cursor = CellPlace{line.promptPlace.row, line.promptPlace.column + line.promptCells};
  Here(line);
}

// How the bytes begun at the path's end scan with a stray byte after them.
CharacterScan ScanWithOpenBytes(const PathEnd& end, char byte) {
  char joined[LongestPathCharacter];
  std::memcpy(joined, end.open, end.openLength);
  joined[end.openLength] = byte;
  uint32_t codePoint = 0;
  std::size_t size = 0;
  return ScanPathCharacter(joined, end.openLength + 1, codePoint, size);
}

// True when the character, put after the path, would not stand as a
// character of its own: a stray byte that completes a character begun by
// stray bytes at the path's end, or a trail surrogate after a lead there. The
// path would then hold a character that the echo never showed.
bool JoinsPathEnd(const PathEnd& end, uint32_t codePoint, const char* bytes) {
  if (codePoint != StrayByte) return end.leadSurrogate && IsTrailSurrogate(codePoint);
  return end.openLength > 0 && ScanWithOpenBytes(end, bytes[0]) == CharacterScan::Complete;
}

// The path's end once a character that does not join it is put after it: a
// stray byte goes on with the bytes begun there, or begins them anew.
void ExtendPathEnd(PathEnd& end, uint32_t codePoint, const char* bytes) {
  end.leadSurrogate = codePoint != StrayByte && IsLeadSurrogate(codePoint);
  if (codePoint != StrayByte) {
    end.openLength = 0;
    return;
  }
  if (ScanWithOpenBytes(end, bytes[0]) != CharacterScan::Incomplete) {
    if (end.openLength == 0) return;
    end.openLength = 0;
    if (ScanWithOpenBytes(end, bytes[0]) != CharacterScan::Incomplete) return;
  }
  end.open[end.openLength++] = bytes[0];
}

// One character of the path at offset, placed where the console puts it:
// on a terminal, in the cells that it takes measured alone, as a terminal
// that knows no clusters places it.
void EchoCharacter(PathLine& line, uint32_t codePoint, const char* bytes, std::size_t size,
                   std::size_t offset) {
  const ClusterState stateBefore = line.state;
  const EchoStep step = TakeEchoCharacter(line.state, codePoint);
  // A character that no longer fits in the row goes to the next, as
  // terminals place it.
  if (!line.toldPlaces && line.columns > 0 && step.cells > 0 &&
      line.cursor.column + step.cells > line.columns) {
    line.cursor = CellPlace{line.cursor.row + 1, 0};
  }
  if (step.cluster.startsCluster) {
    line.clusters.push_back(
        ClusterStart{static_cast<uint32_t>(offset), Here(line), false, stateBefore, line.end});
  } else if (step.cluster.joinsPictograph) {
    line.clusters.back().unsure = true;
  }
  if (step.replaced) {
    Write(line, ReplacementCharacter, std::strlen(ReplacementCharacter));
  } else {
    Write(line, bytes, size);
  }
  line.cursor.column += step.cells;
  ExtendPathEnd(line.end, codePoint, bytes);
}

// The path from offset on, drawn from where the cursor stands.
void EchoFrom(PathLine& line, std::size_t offset) {
  while (offset < line.path.size()) {
    uint32_t codePoint = StrayByte;
    const char* bytes = line.path.data() + offset;
    const std::size_t size = NextPathCharacter(bytes, line.path.size() - offset, codePoint);
    EchoCharacter(line, codePoint, bytes, size, offset);
    offset += size;
  }
}

// True once after any change of the console's size: a width other than the
// last read, or a resize the console tells of.
bool SizeChanged(PathLine& line) {
  const bool told = line.output->resized != nullptr && line.output->resized(line.output->context);
  const int columns = line.output->columns(line.output->context);
  const bool changed = told || columns != line.seenColumns;
  line.seenColumns = columns;
  return changed;
}

// The line again, on a new row at the console's new width: wherever the
// console left the cursor and whatever it made of the rows drawn before
// (moved them, cut them or left them be), a new row is below them all.
void DrawAgain(PathLine& line) {
  line.drawAgain = false;
  line.columns = line.seenColumns;
  Write(line, NewRow, std::strlen(NewRow));
  line.cursor = CellPlace{line.cursor.row + 1, 0};
  line.promptPlace = Here(line);
  DrawPrompt(line);
  line.clusters.clear();
  line.state = ClusterState{};
  line.end = PathEnd{};
  EchoFrom(line, 0);
}

// Before an edit, and before the line ends: the line is drawn again first
// after any change of size, so that what follows is placed at the new width.
void FollowTheSize(PathLine& line) {
  if (SizeChanged(line)) line.drawAgain = true;
  if (line.drawAgain) DrawAgain(line);
}

// A wait with nothing to read: a size still changing is left to settle,
// then the line is drawn again once.
void FollowTheSizeWhenIdle(PathLine& line) {
  if (SizeChanged(line)) {
    line.drawAgain = true;
  } else if (line.drawAgain) {
    DrawAgain(line);
    Flush(line);
  }
}

// The next key going down. Input that is no key may be a change of the
// console's size: the line is drawn again once the size has settled.
KeyEvent NextKey(const InputSource& input, PathLine& line) {
  for (;;) {
    while (!input.waitForEvent(input.context, PathLineWaitMilliseconds)) {
      FollowTheSizeWhenIdle(line);
    }
    KeyEvent event{};
    if (input.readEvent(input.context, event)) return event;
    if (SizeChanged(line)) line.drawAgain = true;
  }
}

// Blanks the cells from `from` to the cursor and leaves the cursor at `from`:
// by backspaces within a row, or by the console's own erase, which finds the
// cell by its column, wherever the terminal put the cursor.
void EraseBack(PathLine& line, CellPlace from, bool byColumn) {
  const CellPlace here = Here(line);
  const int cells = here.column - from.column;
  if (!byColumn && here.row == from.row && (line.columns == 0 || here.column < line.columns)) {
    // Within a row, as far as a backspace reaches.
    std::string erase;
    AppendBackspaceErase(erase, cells);
    Write(line, erase);
  } else {
    Flush(line);
    line.output->erase(line.output->context, from, here);
  }
  line.cursor = from;
}

// The line from the cluster `first` on is blanked, found by its column, and
// drawn again from the record, up to the path's end; the clusters before it
// stay, and so does all that decides how it joins them.
void DrawAgainFrom(PathLine& line, std::size_t first) {
  const ClusterStart from = line.clusters[first];
  EraseBack(line, from.place, true);
  line.clusters.resize(first);
  line.state = from.stateBefore;
  line.end = from.endBefore;
  EchoFrom(line, from.offset);
}

// True for a character of no cells that joins the last cluster while the
// cursor stands at a row's start, as an erase back to it leaves it: the cell
// it would join ends the row above, where no terminal reaches.
bool JoinsTheRowAbove(const PathLine& line, uint32_t codePoint) {
  if (line.toldPlaces || line.columns == 0 || line.cursor.column != 0 || line.clusters.empty()) {
    return false;
  }
  ClusterState state = line.state;
  const EchoStep step = TakeEchoCharacter(state, codePoint);
  return !step.cluster.startsCluster && step.cells == 0;
}

// The key's bytes, as the platform decoded them, go into the path as they
// are; a stray byte is itself, and no code point.
void TakeCharacter(PathLine& line, const KeyEvent& key) {
  const uint32_t codePoint = key.key == Key::StrayByte ? StrayByte : key.character;
  if (codePoint != StrayByte && IsControlCharacter(codePoint)) return;
  if (line.full || line.path.size() + key.size > PathLineCapacity) {
    line.full = true;
    return;
  }
  if (JoinsPathEnd(line.end, codePoint, key.bytes)) return;
  FollowTheSize(line);
  const std::size_t offset = line.path.size();
  line.path.append(key.bytes, key.size);
  if (JoinsTheRowAbove(line, codePoint)) {
    DrawAgainFrom(line, line.clusters.size() - 1);
  } else {
    EchoCharacter(line, codePoint, key.bytes, key.size, offset);
  }
}

// On a row that holds a cluster that an emoji began, what follows it may
// stand elsewhere than reckoned: the row's clusters before the one erased
// are drawn again from the first, found by its column, so that the terminal
// places them. At most that row is drawn again.
bool EraseInUnsureRow(PathLine& line, const ClusterStart& erased) {
  bool unsure = erased.unsure;
  std::size_t first = line.clusters.size();
  while (first > 0 && line.clusters[first - 1].place.row == erased.place.row) {
    unsure = unsure || line.clusters[first - 1].unsure;
    --first;
  }
  if (!unsure) return false;
  if (first < line.clusters.size()) {
    DrawAgainFrom(line, first);
  } else {
    EraseBack(line, erased.place, true);
  }
  return true;
}

// Where rows do not end (a file, a pipe), nothing but the erased cluster
// stands after its start: one that an emoji began is erased by its column,
// any other by its own cells.
void EraseLastCluster(PathLine& line) {
  if (line.clusters.empty()) return;
  FollowTheSize(line);
  line.full = false;
  const ClusterStart last = line.clusters.back();
  line.clusters.pop_back();
  line.path.resize(last.offset);
  line.state = last.stateBefore;
  line.end = last.endBefore;
  if (line.toldPlaces) {
    EraseBack(line, last.place, false);
  } else if (line.columns == 0 || !EraseInUnsureRow(line, last)) {
    EraseBack(line, last.place, last.unsure);
  }
}

}  // namespace

// The order of the tests decides the edges: Enter is judged by its character
// whatever its key, modifiers and Backspace by their key whatever their character.
bool ReadPathLine(const InputSource& input, const TextOutput& output, const char* promptRow,
                  std::string& path) {
  PathLine line;
  StartPathLine(line, output, promptRow);
  for (;;) {
    Flush(line);
    const KeyEvent key = NextKey(input, line);
    if (key.key == Key::ConsoleGone) return false;
    if (key.character == CarriageReturn) {
      FollowTheSize(line);
      Flush(line);
      path = std::move(line.path);
      return true;
    }
    if (key.key == Key::Shift || key.key == Key::Control || key.key == Key::Alt) continue;
    // A dropped name's quotes are its own; typed ones only wrap a path.
    if (key.character == DoubleQuote && key.key != Key::DroppedName) continue;
    if (key.key == Key::Backspace) {
      EraseLastCluster(line);
      continue;
    }
    // A key that types no character.
    if (key.character == 0) continue;
    TakeCharacter(line, key);
  }
}

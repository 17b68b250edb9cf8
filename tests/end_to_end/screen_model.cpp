#include "screen_model.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/text_cells.h"
#include "pty_driver.h"

namespace {

// One cell: the character drawn in it with any marks joined to it; the right
// half of a wide character holds nothing and is a tail.
struct Cell {
  std::string text = " ";
  bool tail = false;
};

using Row = std::vector<Cell>;

// As tmux keeps its grid: a cursor one past the last column waits to wrap,
// and Backspace at a row's start goes back over a wrap.
struct Grid {
  std::vector<Row> rows = std::vector<Row>(TerminalRows, Row(TerminalColumns));
  std::vector<bool> wrapped = std::vector<bool>(TerminalRows, false);
  int row = 0;
  int column = 0;
  // The cell the last character was drawn in, for marks that join it.
  int lastRow = -1;
  int lastColumn = -1;
  ClusterState cluster{};
};

void LineFeed(Grid& grid) {
  grid.lastRow = -1;
  if (grid.row + 1 < TerminalRows) {
    ++grid.row;
    return;
  }
  grid.rows.erase(grid.rows.begin());
  grid.rows.push_back(Row(TerminalColumns));
  grid.wrapped.erase(grid.wrapped.begin());
  grid.wrapped.push_back(false);
}

void Blank(Cell& cell) { cell = Cell{}; }

// A character of the output and the cells it takes, as the program's own
// table says; a byte of no character is drawn nowhere, as tmux does.
void Put(Grid& grid, const std::string& shown, uint32_t codePoint) {
  if (codePoint == StrayByte) return;
  const ClusterStep step = TakeClusterCharacter(grid.cluster, codePoint);
  // tmux draws a skin tone in two cells of its own, after its emoji's, and
  // an emoji joined to another by a zero width joiner in none.
  const bool skinTone = codePoint >= 0x1F3FB && codePoint <= 0x1F3FF;
  const int cells = step.joinsPictograph && !skinTone ? 0 : EchoCells(codePoint);
  if (cells == 0) {
    if (grid.lastRow >= 0) grid.rows[grid.lastRow][grid.lastColumn].text += shown;
    return;
  }
  if (grid.column + cells > TerminalColumns) {
    grid.wrapped[grid.row] = true;
    grid.column = 0;
    LineFeed(grid);
  }
  Row& row = grid.rows[grid.row];
  // A wide character half overwritten leaves the other half blank.
  for (int i = grid.column; i < grid.column + cells; ++i) {
    if (row[i].tail && i > 0) Blank(row[i - 1]);
    if (i + 1 < TerminalColumns && row[i + 1].tail) Blank(row[i + 1]);
    Blank(row[i]);
  }
  row[grid.column].text = shown;
  if (cells == 2) row[grid.column + 1].tail = true;
  grid.lastRow = grid.row;
  grid.lastColumn = grid.column;
  grid.column += cells;
}

void Backspace(Grid& grid) {
  grid.lastRow = -1;
  if (grid.column > 0) {
    grid.column = std::min(grid.column, TerminalColumns) - 1;
  } else if (grid.row > 0 && grid.wrapped[grid.row - 1]) {
    --grid.row;
    grid.column = TerminalColumns - 1;
  }
}

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// Parameters of a control sequence; a missing one counts as given.
std::vector<int> Parameters(const std::string& text) {
  std::vector<int> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(';', start);
    const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    values.push_back(part.empty() ? -1 : std::atoi(part.c_str()));
    if (end == std::string::npos) return values;
    start = end + 1;
  }
}

int Count(const std::vector<int>& values, std::size_t index, int fallback) {
  return index < values.size() && values[index] > 0 ? values[index] : fallback;
}

void EraseInLine(Grid& grid, int mode) {
  Row& line = grid.rows[grid.row];
  const int from = mode == 0 ? std::min(grid.column, TerminalColumns) : 0;
  const int to = mode == 1 ? std::min(grid.column + 1, TerminalColumns) : TerminalColumns;
  for (int i = from; i < to; ++i) Blank(line[i]);
  if (from > 0 && from < TerminalColumns && line[from - 1].text != " " && line[from].tail) {
    Blank(line[from - 1]);
  }
}

void EraseInDisplay(Grid& grid, int mode) {
  EraseInLine(grid, mode);
  const int from = mode == 0 ? grid.row + 1 : 0;
  const int to = mode == 1 ? grid.row : TerminalRows;
  for (int r = from; r < to; ++r) grid.rows[r] = Row(TerminalColumns);
}

void ControlSequence(Grid& grid, const std::string& parameters, char final) {
  if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>')) return;  // modes
  grid.lastRow = -1;
  const std::vector<int> values = Parameters(parameters);
  const int n = Count(values, 0, 1);
  switch (final) {
    case 'A': grid.row = Clamp(grid.row - n, 0, TerminalRows - 1); break;
    case 'B': grid.row = Clamp(grid.row + n, 0, TerminalRows - 1); break;
    case 'C': grid.column = Clamp(grid.column + n, 0, TerminalColumns - 1); break;
    case 'D': grid.column = Clamp(grid.column - n, 0, TerminalColumns - 1); break;
    case 'G': grid.column = Clamp(n - 1, 0, TerminalColumns - 1); break;
    case 'H':
    case 'f':
      grid.row = Clamp(n - 1, 0, TerminalRows - 1);
      grid.column = Clamp(Count(values, 1, 1) - 1, 0, TerminalColumns - 1);
      break;
    case 'K': EraseInLine(grid, values[0] < 0 ? 0 : values[0]); break;
    case 'J': EraseInDisplay(grid, values[0] < 0 ? 0 : values[0]); break;
    default: break;  // colours and the rest leave the text as it is
  }
}

std::string Joined(const std::vector<Row>& rows) {
  std::vector<std::string> lines;
  for (const Row& row : rows) {
    std::string line;
    for (const Cell& cell : row) {
      if (!cell.tail) line += cell.text;
    }
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

}  // namespace

Screen RenderScreen(const std::string& bytes) {
  Grid grid;
  Screen screen;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i++];
    if (c == '\x1b' && i < bytes.size() && bytes[i] == '[') {
      const std::size_t start = ++i;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
      if (i < bytes.size()) ControlSequence(grid, bytes.substr(start, i - start), bytes[i]);
      ++i;
    } else if (c == '\x1b' && i < bytes.size() && bytes[i] == ']') {
      const std::size_t start = ++i;
      while (i < bytes.size() && bytes[i] != '\a' && bytes.compare(i, 2, "\x1b\\") != 0) ++i;
      const std::string command = bytes.substr(start, i - start);
      if (command.compare(0, 2, "0;") == 0 || command.compare(0, 2, "2;") == 0) {
        screen.title = command.substr(2);
      }
      const bool bell = i < bytes.size() && bytes[i] == '\a';
      i += bell ? 1 : 2;
    } else if (c == '\x1b') {
      ++i;  // a two-byte sequence such as ESC 7 or ESC =
    } else if (c == '\r') {
      grid.column = 0;
      grid.lastRow = -1;
    } else if (c == '\n') {
      LineFeed(grid);
    } else if (c == '\b') {
      Backspace(grid);
    } else if (c == '\t') {
      grid.column = std::min((grid.column / 8 + 1) * 8, TerminalColumns - 1);
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      uint32_t codePoint = 0;
      const std::size_t size = NextPathCharacter(bytes.data() + i - 1, bytes.size() - i + 1, codePoint);
      Put(grid, bytes.substr(i - 1, size), codePoint);
      i += size - 1;
    }
  }
  screen.text = Joined(grid.rows);
  return screen;
}

#include "screen_model.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pty_driver.h"

namespace {

struct Grid {
  std::vector<std::string> rows = std::vector<std::string>(TerminalRows, std::string(TerminalColumns, ' '));
  int row = 0;
  int column = 0;
};

void LineFeed(Grid& grid) {
  if (grid.row + 1 < TerminalRows) {
    ++grid.row;
    return;
  }
  grid.rows.erase(grid.rows.begin());
  grid.rows.push_back(std::string(TerminalColumns, ' '));
}

void Put(Grid& grid, char c) {
  if (grid.column >= TerminalColumns) {
    grid.column = 0;
    LineFeed(grid);
  }
  grid.rows[grid.row][grid.column++] = c;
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
  std::string& line = grid.rows[grid.row];
  const int from = mode == 0 ? std::min(grid.column, TerminalColumns) : 0;
  const int to = mode == 1 ? std::min(grid.column + 1, TerminalColumns) : TerminalColumns;
  for (int i = from; i < to; ++i) line[i] = ' ';
}

void EraseInDisplay(Grid& grid, int mode) {
  EraseInLine(grid, mode);
  const int from = mode == 0 ? grid.row + 1 : 0;
  const int to = mode == 1 ? grid.row : TerminalRows;
  for (int r = from; r < to; ++r) grid.rows[r] = std::string(TerminalColumns, ' ');
}

void ControlSequence(Grid& grid, const std::string& parameters, char final) {
  if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>')) return;  // modes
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

std::string Joined(const std::vector<std::string>& rows) {
  std::vector<std::string> lines;
  for (const std::string& row : rows) lines.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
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
    } else if (c == '\n') {
      LineFeed(grid);
    } else if (c == '\b') {
      if (grid.column > 0) grid.column = std::min(grid.column, TerminalColumns) - 1;
    } else if (c == '\t') {
      grid.column = std::min((grid.column / 8 + 1) * 8, TerminalColumns - 1);
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      Put(grid, c);
    }
  }
  screen.text = Joined(grid.rows);
  return screen;
}

// A terminal as xterm draws text, for the line editor's suites: each
// character in the cells of its own width (EchoCells), knowing nothing of
// clusters; a character of no cells joins the cell before the cursor; one
// that no longer fits in the row goes to the next, and the cells it skipped
// hold no text; after a row's last cell the cursor waits there to wrap, and
// a backspace from there goes back from that last cell. It never tells where
// its cursor stands. It takes text, backspaces, CR LF (which begins the line
// again on a new row), and the three sequences of a POSIX terminal's erase:
// cursor up, to a column, blank from the cursor down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/text_cells.h"
#include "platform/path_text.h"

struct ModelCell {
  std::string text;  // "" for a cell never written or blanked
  bool tail = false;     // the right half of a wide character
  bool skipped = false;  // left behind by a character that did not fit
};

struct ModelTerminal {
  int columns = 80;
  std::vector<std::vector<ModelCell>> rows;
  int row = 0;
  int column = 0;
  bool wrapPending = false;
  // The row on which the line was last begun; nothing above it may change.
  int lineRow = 0;
  // What the terminal was given that a real one would show otherwise: a
  // row above the line touched, a character of no cells with no cell before
  // it, bytes of no character, a sequence it does not take.
  std::vector<std::string> faults;
};

inline ModelCell& ModelCellAt(ModelTerminal& terminal, int row, int column) {
  while (static_cast<int>(terminal.rows.size()) <= row) terminal.rows.emplace_back();
  std::vector<ModelCell>& cells = terminal.rows[static_cast<std::size_t>(row)];
  if (static_cast<int>(cells.size()) <= column) cells.resize(static_cast<std::size_t>(column) + 1);
  return cells[static_cast<std::size_t>(column)];
}

inline void ModelFault(ModelTerminal& terminal, const std::string& fault) {
  terminal.faults.push_back(fault + " at row " + std::to_string(terminal.row) + ", column " +
                            std::to_string(terminal.column));
}

// The line starts behind the prompt's mark, on row 1; row 0 stands for what
// the program wrote before it.
inline ModelTerminal StartModelTerminal(int columns, const std::string& promptMark) {
  ModelTerminal terminal;
  terminal.columns = columns;
  ModelCellAt(terminal, 0, 0).text = "*";
  terminal.row = 1;
  terminal.lineRow = 1;
  ModelCellAt(terminal, 1, 0).text = promptMark;
  terminal.column = 1;
  return terminal;
}

inline void ModelNewRow(ModelTerminal& terminal) {
  ++terminal.row;
  terminal.column = 0;
  terminal.wrapPending = false;
}

// Half a wide character overwritten blanks the other half, as xterm does.
inline void ModelClearCell(ModelTerminal& terminal, int row, int column) {
  if (ModelCellAt(terminal, row, column + 1).tail) ModelCellAt(terminal, row, column + 1) = ModelCell{};
  if (ModelCellAt(terminal, row, column).tail && column > 0) {
    ModelCellAt(terminal, row, column - 1) = ModelCell{};
  }
  ModelCellAt(terminal, row, column) = ModelCell{};
}

inline void ModelPut(ModelTerminal& terminal, const char* bytes, std::size_t size, uint32_t codePoint) {
  const int cells = EchoCells(codePoint);
  if (cells == 0) {
    int column = terminal.wrapPending ? terminal.column : terminal.column - 1;
    if (column < 0) {
      ModelFault(terminal, "a character of no cells at a row's start");
      return;
    }
    if (ModelCellAt(terminal, terminal.row, column).tail) --column;
    ModelCellAt(terminal, terminal.row, column).text.append(bytes, size);
    return;
  }
  if (terminal.wrapPending) ModelNewRow(terminal);
  if (terminal.column + cells > terminal.columns) {
    for (int column = terminal.column; column < terminal.columns; ++column) {
      ModelCellAt(terminal, terminal.row, column).skipped = true;
    }
    ModelNewRow(terminal);
  }
  for (int i = 0; i < cells; ++i) ModelClearCell(terminal, terminal.row, terminal.column + i);
  ModelCellAt(terminal, terminal.row, terminal.column).text.assign(bytes, size);
  for (int i = 1; i < cells; ++i) ModelCellAt(terminal, terminal.row, terminal.column + i).tail = true;
  if (terminal.column + cells == terminal.columns) {
    terminal.column = terminal.columns - 1;
    terminal.wrapPending = true;
  } else {
    terminal.column += cells;
  }
}

inline void ModelMoveTo(ModelTerminal& terminal, int rowsUp, int column) {
  terminal.wrapPending = false;
  terminal.row -= rowsUp;
  if (terminal.row < terminal.lineRow) ModelFault(terminal, "a move above the line");
  if (terminal.row < 0) terminal.row = 0;
  terminal.column = column < terminal.columns ? column : terminal.columns - 1;
}

// Blanks from the cursor to the end of its row and every row below.
inline void ModelEraseBelow(ModelTerminal& terminal) {
  if (terminal.row < terminal.lineRow) ModelFault(terminal, "an erase above the line");
  for (std::size_t row = static_cast<std::size_t>(terminal.row); row < terminal.rows.size(); ++row) {
    std::vector<ModelCell>& cells = terminal.rows[row];
    const std::size_t from =
        row == static_cast<std::size_t>(terminal.row) ? static_cast<std::size_t>(terminal.column) : 0;
    if (from < cells.size() && from > 0 && cells[from].tail) cells[from - 1] = ModelCell{};
    if (from < cells.size()) cells.resize(from);
  }
}

// ESC [ n A, ESC [ n G, ESC [ J; returns the bytes it took.
inline std::size_t ModelSequence(ModelTerminal& terminal, const char* text, std::size_t length) {
  std::size_t at = 2;
  int number = 0;
  bool given = false;
  while (at < length && text[at] >= '0' && text[at] <= '9') {
    number = number * 10 + (text[at++] - '0');
    given = true;
  }
  if (at == length || length < 3 || text[1] != '[') {
    ModelFault(terminal, "a sequence it does not take");
    return length;
  }
  if (!given) number = 1;
  switch (text[at]) {
    case 'A':
      ModelMoveTo(terminal, number, terminal.column);
      break;
    case 'G':
      ModelMoveTo(terminal, 0, number - 1);
      break;
    case 'J':
      if (given && number != 0) ModelFault(terminal, "an erase it does not take");
      ModelEraseBelow(terminal);
      break;
    default:
      ModelFault(terminal, "a sequence it does not take");
  }
  return at + 1;
}

inline void WriteToModel(ModelTerminal& terminal, const char* text, std::size_t length) {
  for (std::size_t at = 0; at < length;) {
    const char c = text[at];
    if (c == '\b') {
      // From the last cell, where the cursor waits to wrap, as xterm does.
      terminal.wrapPending = false;
      if (terminal.column > 0) --terminal.column;
      ++at;
    } else if (c == '\r' && at + 1 < length && text[at + 1] == '\n') {
      ModelNewRow(terminal);
      terminal.lineRow = terminal.row;
      at += 2;
    } else if (c == '\x1b') {
      at += ModelSequence(terminal, text + at, length - at);
    } else {
      uint32_t codePoint = StrayByte;
      const std::size_t size = NextPathCharacter(text + at, length - at, codePoint);
      if (codePoint == StrayByte || IsControlCharacter(codePoint)) {
        ModelFault(terminal, "bytes that no character is");
      } else {
        ModelPut(terminal, text + at, size, codePoint);
      }
      at += size;
    }
  }
}

// A new width, as a terminal takes it: the cursor kept within the row.
inline void ResizeModel(ModelTerminal& terminal, int columns) {
  terminal.columns = columns;
  terminal.wrapPending = false;
  if (terminal.column >= columns) terminal.column = columns - 1;
}

// The line's text as it shows from its first row up to the cursor, a blank
// cell as a space, and whether every cell after the cursor is blank.
inline std::string ModelLineText(const ModelTerminal& terminal, bool& blankAfter) {
  std::string text;
  blankAfter = true;
  const ModelCell blank;
  for (int row = terminal.lineRow; row < static_cast<int>(terminal.rows.size()); ++row) {
    const std::vector<ModelCell>& cells = terminal.rows[static_cast<std::size_t>(row)];
    const int shown = row < terminal.row    ? terminal.columns
                      : row > terminal.row  ? 0
                      : terminal.wrapPending ? terminal.column + 1
                                             : terminal.column;
    for (int column = 0; column < shown || column < static_cast<int>(cells.size()); ++column) {
      const ModelCell& cell =
          column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)] : blank;
      if (column < shown) {
        if (!cell.tail && !cell.skipped) text += cell.text.empty() ? " " : cell.text;
      } else if (!cell.text.empty() && cell.text != " ") {
        blankAfter = false;
      }
    }
  }
  return text;
}

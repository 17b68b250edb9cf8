/*
 * Joins the shared text output to the functions each system supplies, and builds terminal erasures
 * as text appended to the caller's string.
 */
#include "platform/console_glue.h"

#include <cstring>

namespace {

void WriteOutput(void*, const char* text, std::size_t length) {
  WriteConsoleText(text, length);
}

}  // namespace

void WriteConsoleText(const char* text) {
  WriteConsoleText(text, std::strlen(text));
}

TextOutput GetConsoleOutput() {
  return TextOutput{nullptr, WriteOutput, OutputColumns, OutputCursor, EraseOutput,
                    OutputResized};
}

void AppendBackspaceErase(std::string& text, int cells) {
  if (cells <= 0) return;
  const std::size_t count = static_cast<std::size_t>(cells);
  text.append(count, '\b');
  text.append(count, ' ');
  text.append(count, '\b');
}

void AppendTerminalErase(std::string& text, CellPlace from, CellPlace to,
                         bool takesEscapeSequences) {
  if (takesEscapeSequences) {
    // From row 1, column 4 to row 3 this appends "\x1b[2A", "\x1b[5G" and "\x1b[J"; within one row
    // the first is left out, since terminals take a count of 0 as 1.
    if (to.row > from.row) text += "\x1b[" + std::to_string(to.row - from.row) + "A";
    text += "\x1b[" + std::to_string(from.column + 1) + "G\x1b[J";
  } else if (to.row == from.row) {
    AppendBackspaceErase(text, to.column - from.column);
  }
}

/*
 * Joins the shared output functions to the ones each system supplies, in the table that the line
 * editor writes and erases through.
 */
#include "platform/console_glue.h"

#include <cstring>

int ProgramExitStatus = 1;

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
  // For 3 cells: three backspaces, three spaces, three backspaces, nine bytes in all.
  text.append(count, '\b');
  text.append(count, ' ');
  text.append(count, '\b');
}

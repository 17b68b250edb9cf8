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

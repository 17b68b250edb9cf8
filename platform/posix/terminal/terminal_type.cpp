/*
 * Judges by TERM whether escape sequences suit the terminal.
 */
#include "platform/posix/terminal/terminal_type.h"

#include <cstdlib>
#include <cstring>

bool TerminalTakesEscapeSequences() {
  const char* type = std::getenv("TERM");
  // Unset passes, before strcmp could get null.
  return type == nullptr || std::strcmp(type, "dumb") != 0;
}

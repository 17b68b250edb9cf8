// What kind of terminal the program runs in, as its environment names it.
#pragma once

// False for a terminal that shows escape sequences as garbage (TERM=dumb):
// the program then sends none, as line-editing libraries do.
bool TerminalTakesEscapeSequences();

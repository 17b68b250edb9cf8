// What each system's console supplies to the glue that both share
// (platform/console_glue.cpp): its output's system facts alone.
#pragma once

#include "platform/console_io.h"

// As TextOutput's members of the same names say; context is unused.
int OutputColumns(void* context);
bool OutputCursor(void* context, CellPlace& place);
void EraseOutput(void* context, CellPlace from, CellPlace to);
// Null where the system tells of no change of size but through its input.
extern bool (*const OutputResized)(void* context);

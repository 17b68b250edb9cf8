// One run of the program: start-up, the command line, the files given or the
// path typed, the outcome of each, a key to exit.
#pragma once

#include "conversion/run_record.h"

// Reads the path at the prompt, converts that file in the run and shows the
// outcome; false when the console went before Enter, and nothing was converted.
bool RunConsole(RunRecord& run);
// The whole run from start-up to teardown, given the words of the command
// line after the program's name; its exit status (console/command_line.h).
int RunProgram(int count, const char* const* words);

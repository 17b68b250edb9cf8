// One run of the program: start-up, the command line, the files given or the
// path typed, the outcome of each, a key to exit.
#pragma once

#include "conversion/run_record.h"

// Reads the path at the prompt, converts that file in the run and shows the
// outcome.
void RunConsole(RunRecord& run);
// The whole run from start-up to teardown, given the words of the command
// line after the program's name. Its exit status: 0 when every file given
// converted or passed the check, 1 when one did not, for a run without files
// and for an answer that could not be written, 2 for a wrong command line;
// 0 for help and the version.
int RunProgram(int count, const char* const* words);

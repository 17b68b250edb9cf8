// One run of the program: start-up, the command line, the files given or the
// path typed, the outcome of each, a key to exit.
#pragma once

// Reads the path at the prompt, converts that file and shows the outcome.
void RunConsole();
// The whole run from start-up to teardown, given the words of the command
// line after the program's name. Its exit status: 0 when every file given
// converted, 1 when one did not and for a run without files, 2 for a wrong
// command line; 0 for help and the version.
int RunProgram(int count, const char* const* words);

// One run of the program: start-up, the path, one conversion, the outcome,
// a key to exit.
#pragma once

// Reads the path, converts that file, reports the outcome and waits for a key.
void RunConsole();
// The whole run from start-up to teardown; the exit status, 1 on every path.
int RunProgram();

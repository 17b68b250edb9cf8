#include <windows.h>

#include "console/console_flow.h"
#include "platform/windows/program_instance.h"

HINSTANCE ProgramInstance = nullptr;

// The command line is not read: the program always prompts for its path.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  ProgramInstance = instance;
  return RunProgram();
}

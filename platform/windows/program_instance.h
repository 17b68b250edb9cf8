// The module handle that WinMain receives, for the resources of the program.
#pragma once

#include <windows.h>

extern HINSTANCE ProgramInstance;

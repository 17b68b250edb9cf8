// The windowed program and its console companion are one set of sources:
// what tells them apart, and how both write to a standard handle.
#pragma once

#include <windows.h>

#include <cstddef>

// True for the console program (the console subsystem in its image's
// header), which the shells wait for and whose streams they catch; false for
// the windowed one, which opens a console of its own.
bool IsConsoleProgram();
// A console's handle, which takes characters, not bytes.
bool IsConsoleHandle(HANDLE handle);
// Writes length bytes of UTF-8 text whole to handle: to a console as its
// characters, to anything else as its bytes. False when it could not be written.
bool WriteToHandle(HANDLE handle, const char* text, std::size_t length);
bool WriteToHandle(HANDLE handle, const char* text);

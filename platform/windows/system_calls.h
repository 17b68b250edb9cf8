// The Windows calls that may take less than they are given, each taken up
// again in one loop here. A false leaves the call's error in GetLastError.
#pragma once

#include <windows.h>

#include <cstddef>

// All size bytes, however many writes it takes; false when one fails or
// takes nothing.
bool WriteAll(HANDLE file, const void* bytes, std::size_t size);
// All units characters to a console, however many writes it takes; false
// when one fails or takes nothing.
bool WriteConsoleAll(HANDLE console, const wchar_t* text, std::size_t units);
// Reads until capacity bytes are read or the file ends; read is how many.
// False when a read fails, read then holding what came before.
bool ReadAll(HANDLE file, void* bytes, std::size_t capacity, std::size_t& read);

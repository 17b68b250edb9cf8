// What start-up needs of the system before any console exists.
#pragma once

#include <cstddef>

constexpr std::size_t ExecutablePathCapacity = 260;

bool RegisterProgramWindowClass();
// The running executable's full path; empty when it cannot be had.
void GetExecutablePath(char* path, std::size_t capacity);
// Removes the last element of path and the separator before it, in place.
void RemoveLastPathElement(char* path);
bool IsExistingDirectory(const char* path);
// Shown when start-up fails before the console exists.
void ShowStartupFailure(const char* text, const char* caption);

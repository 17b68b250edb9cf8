// What start-up needs of the system before any console exists.
#pragma once

#include <cstddef>

#include "platform/file_system.h"

bool RegisterProgramWindowClass();
// The running executable's full path, capacity bytes at most (PathBufferSize
// holds any); empty when it cannot be had or does not fit in
// PathUnitCapacity units. On POSIX without Linux's /proc, the name it was
// started by (looked up in PATH where it holds no slash), made full with its
// links resolved.
void GetExecutablePath(char* path, std::size_t capacity);
// Removes the last element of path and the separator before it, in place.
void RemoveLastPathElement(char* path);
bool IsExistingDirectory(const char* path);
// Shown when start-up fails before the console exists.
void ShowStartupFailure(const char* text, const char* caption);

// The word that asks for help beside "--help" where the system's own programs
// take it ("/?" on Windows), or null.
extern const char* const SystemHelpOption;

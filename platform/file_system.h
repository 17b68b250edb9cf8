// The file services that a conversion needs of the operating system.
#pragma once

#include <cstddef>

// Separates a directory from the name inside it in every path built here.
extern const char PathSeparator;

// Writes the absolute path of the file that path names into fullPath.
// False when it cannot be had or does not fit in capacity bytes.
bool GetFullPath(const char* path, char* fullPath, std::size_t capacity);
// Copies the file at from to to, replacing a file that is there.
// Fails, leaving both untouched, when they are the same file.
bool CopyFileReplacing(const char* from, const char* to);
// Makes the file at path an ordinary writable file again.
void ResetFileAttributes(const char* path);
void DeleteFileAt(const char* path);

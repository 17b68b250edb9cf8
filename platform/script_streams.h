// What a run for a script needs of the system: its lines on the standard
// streams, the lists of paths it reads as it goes, and, for a run that asks
// at a console instead, whether its end waits for a key.
#pragma once

#include <cstddef>
#include <cstdint>

// Readies a run that shows nothing in a console and reads no keys. On POSIX
// the fatal signals are caught, as a console run catches them, so that what
// a conversion has made goes with the process.
void StartScriptRun();

// Writes text whole to standard output, or to standard error; false when it
// could not be written. To a file or a pipe the bytes go as they are (UTF-8);
// to a Windows console as its characters.
bool WriteStandardOutput(const char* text);
bool WriteStandardError(const char* text);

// Whether a run that asks for its path at a console ends by waiting for a
// key: where the console would otherwise go with the program, and the user
// would not read the outcome. True on POSIX and for the windowed Windows
// program; for the Windows console program only when the console is its own
// (no other process shares it: it was started from the desktop).
bool ConsoleRunEndsWithWait();

// A list of paths, open for reading from its start: a file at path, or
// standard input. False when it cannot be opened or read (nothing there, a
// folder, refused, no standard input at all).
bool OpenListFile(const char* path, std::intptr_t& list);
bool OpenStandardInputList(std::intptr_t& list);
// Reads up to capacity bytes of the list into bytes; read is how many, 0 at
// its end. False when a read fails.
bool ReadListFile(std::intptr_t list, char* bytes, std::size_t capacity, std::size_t& read);
// Closes a list that OpenListFile opened; standard input stays open.
void CloseListFile(std::intptr_t list);

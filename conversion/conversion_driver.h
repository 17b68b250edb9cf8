// Converts one Trevok file into a TGR file and an ENL file in a folder of the caller's.
#pragma once

#include "platform/file_system.h"

// A path is held in up to this many of the system's units with its
// terminator (PathLength: bytes on POSIX, UTF-16 units on Windows)...
constexpr int PathUnitCapacity = 264;
// ...in a buffer with room for the UTF-8 that so many units can take.
constexpr int PathBufferSize = PathUnitCapacity * static_cast<int>(PathBytesPerUnit);
// 255 bytes and the terminator; a text cut to fit is cut between characters.
constexpr int ConversionErrorSize = 256;

// The failure texts, one per stage, as ConversionError holds them.
// The copy's text is a format: the path as typed fills its %s.
constexpr char CopyFailureFormat[] = "Couldn't locate file in '%s'";
constexpr char HeaderFailureText[] = "Invalid or corrupted Trevok file";
constexpr char MapFailureText[] = "Map size is invalid or corrupted";
constexpr char UnitsFailureText[] = "NPC data is invalid";
constexpr char TgrSaveFailureText[] = "Failure saving TGR file";
constexpr char EntityTableFailureText[] = "Failure building ENL file";
constexpr char EnlSaveFailureText[] = "Failure saving ENL file";

// Why the copy failed, said on a line after its text: the first of these
// that holds. The directory's is a format, the output folder filling its %s.
constexpr char NoPathReason[] = "No path was given.";
constexpr char PathTooLongReason[] = "The path is too long.";
constexpr char NoFileReason[] = "There is no file at that path.";
constexpr char FolderReason[] = "That is a folder, not a file.";
constexpr char NotRegularFileReason[] = "That is not a regular file.";
constexpr char NotReadableReason[] = "The file cannot be read (permission denied).";
constexpr char DirectoryNotWritableFormat[] = "The program's folder cannot be written: %s";
constexpr char NameTakenFormat[] = "Another entry named temp.bin is in the way in %s.";
constexpr char NotLockedFormat[] = "The folder cannot be locked: %s";
constexpr char NotCopiedReason[] = "The file could not be copied.";
// Room for the longest: the directory's, with a program directory as long
// as a path can be.
constexpr int FailureReasonSize = sizeof DirectoryNotWritableFormat + PathBufferSize;

// The directory of the running executable, without a trailing separator.
// Set once at start-up, before the first conversion.
extern const char* ProgramDirectory;
// Called once when a conversion must wait for another in its output folder to
// finish; the engine itself writes nothing. Null: it waits without a word.
extern void (*ConversionWaitNotice)();

extern char FullSourcePath[PathBufferSize];
extern char BaseName[PathBufferSize];
extern char OutputPath[PathBufferSize];
// The failure text of the last failed conversion; untouched by a success.
extern char ConversionError[ConversionErrorSize];
// The line said after the failure's text: why the copy failed, or where
// and why the content is wrong. Empty after a success and after a failure
// that has no such line.
extern char FailureReason[FailureReasonSize];

// Converts the file at sourcePath into outputDirectory (ProgramDirectory
// unless the user names another), where its working copy and lock are
// made too. True when both outputs were written in full; otherwise false
// with the failure's text in ConversionError.
bool ConvertFile(const char* sourcePath, const char* outputDirectory);

// What a check read: the map's width and height, and the unit count as read (0 when it is 0 or less).
struct SourceSummary { int width; int height; int units; };
// Reads the file at sourcePath and translates its units as ConvertFile does, writing nothing anywhere (no working copy, no lock, no outputs). True when it would convert; otherwise false with ConversionError and FailureReason as a conversion's would be (the copy's text and reason for a file that cannot be read).
bool CheckFile(const char* sourcePath, SourceSummary& summary);

// The engine's interface: ConvertFile converts one Trevok file into a TGR
// file and an ENL file in a folder of the caller's, CheckFile runs the same
// stages without the saves, and each returns its outcome. ProgramDirectory
// is set once before the first call; a failure's text is in ConversionError.
#pragma once

#include "platform/file_system.h"

// A path is held in up to PathUnitCapacity of the system's units with its
// terminator (PathLength: bytes on POSIX, UTF-16 units on Windows), in a
// buffer with room for the UTF-8 that so many units can take.
constexpr int PathBufferSize = static_cast<int>(PathUnitCapacity * PathBytesPerUnit);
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
// that holds. The folders' are formats, the output folder filling their %s
// (the working copy's name first in the entry's).
constexpr char NoPathReason[] = "No path was given.";
constexpr char PathTooLongReason[] = "The path is too long.";
constexpr char NoFileReason[] = "There is no file at that path.";
constexpr char FolderReason[] = "That is a folder, not a file.";
constexpr char NotRegularFileReason[] = "That is not a regular file.";
constexpr char NotReadableReason[] = "The file cannot be read (permission denied).";
constexpr char OutputFolderNotWritableFormat[] = "The output folder cannot be written: %s";
// The output folder is the program's own when the user named none.
constexpr char ProgramFolderNotWritableFormat[] =
    "The program's folder cannot be written: %s; give another with --output-dir";
constexpr char NameTakenFormat[] = "Another entry named %s is in the way in %s.";
constexpr char NotLockedFormat[] = "The folder cannot be locked: %s";
constexpr char NotCopiedReason[] = "The file could not be copied.";
// Why a file was refused before anything was copied, with the TGR save's
// text: an earlier file of the run, as given, saved outputs of its base
// name; the base name of those outputs fills the second and third %s.
constexpr char SameNameFormat[] = "Another file of this run, %s, is saved as %s.tgr and %s.enl.";
// Room for the longest: the same name's, with a path given and two base
// names as long as a path can be.
constexpr int FailureReasonSize = sizeof SameNameFormat + 3 * PathBufferSize;

// The directory of the running executable, without a trailing separator.
// Set once at start-up, before the first conversion.
extern const char* ProgramDirectory;
// The failure text of the last failed conversion or check; untouched by a
// success.
extern char ConversionError[ConversionErrorSize];

// What the stages read: the map's width and height, and the unit count as read (0 when it is 0 or less).
struct SourceSummary { int width; int height; int units; };

// What one conversion or check did, returned whole; its texts are fixed
// buffers, so nothing is allocated for it.
struct ConversionOutcome {
  // Both outputs were written in full; for a check, the file would convert.
  bool converted;
  // The line said after the failure's text: why the copy failed, or where
  // and why the content is wrong. Empty after a success and after a failure
  // that has no such line.
  char reason[FailureReasonSize];
  // The outputs' base name, and the names the outputs have in the output
  // folder. Each is set once its file is saved and empty until then: a
  // failure after the TGR file's save has the base name and that name.
  char baseName[PathBufferSize];
  char tgrName[PathBufferSize];
  char enlName[PathBufferSize];
  // What was read when every stage passed; zeros otherwise.
  SourceSummary summary;
};

// Converts the file at sourcePath into outputDirectory (ProgramDirectory
// unless the user names another), where its working copy and lock are
// made too. A failure's text goes into ConversionError. waitNotice is
// called once when the conversion must wait for another in that folder to
// finish; the engine itself writes nothing, and without one it waits
// without a word.
ConversionOutcome ConvertFile(const char* sourcePath, const char* outputDirectory,
                              void (*waitNotice)() = nullptr);

// The same stages for the file at sourcePath without the saves, writing
// nothing anywhere (no working copy, no lock, no outputs). It passes, fails
// and says why as a conversion would (the copy's text and reason for a file
// that cannot be read), and has no names; when it passes, its summary says
// what was read.
ConversionOutcome CheckFile(const char* sourcePath);

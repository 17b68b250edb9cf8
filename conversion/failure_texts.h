// What a failed conversion says: one text per stage, as ConversionError
// holds it, and the line after it that says why (the copy's reason) or
// where and why (a content failure's detail line).
#pragma once

#include <cstddef>

#include "conversion/source_reader.h"
#include "conversion/entity_translation.h"
#include "platform/file_system.h"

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
// Why a FILE whose name is a pattern (where the program expands patterns)
// was not copied: no file of its folder has a name it matches.
constexpr char NoMatchReason[] = "No file matches that name.";
// Why a save failed, said on a line after its text: the disk's fault as the
// system gave it, with the system's number where no other line says it;
// or the program's own refusal of what stands at the output's name, which
// fills the first %s: the source itself, or a file that its user may not
// write. A folder there, or on POSIX another user's entry in a sticky
// folder, is in the way (NameTakenFormat, the output's name and its folder),
// and an output's path that would not fit is too long (PathTooLongReason).
// A working copy that cannot be written whole, the disk being full, over
// its quota or in error, says so with the same line.
constexpr char DiskFullReason[] = "The disk is full.";
constexpr char QuotaUsedUpReason[] = "The disk quota is used up.";
constexpr char ReadOnlyDiskReason[] = "The disk is read-only.";
constexpr char DiskErrorReason[] = "The disk reported an error.";
constexpr char SystemRefusedFormat[] = "The system refused the save (error %d).";
constexpr char OutputIsSourceFormat[] = "%s is the source itself, which is never written.";
constexpr char OutputNotWritableFormat[] =
    "%s cannot be written (permission denied), so it stays as it was.";
// Why a file was refused before anything was copied, with the TGR save's
// text: an earlier file of the run, as given, saved outputs of its base
// name; the base name of those outputs fills the second and third %s.
constexpr char SameNameFormat[] = "Another file of this run, %s, is saved as %s.tgr and %s.enl.";
// Room for the longest: the same name's, with a path given and two base
// names as long as a path can be.
constexpr std::size_t FailureReasonSize = sizeof SameNameFormat + 3 * PathBufferSize;

// The name of the working copy in the output folder.
constexpr char TemporaryCopyName[] = "temp.bin";

// The folder a copy's reason names, and whether it is the program's own,
// no other having been named; an empty folder for a check, which writes none.
struct ReasonFolder {
  const char* path;
  bool programs;
};

// The copy's failure text for the path as given into text, cut where it
// does not fit between two characters, never inside one; and why it
// failed into reason.
void SayCopyFailure(const char* sourcePath, CopyFailure failure, ReasonFolder folder,
                    char (&text)[ConversionErrorSize], char (&reason)[FailureReasonSize]);
// The copy's failure text alone, cut as SayCopyFailure cuts it.
void SayCopyFailureText(const char* sourcePath, char (&text)[ConversionErrorSize]);
// The line of a file refused for an earlier file's outputs of its base name.
void SaySameName(const char* earlierPath, const char* savedName, char (&reason)[FailureReasonSize]);
// Why a save of the output named outputName in folder failed, or the flush
// of that folder (whose failure names no output).
void SaySaveFailure(SaveFailure failure, const char* outputName, const char* folder,
                    char (&reason)[FailureReasonSize]);
// The reader's record of why it failed, said as the line; map and units as
// far as it filled them.
void SayReadFault(const SourceReader& reader, const SourceMap& map, const UnitList& units,
                  char (&reason)[FailureReasonSize]);
// The build's record of why it failed, said as the line; unitSection is
// where the unit section begins in the file.
void SayBuildFault(const EntityBuildFault& fault, const UnitList& units, std::size_t unitSection,
                   char (&reason)[FailureReasonSize]);

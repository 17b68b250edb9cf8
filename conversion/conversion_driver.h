// The engine's interface: ConvertFile converts one Trevok file into a TGR
// file and an ENL file in the folder of the caller's run, CheckFile runs the
// same stages without the saves, and each returns its outcome. A failure's
// text is in ConversionError; the texts are in conversion/failure_texts.h.
#pragma once

#include "conversion/failure_texts.h"
#include "conversion/run_record.h"

// The directory of the running executable, without a trailing separator.
// Set once at start-up, by the front end.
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
  // Which files the source and each output saved are, for the run to note
  // where names alone cannot tell files apart; each set with its name.
  FileIdentity sourceIdentity;
  FileIdentity tgrIdentity;
  FileIdentity enlIdentity;
};

// Converts the file at sourcePath into the run's output folder, where its
// working copy and lock are made too, unless an earlier file of the run
// saved outputs of its base name, or (where a file has names of other
// spellings) was the same source, or saved a file that an output's name
// leads to. A failure's text goes into
// ConversionError. waitNotice is called once when the conversion must wait
// for another in that folder to finish; the engine itself writes nothing,
// and without one it waits without a word. Allocates nothing.
ConversionOutcome ConvertFile(const char* sourcePath, const RunRecord& run,
                              void (*waitNotice)() = nullptr);
// Notes in the run the outputs that a conversion of the file at sourcePath
// saved, its TGR file at least, so that no later file of the run replaces
// them. After each conversion of a run: it may allocate.
void NoteConversion(RunRecord& run, const char* sourcePath, const ConversionOutcome& outcome);

// The same stages for the file at sourcePath without the saves, writing
// nothing anywhere (no working copy, no lock, no outputs). It passes, fails
// and says why as a conversion would (the copy's text and reason for a file
// that cannot be read), and has no names; when it passes, its summary says
// what was read.
ConversionOutcome CheckFile(const char* sourcePath);

// The outcome of a file refused before its copy, for a reason the caller
// found (a pattern that matched no file): the copy's failure text for the
// path as given, and the reason as its line.
ConversionOutcome RefuseFile(const char* sourcePath, const char* reason);

// Whether the paths that a conversion makes in outputDirectory, its working
// copy's and its new outputs', fit in a path: into a longer folder no file
// could be saved.
bool OutputFolderTakesFiles(const char* outputDirectory);

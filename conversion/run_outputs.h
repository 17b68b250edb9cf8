// The outputs that the files of one run have saved, so that no later file
// of the run replaces them: two maps of one name in different folders would
// otherwise leave only the later one's, both said to have converted.
#pragma once

struct ConversionOutcome;

// Notes the file just converted, as given, when its outcome names an output
// saved (its TGR file at least): its outputs' base name is this run's from
// now on. Called after each conversion of a run, between conversions: it
// may allocate.
void NoteRunOutputs(const char* sourcePath, const ConversionOutcome& outcome);
// A new run: no file of it has saved anything yet.
void ForgetRunOutputs();

// For the engine: whether an earlier file of this run saved its outputs
// under baseName, as the file system compares names; then that file as it
// was given, and the base name its outputs have. Allocates nothing.
bool FindEarlierOutputs(const char* baseName, const char*& sourcePath, const char*& savedName);

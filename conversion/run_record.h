// The state of one run of conversions, which its caller owns and hands to
// each conversion: where the outputs go, and the base names that the run's
// files have saved so far, so that no later file of the run replaces them:
// two maps of one name in different folders would otherwise leave only the
// later one's, both said to have converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_system.h"

// One identity of a saved file: its source's or an output's, and the file's
// index.
struct SavedIdentity {
  FileIdentity identity;
  uint32_t file;
  bool output;
};

// The identities of a file that saved outputs: its source's, and its
// outputs' (the TGR file's, then the ENL file's where it saved that too).
struct FileIdentities {
  FileIdentity source;
  FileIdentity outputs[2];
  int outputCount;
};

// The files of a run that saved outputs, each as its path as given and its
// outputs' base name, found by that name as the file system compares names.
// Their texts stand in blocks that never move, so that a run of many files
// holds little more than the texts themselves.
struct SavedFiles {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t blockUsed;
  // Each file's texts: its path, a terminator, its base name, a terminator.
  std::vector<const char*> files;
  // Open addressing by the base name's hash: 1 + an index of files, 0 free.
  std::vector<uint32_t> slots;
  // Only where a name of another spelling may lead to a file
  // (FilesHaveShortNames): the identities of each file's source and
  // outputs, and open addressing by an identity's hash into them.
  std::vector<SavedIdentity> identities;
  std::vector<uint32_t> identitySlots;
};

struct RunRecord {
  // The full path of the folder saved into, and whether it is the
  // program's own, the user having named none.
  const char* outputDirectory;
  bool programFolder;
  SavedFiles saved;
};

// A run into outputDirectory that has saved nothing yet.
void StartRun(RunRecord& run, const char* outputDirectory, bool programFolder);

// Whether an earlier file of the run saved its outputs under baseName; then
// that file as it was given and the base name its outputs have. Allocates
// nothing.
bool FindSavedFile(const RunRecord& run, const char* baseName, const char*& sourcePath,
                   const char*& savedName);
// Whether an earlier file of the run had the source of identity, or saved
// an output that is the file of identity (output); then that file as it was
// given and its outputs' base name. Never where names alone tell files
// apart (FilesHaveShortNames false), which note no identities. Allocates
// nothing.
bool FindSavedIdentity(const RunRecord& run, const FileIdentity& identity, bool output,
                       const char*& sourcePath, const char*& savedName);
// Whether the run holds any identity to find.
bool HoldsIdentities(const RunRecord& run);
// Notes a file of the run, as given, that saved outputs under baseName,
// with its identities where they are kept. Between conversions: it may
// allocate.
void NoteSavedFile(RunRecord& run, const char* sourcePath, const char* baseName,
                   const FileIdentities* identities = nullptr);

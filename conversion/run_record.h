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
// Notes a file of the run, as given, that saved outputs under baseName.
// Between conversions: it may allocate.
void NoteSavedFile(RunRecord& run, const char* sourcePath, const char* baseName);

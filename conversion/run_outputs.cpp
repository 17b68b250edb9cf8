/*
 * Keeps one unsynchronised list, in the order files were converted, that noting extends,
 * forgetting empties and the lookup scans from the start.
 */
#include "conversion/run_outputs.h"

#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "platform/file_system.h"

namespace {

struct SavedFile {
  std::string sourcePath;  // as given
  std::string baseName;
};

std::vector<SavedFile> SavedFiles;

}  // namespace

void NoteRunOutputs(const char* sourcePath, const ConversionOutcome& outcome) {
  if (outcome.tgrName[0] != '\0') {
    SavedFiles.push_back({sourcePath, outcome.baseName});
  }
}

void ForgetRunOutputs() {
  SavedFiles.clear();
}

// The pointers handed back lead into the list's own strings, so the next note or forget can leave
// them dangling; without a match both stay unset.
bool FindEarlierOutputs(const char* baseName, const char*& sourcePath, const char*& savedName) {
  for (const SavedFile& saved : SavedFiles) {
    if (IsSameName(saved.baseName.c_str(), baseName)) {
      sourcePath = saved.sourcePath.c_str();
      savedName = saved.baseName.c_str();
      return true;
    }
  }
  return false;
}

#include "conversion/run_outputs.h"

#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "platform/file_system.h"

bool ConversionSavedOutput = false;

namespace {

struct SavedFile {
  std::string sourcePath;  // as given
  std::string baseName;
};

std::vector<SavedFile> SavedFiles;

}  // namespace

void NoteRunOutputs(const char* sourcePath) {
  if (ConversionSavedOutput) {
    SavedFiles.push_back({sourcePath, BaseName});
  }
}

void ForgetRunOutputs() {
  SavedFiles.clear();
}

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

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

const char* EarlierFileSavedAs(const char* baseName) {
  for (const SavedFile& saved : SavedFiles) {
    if (IsSameName(saved.baseName.c_str(), baseName)) return saved.sourcePath.c_str();
  }
  return nullptr;
}

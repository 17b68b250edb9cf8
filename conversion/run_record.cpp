#include "conversion/run_record.h"

#include <cstring>

#include "platform/file_system.h"

namespace {

// Large enough that a run of many files takes few, small enough that a run
// of one wastes little.
constexpr std::size_t SavedBlockSize = 64 * 1024;

const char* BaseNameOf(const char* file) {
  return file + std::strlen(file) + 1;
}

// The slot that holds baseName's file, or the free slot where it would go.
std::size_t SlotOf(const SavedFiles& saved, const char* baseName) {
  const std::size_t mask = saved.slots.size() - 1;
  std::size_t slot = NameHash(baseName) & mask;
  while (saved.slots[slot] != 0 &&
         !IsSameName(BaseNameOf(saved.files[saved.slots[slot] - 1]), baseName)) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

// At most half the slots are taken, so that a look-up ends soon.
void MakeRoomForOneMore(SavedFiles& saved) {
  if (2 * (saved.files.size() + 1) <= saved.slots.size()) return;
  saved.slots.assign(saved.slots.empty() ? 64 : 2 * saved.slots.size(), 0);
  for (std::size_t file = 0; file < saved.files.size(); ++file) {
    saved.slots[SlotOf(saved, BaseNameOf(saved.files[file]))] = static_cast<uint32_t>(file + 1);
  }
}

// Room for size bytes that stay where they are for the whole run.
char* KeepBytes(SavedFiles& saved, std::size_t size) {
  if (saved.blocks.empty() || saved.blockUsed + size > SavedBlockSize) {
    saved.blocks.emplace_back(new char[size > SavedBlockSize ? size : SavedBlockSize]);
    saved.blockUsed = 0;
  }
  char* kept = saved.blocks.back().get() + saved.blockUsed;
  saved.blockUsed += size;
  return kept;
}

}  // namespace

void StartRun(RunRecord& run, const char* outputDirectory, bool programFolder) {
  run.outputDirectory = outputDirectory;
  run.programFolder = programFolder;
  run.saved.blocks.clear();
  run.saved.blockUsed = 0;
  run.saved.files.clear();
  run.saved.slots.clear();
}

bool FindSavedFile(const RunRecord& run, const char* baseName, const char*& sourcePath,
                   const char*& savedName) {
  if (run.saved.slots.empty()) return false;
  const uint32_t found = run.saved.slots[SlotOf(run.saved, baseName)];
  if (found == 0) return false;
  sourcePath = run.saved.files[found - 1];
  savedName = BaseNameOf(sourcePath);
  return true;
}

void NoteSavedFile(RunRecord& run, const char* sourcePath, const char* baseName) {
  SavedFiles& saved = run.saved;
  MakeRoomForOneMore(saved);
  const std::size_t slot = SlotOf(saved, baseName);
  if (saved.slots[slot] != 0) return;
  const std::size_t pathSize = std::strlen(sourcePath) + 1;
  const std::size_t nameSize = std::strlen(baseName) + 1;
  char* file = KeepBytes(saved, pathSize + nameSize);
  std::memcpy(file, sourcePath, pathSize);
  std::memcpy(file + pathSize, baseName, nameSize);
  saved.files.push_back(file);
  saved.slots[slot] = static_cast<uint32_t>(saved.files.size());
}

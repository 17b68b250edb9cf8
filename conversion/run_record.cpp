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

// Open addressing, shared by the names' table and the identities': the slot
// from hash on that holds the entry that holds(entry) finds, or the free
// slot where it would go. A slot holds 1 + an entry's index, 0 when free.
template <typename Holds>
std::size_t ProbeSlots(const std::vector<uint32_t>& slots, std::size_t hash, Holds holds) {
  const std::size_t mask = slots.size() - 1;
  std::size_t slot = hash & mask;
  while (slots[slot] != 0 && !holds(slots[slot] - 1)) slot = (slot + 1) & mask;
  return slot;
}

// At most half the slots are taken, so that a look-up ends soon: true when
// the table of count entries must grow for one more, its slots then cleared
// for the entries to be put back.
bool GrowForOneMore(std::vector<uint32_t>& slots, std::size_t count) {
  if (2 * (count + 1) <= slots.size()) return false;
  slots.assign(slots.empty() ? 64 : 2 * slots.size(), 0);
  return true;
}

// The slot that holds baseName's file, or the free slot where it would go.
std::size_t SlotOf(const SavedFiles& saved, const char* baseName) {
  return ProbeSlots(saved.slots, NameHash(baseName), [&](uint32_t file) {
    return IsSameName(BaseNameOf(saved.files[file]), baseName);
  });
}

void MakeRoomForOneMore(SavedFiles& saved) {
  if (!GrowForOneMore(saved.slots, saved.files.size())) return;
  for (std::size_t file = 0; file < saved.files.size(); ++file) {
    saved.slots[SlotOf(saved, BaseNameOf(saved.files[file]))] = static_cast<uint32_t>(file + 1);
  }
}

// The slot that holds identity of that kind, or the free slot where it would go.
std::size_t IdentitySlotOf(const SavedFiles& saved, const FileIdentity& identity, bool output) {
  return ProbeSlots(saved.identitySlots, IdentityHash(identity), [&](uint32_t at) {
    const SavedIdentity& held = saved.identities[at];
    return held.output == output && IsSameFile(held.identity, identity);
  });
}

void MakeRoomForIdentity(SavedFiles& saved) {
  if (!GrowForOneMore(saved.identitySlots, saved.identities.size())) return;
  for (std::size_t at = 0; at < saved.identities.size(); ++at) {
    const SavedIdentity& held = saved.identities[at];
    saved.identitySlots[IdentitySlotOf(saved, held.identity, held.output)] =
        static_cast<uint32_t>(at + 1);
  }
}

// The first file of an identity keeps it.
void NoteIdentity(SavedFiles& saved, const FileIdentity& identity, bool output, uint32_t file) {
  MakeRoomForIdentity(saved);
  const std::size_t slot = IdentitySlotOf(saved, identity, output);
  if (saved.identitySlots[slot] != 0) return;
  saved.identities.push_back(SavedIdentity{identity, file, output});
  saved.identitySlots[slot] = static_cast<uint32_t>(saved.identities.size());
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
  run.saved.identities.clear();
  run.saved.identitySlots.clear();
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

bool FindSavedIdentity(const RunRecord& run, const FileIdentity& identity, bool output,
                       const char*& sourcePath, const char*& savedName) {
  if (!HoldsIdentities(run)) return false;
  const uint32_t found = run.saved.identitySlots[IdentitySlotOf(run.saved, identity, output)];
  if (found == 0) return false;
  sourcePath = run.saved.files[run.saved.identities[found - 1].file];
  savedName = BaseNameOf(sourcePath);
  return true;
}

bool HoldsIdentities(const RunRecord& run) {
  return !run.saved.identitySlots.empty();
}

void NoteSavedFile(RunRecord& run, const char* sourcePath, const char* baseName,
                   const FileIdentities* identities) {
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
  if (!FilesHaveShortNames || identities == nullptr) return;
  const uint32_t index = static_cast<uint32_t>(saved.files.size() - 1);
  NoteIdentity(saved, identities->source, false, index);
  for (int output = 0; output < identities->outputCount; ++output) {
    NoteIdentity(saved, identities->outputs[output], true, index);
  }
}

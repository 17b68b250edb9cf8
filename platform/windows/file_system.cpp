#include "platform/file_system.h"
#include "platform/file_failures.h"
#include "platform/path_text.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/windows/system_calls.h"
#include "platform/windows/wide_text.h"

const char PathSeparator = '\\';
// A name is UTF-16 units, which may hold a surrogate without its partner.
const bool NamesHoldLoneSurrogates = true;

namespace {

// How long a conversion waits between two tries at a working copy in use.
constexpr DWORD RetryMilliseconds = 100;

// FileIdInfo where the file system gives it; the older, shorter number where
// it does not (FAT).
bool IdentityOf(HANDLE file, FileIdentity& identity) {
  identity = FileIdentity{};
  FILE_ID_INFO info{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info)) {
    identity.volume = info.VolumeSerialNumber;
    std::memcpy(identity.number, info.FileId.Identifier, sizeof identity.number);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION byHandle{};
  if (!GetFileInformationByHandle(file, &byHandle)) return false;
  identity.volume = byHandle.dwVolumeSerialNumber;
  const DWORD number[2] = {byHandle.nFileIndexLow, byHandle.nFileIndexHigh};
  std::memcpy(identity.number, number, sizeof number);
  return true;
}

// What stands at path, a link followed, is the file of identity. Opened for
// no access at all, which no sharing mode refuses, not even a run's own
// working copy's.
bool NamesFile(const wchar_t* path, const FileIdentity& identity) {
  const HANDLE file =
      CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FileIdentity standing;
  const bool same = IdentityOf(file, standing) &&
                    standing.volume == identity.volume &&
                    std::memcmp(standing.number, identity.number, sizeof standing.number) == 0;
  CloseHandle(file);
  return same;
}

// Why a source would not open. A folder is refused as access denied, as an
// unreadable file is: what stands at the path tells them apart.
OpenError OpenErrorOf(DWORD error) {
  switch (error) {
    case ERROR_FILENAME_EXCED_RANGE:
      return OpenError::NameTooLong;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return OpenError::Missing;
    case ERROR_ACCESS_DENIED:
      return OpenError::Denied;
    default:
      return OpenError::Other;
  }
}

CopyFailure OpenFailure(const wchar_t* path, DWORD error) {
  const OpenError sorted = OpenErrorOf(error);
  SourceKind kind = SourceKind::RegularOrUnknown;
  if (sorted == OpenError::Denied) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      kind = SourceKind::Folder;
    }
  }
  return SourceFailure(kind, sorted);
}

// Only a file on a disk is copied: a device or pipe could block or never end.
HANDLE OpenSource(const wchar_t* path, CopyFailure& failure) {
  const HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure = OpenFailure(path, GetLastError());
  } else if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    failure = SourceFailure(SourceKind::Special, OpenError::Other);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Another run's working copy, open without sharing, refuses an open for
// reading with a sharing violation. Opened so, it is never written, and a
// link there is opened itself, not followed, where the system can tell.
bool HeldByAnotherRun(const wchar_t* path) {
  const HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// The working copy is the directory's lock: made new with no sharing, so
// that a second conversion finds it in use by any spelling of its path
// (another case, a short name, a mapped drive, a share), from any session or
// machine; and deleted when it closes, however the process ends. While it
// is in use the conversion waits, saying so once. Any other entry at its
// name (a link, a hard link to a user's file, a copy a crash left) is never
// opened for writing or deleted: the copy fails with failure NameTaken. The
// source itself at that name keeps the copy from being made as any entry does.
HANDLE OpenWorkingCopy(const wchar_t* path, WaitNotice notice, CopyFailure& failure) {
  bool noticed = false;
  for (;;) {
    const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                    CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    // A working copy whose last handle has just closed is refused until it is gone.
    const bool closing = error == ERROR_ACCESS_DENIED &&
                         GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
                         GetLastError() == ERROR_ACCESS_DENIED;
    const bool standing = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                          (error == ERROR_ACCESS_DENIED && !closing);
    if (standing && !HeldByAnotherRun(path)) {
      failure = CopyFailure::NameTaken;
      return INVALID_HANDLE_VALUE;
    }
    if (!standing && !closing) {
      failure = CopyFailure::CopyNotMade;
      return INVALID_HANDLE_VALUE;
    }
    if (!noticed && notice != nullptr) notice();
    noticed = true;
    Sleep(RetryMilliseconds);
  }
}

bool CopyContent(HANDLE source, HANDLE destination, std::size_t maxBytes) {
  std::size_t copied = 0;
  while (copied < maxBytes) {
    const std::size_t wanted =
        maxBytes - copied < CopyBufferSize ? maxBytes - copied : CopyBufferSize;
    std::size_t got = 0;
    if (!ReadAll(source, CopyBuffer, wanted, got)) return false;
    if (!WriteAll(destination, CopyBuffer, got)) return false;
    copied += got;
    if (got < wanted) break;
  }
  return true;
}

// Deleted when its last handle closes, or kept: a new output file is marked
// so from its making until just before it takes the output's name. Unlike a
// deletion asked for at its opening, this one can be withdrawn.
bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// A file the user may not write keeps its place, as Windows itself keeps a
// read-only file from being replaced (where Wine would replace it), and as
// it did when outputs were truncated in place.
bool MayReplace(const wchar_t* path, const FileIdentity& source) {
  if (NamesFile(path, source)) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace

std::size_t PathLength(const char* path) {
  std::size_t length = 0;
  const std::size_t bytes = std::strlen(path);
  for (std::size_t at = 0; at < bytes;) {
    uint32_t codePoint = 0;
    at += NextPathCharacter(path + at, bytes - at, codePoint);
    length += WideUnitsOf(codePoint);
  }
  return length;
}

bool IsSameName(const char* one, const char* other) {
  return WidenPath(one, FirstWidePath) && WidenPath(other, SecondWidePath) &&
         CompareStringOrdinal(FirstWidePath.text, -1, SecondWidePath.text, -1, TRUE) == CSTR_EQUAL;
}

// FNV-1a over the UTF-16 units in upper case, as an ordinal comparison that
// ignores case sees them.
std::size_t NameHash(const char* name) {
  uint64_t hash = 0xCBF29CE484222325u;
  if (!WidenPath(name, FirstWidePath)) return 0;
  const DWORD length = static_cast<DWORD>(wcslen(FirstWidePath.text));
  CharUpperBuffW(FirstWidePath.text, length);
  for (DWORD at = 0; at < length; ++at) {
    hash = (hash ^ static_cast<uint16_t>(FirstWidePath.text[at])) * 0x100000001B3u;
  }
  return static_cast<std::size_t>(hash);
}

bool GetFullPath(const char* path, char* fullPath, std::size_t size, std::size_t capacity,
                 CopyFailure* failure) {
  CopyFailure ignored;
  CopyFailure& why = failure != nullptr ? *failure : ignored;
  why = CopyFailure::PathTooLong;
  if (!WidenPath(path, FirstWidePath)) return false;
  wchar_t* filePart = nullptr;
  if (capacity > PathUnitCapacity) capacity = PathUnitCapacity;
  const DWORD length = GetFullPathNameW(FirstWidePath.text, static_cast<DWORD>(capacity),
                                        SecondWidePath.text, &filePart);
  // A length of capacity or more is the room it would need; 0 is a name it
  // cannot make full (Wine's answer to a path of spaces), which names nothing.
  if (length == 0) why = CopyFailure::NoFile;
  return length > 0 && length < capacity && NarrowText(SecondWidePath.text, length, fullPath, size);
}

bool MakeWorkingCopy(const char* from, const char*, const char* to, std::size_t maxBytes,
                     WaitNotice notice, WorkingCopy& copy) {
  WidePath& sourcePath = FirstWidePath;
  WidePath& copyPath = SecondWidePath;
  copy.failure = CopyFailure::PathTooLong;
  if (!WidenPath(from, sourcePath) || !WidenPath(to, copyPath)) return false;
  const HANDLE source = OpenSource(sourcePath.text, copy.failure);
  if (source == INVALID_HANDLE_VALUE) return false;
  HANDLE file = INVALID_HANDLE_VALUE;
  CopyFailure refused = CopyFailure::Other;
  const bool identified = IdentityOf(source, copy.source);
  if (identified) file = OpenWorkingCopy(copyPath.text, notice, refused);
  const bool copied = file != INVALID_HANDLE_VALUE && CopyContent(source, file, maxBytes);
  CloseHandle(source);
  if (!copied) {
    copy.failure = WorkingCopyFailure(file != INVALID_HANDLE_VALUE, refused);
    // A partial copy is no copy; closing it deletes it.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return false;
  }
  // Read back through the handle it was written through, which also holds the lock.
  copy.handle = reinterpret_cast<std::intptr_t>(file);
  copy.lock = -1;
  return true;
}

std::size_t ReadWorkingCopy(const WorkingCopy& copy, uint8_t* bytes, std::size_t capacity) {
  const HANDLE file = reinterpret_cast<HANDLE>(copy.handle);
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
  std::size_t read = 0;
  ReadAll(file, bytes, capacity, read);
  return read;
}

bool ReadSourceFile(const char* path, uint8_t* bytes, std::size_t capacity, std::size_t& size,
                    CopyFailure& failure) {
  size = 0;
  failure = CopyFailure::PathTooLong;
  if (!WidenPath(path, FirstWidePath)) return false;
  const HANDLE file = OpenSource(FirstWidePath.text, failure);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool read = ReadAll(file, bytes, capacity, size);
  CloseHandle(file);
  if (!read) failure = CopyFailure::Other;
  return read;
}

// Closing it deletes it and frees the directory for the next conversion.
void RemoveWorkingCopy(WorkingCopy& copy, const char*) {
  CloseHandle(reinterpret_cast<HANDLE>(copy.handle));
}

void NameNewOutput(char (&name)[NewOutputNameSize], unsigned attempt) {
  std::snprintf(name, sizeof name, "%08lx",
                static_cast<unsigned long>(GetCurrentProcessId() + attempt * NewOutputNameStep));
}

namespace {

#ifdef TREVOK_END_AFTER_SAVE_STEP
// For the tests alone: the process ends, as TerminateProcess ends it, after
// the step of its saves that TREVOK_END_AFTER_STEP counts to.
void SaveStepDone() {
  static int steps = 0;
  char text[16] = "";
  GetEnvironmentVariableA("TREVOK_END_AFTER_STEP", text, sizeof text);
  if (++steps == std::atoi(text)) TerminateProcess(GetCurrentProcess(), 9);
}
#else
void SaveStepDone() {}
#endif

// The new file at newPath, made new: an entry already there (a file that
// a crash left, another run's) is never opened, another name is tried.
HANDLE CreateNewOutput(char* newPath, WidePath& newWide) {
  for (unsigned attempt = 0; attempt < NewOutputNameAttempts; ++attempt) {
    if (attempt > 0) {
      char name[NewOutputNameSize];
      NameNewOutput(name, attempt);
      std::memcpy(newPath + std::strlen(newPath) - (NewOutputNameSize - 1), name,
                  NewOutputNameSize - 1);
    }
    if (!WidenPath(newPath, newWide)) return INVALID_HANDLE_VALUE;
    const HANDLE file = CreateFileW(newWide.text, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Renamed over path through its own handle: nothing can come between the
// withdrawal of its deletion and its new name but this one call.
bool RenameOver(HANDLE file, const WidePath& path) {
  static union {
    FILE_RENAME_INFO info;
    uint8_t bytes[sizeof(FILE_RENAME_INFO) + sizeof path.text];
  } rename;
  const std::size_t length = wcslen(path.text);
  rename.info.ReplaceIfExists = TRUE;
  rename.info.RootDirectory = nullptr;
  rename.info.FileNameLength = static_cast<DWORD>(length * sizeof(wchar_t));
  std::memcpy(rename.info.FileName, path.text, (length + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, &rename.info,
                                    sizeof rename.info + length * sizeof(wchar_t)) != 0;
}

}  // namespace

// Deleted on close until the moment it takes the output's name, and on the
// disk before: however the process ends, the output's name holds the
// earlier output or the whole new one, and a power cut leaves no less. The
// flush after the rename writes the new name through, as
// MOVEFILE_WRITE_THROUGH does for a move by path.
bool SaveOutput(const WorkingCopy& copy, char* newPath, const char* path, const uint8_t* bytes,
                std::size_t size) {
  WidePath& newWide = FirstWidePath;
  WidePath& wide = SecondWidePath;
  if (!WidenPath(path, wide)) return false;
  const HANDLE file = CreateNewOutput(newPath, newWide);
  if (file == INVALID_HANDLE_VALUE) return false;
  SaveStepDone();
  if (!MarkForDeletion(file, true)) {
    CloseHandle(file);
    DeleteFileW(newWide.text);
    return false;
  }
  SaveStepDone();
  const bool written = WriteAll(file, bytes, size);
  if (written) SaveStepDone();
  const bool flushed = written && FlushFileBuffers(file) != 0;
  if (flushed) SaveStepDone();
  const bool saved = flushed && MayReplace(wide.text, copy.source) && MarkForDeletion(file, false);
  if (!saved) {
    CloseHandle(file);
    return false;
  }
  SaveStepDone();
  if (RenameOver(file, wide)) {
    SaveStepDone();
    const bool renameFlushed = FlushFileBuffers(file) != 0;
    SaveStepDone();
    CloseHandle(file);
    SaveStepDone();
    return renameFlushed;
  }
  // Not renamed: it goes as it would have gone had it stayed marked.
  MarkForDeletion(file, true);
  CloseHandle(file);
  return false;
}

// Every rename is written through as it is made.
bool FlushOutputFolder(const WorkingCopy&) {
  return true;
}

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
// A file system that makes short (8.3) names (NTFS where they are on, FAT,
// Wine) reaches an entry by its short name too.
const bool FilesHaveShortNames = true;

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

// The identity of what stands at path, a link followed. Opened for no
// access at all, which no sharing mode refuses, not even a run's own working
// copy's.
bool IdentifyWide(const wchar_t* path, FileIdentity& identity) {
  const HANDLE file =
      CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool identified = IdentityOf(file, identity);
  CloseHandle(file);
  return identified;
}

// What stands at path, a link followed, is the file of identity.
bool NamesFile(const wchar_t* path, const FileIdentity& identity) {
  FileIdentity standing;
  return IdentifyWide(path, standing) && IsSameFile(standing, identity);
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

#ifdef TREVOK_MARK_HAND_OVER
// For the tests alone: once, between a failed make of the working copy and
// the look at what stands at its name, the file that TREVOK_HAND_OVER_MARK
// names is made, and the look waits until the test has removed it, having
// ended another run's hold meanwhile.
void HandOverMoment() {
  static bool marked = false;
  char path[MAX_PATH] = "";
  if (marked || GetEnvironmentVariableA("TREVOK_HAND_OVER_MARK", path, sizeof path) == 0) return;
  marked = true;
  CloseHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
  while (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) Sleep(10);
}
#else
void HandOverMoment() {}
#endif

// What a look at the working copy's name finds there.
enum class Standing {
  Gone,   // nothing: what the make met there has gone since
  Held,   // another run's copy, open without sharing, or closed and going
  Entry,  // an entry that no run holds
};

// Opened for reading, so never written, and a link there is opened itself,
// not followed, where the system can tell. Another run's copy refuses the
// open with a sharing violation; one whose last handle has just closed, with
// access denied until it is gone, as it refuses a look at its attributes.
Standing LookAtWorkingCopy(const wchar_t* path) {
  const HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return Standing::Entry;
  }
  DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION) return Standing::Held;
  if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
    error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return Standing::Held;
  }
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Standing::Gone
                                                                        : Standing::Entry;
}

// The working copy is the directory's lock: made new with no sharing, so
// that a second conversion finds it in use by any spelling of its path
// (another case, a short name, a mapped drive, a share), from any session or
// machine; and deleted when it closes, however the process ends. While it
// is in use the conversion waits, saying so once; one that goes between a
// failed make and the look at it is another run's hand-over, and the make is
// tried again at once. Any other entry at its name (a link, a hard link to a
// user's file, a copy a crash left) is never opened for writing or deleted:
// the copy fails with failure NameTaken. The source itself at that name
// keeps the copy from being made as any entry does. A make refused as access
// denied twice over with nothing there is the folder's refusal: CopyNotMade.
HANDLE OpenWorkingCopy(const wchar_t* path, WaitNotice notice, CopyFailure& failure) {
  bool noticed = false;
  int deniedWithNothingThere = 0;
  for (;;) {
    const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                    CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    const bool denied = error == ERROR_ACCESS_DENIED;
    if (!denied && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      failure = DiskCopyFailure(SaveFaultOf(static_cast<int>(error)), CopyFailure::CopyNotMade);
      return INVALID_HANDLE_VALUE;
    }
    HandOverMoment();
    switch (LookAtWorkingCopy(path)) {
      case Standing::Entry:
        failure = CopyFailure::NameTaken;
        return INVALID_HANDLE_VALUE;
      case Standing::Gone:
        deniedWithNothingThere = denied ? deniedWithNothingThere + 1 : 0;
        if (deniedWithNothingThere == 2) {
          failure = CopyFailure::CopyNotMade;
          return INVALID_HANDLE_VALUE;
        }
        continue;
      case Standing::Held:
        deniedWithNothingThere = 0;
        if (!noticed && notice != nullptr) notice();
        noticed = true;
        Sleep(RetryMilliseconds);
        continue;
    }
  }
}

// A write that fails says why in written.
bool CopyContent(HANDLE source, HANDLE destination, std::size_t maxBytes, SaveFault& written) {
  std::size_t copied = 0;
  while (copied < maxBytes) {
    const std::size_t wanted =
        maxBytes - copied < CopyBufferSize ? maxBytes - copied : CopyBufferSize;
    std::size_t got = 0;
    if (!ReadAll(source, CopyBuffer, wanted, got)) return false;
    if (!WriteAll(destination, CopyBuffer, got)) {
      written = SaveFaultOf(static_cast<int>(GetLastError()));
      return false;
    }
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

// Why what stands at path may not be replaced, or None: it is the source
// (by any spelling of its name, or a link to it), a folder, or a file the
// user may not write, which keeps its place as Windows itself keeps a
// read-only file from being replaced (where Wine would replace it), and as
// it did when outputs were truncated in place.
SaveFault ReplaceRefusal(const wchar_t* path, const FileIdentity& source) {
  if (NamesFile(path, source)) return SaveFault::OutputIsSource;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return SaveFault::None;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return SaveFault::EntryInTheWay;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return SaveFault::OutputNotWritable;
  return SaveFault::None;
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

// Over the UTF-16 units in upper case, as an ordinal comparison that
// ignores case sees them.
std::size_t NameHash(const char* name) {
  uint64_t hash = HashStart;
  if (!WidenPath(name, FirstWidePath)) return 0;
  const DWORD length = static_cast<DWORD>(wcslen(FirstWidePath.text));
  CharUpperBuffW(FirstWidePath.text, length);
  for (DWORD at = 0; at < length; ++at) {
    hash = HashUnit(hash, static_cast<uint16_t>(FirstWidePath.text[at]));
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
  const DWORD room = static_cast<DWORD>(capacity);
  const DWORD length = GetFullPathNameW(FirstWidePath.text, room, SecondWidePath.text, &filePart);
  // A length of capacity or more is the room it would need; 0 is a name it
  // cannot make full (Wine's answer to a path of spaces), which names nothing.
  if (length == 0) why = CopyFailure::NoFile;
  if (length == 0 || length >= capacity) return false;
  // An element given by its short (8.3) name is named by its long one, where
  // the path leads to an entry; where it leads nowhere it stays as it is.
  const DWORD longLength = GetLongPathNameW(SecondWidePath.text, FirstWidePath.text, room);
  if (longLength >= capacity) return false;
  const WidePath& named = longLength > 0 ? FirstWidePath : SecondWidePath;
  return NarrowText(named.text, longLength > 0 ? longLength : length, fullPath, size);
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
  SaveFault written = SaveFault::None;
  const bool copied =
      file != INVALID_HANDLE_VALUE && CopyContent(source, file, maxBytes, written);
  CloseHandle(source);
  if (!copied) {
    copy.failure = WorkingCopyFailure(file != INVALID_HANDLE_VALUE, refused, written);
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

// Drawn once from the clocks and where the stack lies, then mixed with the
// process number.
void NameNewOutput(char (&name)[NewOutputNameSize], unsigned attempt) {
  static uint64_t drawn = 0;
  if (drawn == 0) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t stack = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(&now));
    drawn = (static_cast<uint64_t>(counter.QuadPart) ^
             (uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) ^ (stack << 20)) |
            1;
  }
  NameNewOutputFrom(drawn, GetCurrentProcessId(), attempt, name);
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

// The new file at newPath, made new, or where an entry already holds that
// name (a file that a crash left, another run's, a user's) the next
// attempt's name written over its end: what stands there is never opened.
// Access denied may be a name whose file is going. INVALID_HANDLE_VALUE,
// with error set, when none can be made.
HANDLE CreateNewOutput(char* newPath, WidePath& newWide, DWORD& error) {
  const std::size_t nameAt = std::strlen(newPath) - (NewOutputNameSize - 1);
  error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < NewOutputNameAttempts; ++attempt) {
    if (attempt > 0) {
      char name[NewOutputNameSize];
      NameNewOutput(name, attempt);
      std::memcpy(newPath + nameAt, name, NewOutputNameSize - 1);
    }
    if (!WidenPath(newPath, newWide)) {
      error = ERROR_FILENAME_EXCED_RANGE;
      return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = CreateFileW(newWide.text, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
        error != ERROR_ACCESS_DENIED) {
      return INVALID_HANDLE_VALUE;
    }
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

// The save's failure: the file closed, which its mark for deletion takes
// with it, and why.
bool SaveFailed(HANDLE file, SaveOutcome& outcome, SaveFailure failure) {
  CloseHandle(file);
  outcome.failure = failure;
  return false;
}

// The system's error now, sorted.
SaveFailure LastFailure() {
  return SystemFailure(static_cast<int>(GetLastError()));
}

}  // namespace

// Deleted on close until the moment it takes the output's name, and on the
// disk before: however the process ends, the output's name holds the
// earlier output or the whole new one, and a power cut leaves no less. The
// flush after the rename writes the new name through, as
// MOVEFILE_WRITE_THROUGH does for a move by path.
bool SaveOutput(const WorkingCopy& copy, char* newPath, const char* path, const uint8_t* bytes,
                std::size_t size, SaveOutcome& outcome) {
  outcome = SaveOutcome{};
  WidePath& newWide = FirstWidePath;
  WidePath& wide = SecondWidePath;
  if (!WidenPath(path, wide)) {
    outcome.failure = SystemFailure(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  DWORD error = 0;
  const HANDLE file = CreateNewOutput(newPath, newWide, error);
  if (file == INVALID_HANDLE_VALUE) {
    outcome.failure = SystemFailure(static_cast<int>(error));
    return false;
  }
  SaveStepDone();
  if (!MarkForDeletion(file, true)) {
    const SaveFailure failure = LastFailure();
    SaveFailed(file, outcome, failure);
    DeleteFileW(newWide.text);
    return false;
  }
  SaveStepDone();
  IdentityOf(file, outcome.saved);
  if (!WriteAll(file, bytes, size)) return SaveFailed(file, outcome, LastFailure());
  SaveStepDone();
  if (FlushFileBuffers(file) == 0) return SaveFailed(file, outcome, LastFailure());
  SaveStepDone();
  const SaveFault refusal = ReplaceRefusal(wide.text, copy.source);
  if (refusal != SaveFault::None) return SaveFailed(file, outcome, SaveFailure{refusal, 0});
  if (!MarkForDeletion(file, false)) return SaveFailed(file, outcome, LastFailure());
  SaveStepDone();
  if (!RenameOver(file, wide)) {
    // Not renamed: it goes as it would have gone had it stayed marked.
    const SaveFailure failure = LastFailure();
    MarkForDeletion(file, true);
    return SaveFailed(file, outcome, failure);
  }
  SaveStepDone();
  const bool renameFlushed = FlushFileBuffers(file) != 0;
  const SaveFailure flushFailure = LastFailure();
  SaveStepDone();
  CloseHandle(file);
  SaveStepDone();
  if (!renameFlushed) outcome.failure = flushFailure;
  return renameFlushed;
}

// Every rename is written through as it is made.
bool FlushOutputFolder(const WorkingCopy&, SaveFailure& failure) {
  failure = SaveFailure{SaveFault::None, 0};
  return true;
}

bool IdentifyFile(const char* path, FileIdentity& identity) {
  return WidenPath(path, FirstWidePath) && IdentifyWide(FirstWidePath.text, identity);
}

// Windows' errors as they reach a save or a copy's writes; mingw-w64's
// headers lack the quota's.
SaveFault SaveFaultOf(int systemError) {
  constexpr DWORD DiskQuotaExceeded = 1295;
  switch (static_cast<DWORD>(systemError)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return SaveFault::DiskFull;
    case DiskQuotaExceeded:
      return SaveFault::QuotaUsedUp;
    case ERROR_WRITE_PROTECT:
      return SaveFault::ReadOnlyDisk;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return SaveFault::DiskError;
    default:
      return SaveFault::SystemRefused;
  }
}

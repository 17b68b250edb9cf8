#include "platform/file_system.h"
#include "platform/file_failures.h"
#include "platform/path_text.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/posix/fatal_signals.h"
#include "platform/posix/held_signals.h"
#include "platform/posix/linux_calls.h"
#include "platform/posix/system_calls.h"

const char PathSeparator = '/';
// A name is bytes: those of no UTF-8 character are characters of their own.
const bool NamesHoldLoneSurrogates = false;
// An entry is reached by its own name alone; other names are other entries.
const bool FilesHaveShortNames = false;

namespace {

// Appends one element to a normalised absolute path, resolving "." and ".."
// lexically; false when the result would not fit.
bool AppendElement(char* path, std::size_t& length, const char* element, std::size_t size,
                   std::size_t capacity) {
  if (size == 0 || (size == 1 && element[0] == '.')) return true;
  if (size == 2 && element[0] == '.' && element[1] == '.') {
    while (length > 1 && path[length - 1] != '/') --length;
    if (length > 1) --length;
    path[length] = '\0';
    return true;
  }
  const std::size_t separator = length > 1 ? 1 : 0;
  if (length + separator + size >= capacity) return false;
  if (separator) path[length++] = '/';
  std::memcpy(path + length, element, size);
  length += size;
  path[length] = '\0';
  return true;
}

bool AppendElements(char* path, std::size_t& length, const char* elements, std::size_t capacity) {
  while (*elements != '\0') {
    const char* end = std::strchr(elements, '/');
    const std::size_t size = end != nullptr ? static_cast<std::size_t>(end - elements)
                                            : std::strlen(elements);
    if (!AppendElement(path, length, elements, size, capacity)) return false;
    elements += size;
    if (*elements == '/') ++elements;
  }
  return true;
}

// Within the kernel, page cache to page cache, where Linux and the file
// system can: no pass through a buffer of ours. The count copied; 0 also
// where it cannot (a file of /proc, another file system, another system),
// and the plain copy then does it all.
#if TREVOK_LINUX_CALLS
std::size_t CopyInKernel(int source, int destination, std::size_t maxBytes) {
  off_t at = 0;
  while (static_cast<std::size_t>(at) < maxBytes &&
         CopySomeInKernel(source, destination, maxBytes - static_cast<std::size_t>(at), at) > 0) {
  }
  return static_cast<std::size_t>(at);
}
#else
std::size_t CopyInKernel(int, int, std::size_t) {
  return 0;
}
#endif

// Reads ask for the whole buffer whatever is left to keep: some files
// (/proc/self/pagemap) refuse reads of other sizes. The copy is written at
// explicit offsets, so that its descriptor still stands at its start. A
// write that fails says why in written.
bool CopyContent(int source, int destination, std::size_t maxBytes, SaveFault& written) {
  std::size_t copied = CopyInKernel(source, destination, maxBytes);
  while (copied < maxBytes) {
    const ssize_t got = ReadSome(source, CopyBuffer, CopyBufferSize);
    if (got < 0) return false;
    if (got == 0) return true;
    const std::size_t kept = std::min(static_cast<std::size_t>(got), maxBytes - copied);
    if (!WriteAllAt(destination, CopyBuffer, kept, static_cast<off_t>(copied))) {
      written = SaveFaultOf(errno);
      return false;
    }
    copied += kept;
  }
  return true;
}

SourceKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return SourceKind::RegularOrUnknown;
  return S_ISDIR(mode) ? SourceKind::Folder : SourceKind::Special;
}

OpenError OpenErrorOf(int error) {
  switch (error) {
    case ENAMETOOLONG:
      return OpenError::NameTooLong;
    case ENOENT:
    case ENOTDIR:
      return OpenError::Missing;
    case EACCES:
    case EPERM:
      return OpenError::Denied;
    default:
      return OpenError::Other;
  }
}

// Why a source would not open: what stands at its path, where that can be
// seen, else what the open said.
CopyFailure OpenFailure(const char* path, int openError) {
  struct stat status;
  const SourceKind kind =
      stat(path, &status) == 0 ? KindOf(status.st_mode) : SourceKind::RegularOrUnknown;
  return SourceFailure(kind, OpenErrorOf(openError));
}

// Only a regular file is copied: a directory, FIFO or device could block or never end.
int OpenRegularFile(const char* path, struct stat& status, CopyFailure& failure) {
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    failure = OpenFailure(path, errno);
    return -1;
  }
  const bool looked = fstat(file, &status) == 0;
  if (looked && S_ISREG(status.st_mode)) return file;
  failure = SourceFailure(looked ? KindOf(status.st_mode) : SourceKind::RegularOrUnknown,
                          OpenError::Other);
  close(file);
  return -1;
}

FileIdentity IdentityOf(const struct stat& status) {
  FileIdentity identity{};
  identity.volume = static_cast<uint64_t>(status.st_dev);
  const uint64_t number = static_cast<uint64_t>(status.st_ino);
  std::memcpy(identity.number, &number, sizeof number);
  return identity;
}

// What stands at path, a link followed (follow) or not, is the file of identity.
bool NamesFile(const char* path, const FileIdentity& identity, bool follow) {
  struct stat status;
  const int found = follow ? stat(path, &status) : lstat(path, &status);
  return found == 0 && IsSameFile(IdentityOf(status), identity);
}

// The files this run has made and not yet put away, for a fatal signal to
// remove; each is noted with every signal held off, so that none comes
// between its making and its note.
const char* volatile MadeWorkingCopy = nullptr;
const char* volatile MadeNewOutput = nullptr;

void RemoveMadeFiles() {
  const char* const copy = MadeWorkingCopy;
  if (copy != nullptr) unlink(copy);
  const char* const output = MadeNewOutput;
  if (output != nullptr) unlink(output);
}

bool StillNamed(int file, const char* path) {
  struct stat made;
  struct stat standing;
  return fstat(file, &made) == 0 && lstat(path, &standing) == 0 &&
         IsSameFile(IdentityOf(made), IdentityOf(standing));
}

// How a working copy that this run has just made is locked.
enum class CopyLock {
  None,      // not at all: the file is no working copy
  IfItCan,   // the folder itself is locked: a copy without a lock of its own goes on
  Required,  // the copy's own lock is the only one
};

// A new file at path, noted in made; where anything stands there (a link,
// a FIFO, someone else's file) it fails with EEXIST and leaves it be, so
// nothing planted there is ever written or removed. A working copy is
// locked (lock) as it is made, before any signal can come: the lock of a
// copy that another run found unlocked and removed in the moment between is
// no lock, and the file then fails with EAGAIN; one that cannot be locked
// where it must be fails with ENOLCK.
int CreateFreshFile(const char* path, int access, mode_t mode, const char* volatile& made,
                    CopyLock lock = CopyLock::None) {
  SetFatalSignalDuty(RemoveMadeFilesDuty, RemoveMadeFiles);
  const sigset_t before = HoldEverySignal();
  int file = open(path, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (file >= 0 && lock != CopyLock::None) {
    const bool locked = LockFile(file, LOCK_EX);
    const bool named = StillNamed(file, path);
    if (!named || (!locked && lock == CopyLock::Required)) {
      if (named) unlink(path);
      close(file);
      file = -1;
      errno = named ? ENOLCK : EAGAIN;
    }
  }
  if (file >= 0) made = path;
  ReleaseSignals(before);
  return file;
}

// Makes the working copy at path once no other run holds the name, as
// CreateFreshFile makes a file, and locked. Another run's copy, which it
// holds locked from its making to its removal, is waited for, saying so once
// unless noticed; an entry that no run holds is removed, its lock held
// meanwhile so that no run can take the name between. The lock is all that
// keeps runs apart where the folder cannot be locked (folderLocked false): an
// entry that cannot be looked at then fails the copy as NotLocked.
int MakeLockedCopy(const char* path, const FileIdentity& source, bool folderLocked,
                   WaitNotice notice, bool& noticed, CopyFailure& failure) {
  const CopyLock lock = folderLocked ? CopyLock::IfItCan : CopyLock::Required;
  for (;;) {
    const int file = CreateFreshFile(path, O_RDWR, S_IRUSR | S_IWUSR, MadeWorkingCopy, lock);
    if (file >= 0) return file;
    if (errno == EAGAIN) continue;
    failure = errno == ENOLCK ? CopyFailure::NotLocked
                              : DiskCopyFailure(SaveFaultOf(errno), CopyFailure::CopyNotMade);
    if (errno != EEXIST || NamesFile(path, source, false)) return -1;
    const int standing = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    struct stat status;
    const bool regular = standing >= 0 && fstat(standing, &status) == 0 && S_ISREG(status.st_mode);
    const bool free = regular && LockFile(standing, LOCK_EX | LOCK_NB);
    if (regular && !free && errno == EWOULDBLOCK) {
      if (!noticed && notice != nullptr) notice();
      noticed = true;
      LockFile(standing, LOCK_EX);
      close(standing);
      continue;
    }
    // Another user's file, or one whose lock cannot be had: whether a run
    // holds it cannot be told.
    const bool unknown = (standing < 0 && openError == EACCES) || (regular && !free);
    if (unknown && !folderLocked) {
      if (standing >= 0) close(standing);
      failure = CopyFailure::NotLocked;
      return -1;
    }
    const bool moved = regular && !StillNamed(standing, path);
    const bool removed = moved || unlink(path) == 0 || errno == ENOENT;
    if (standing >= 0) close(standing);
    if (!removed) return -1;
  }
}

// Removes a file noted in made, and its note, with every signal held off:
// a fatal signal between the two would remove by path whatever another had
// made there since.
void RemoveMadeFile(const char* path, const char* volatile& made) {
  const sigset_t before = HoldEverySignal();
  unlink(path);
  made = nullptr;
  ReleaseSignals(before);
}

// Waits for the directory's lock, saying so once when it is not free at
// once; -1 without it, where the directory cannot be opened or locked.
int LockDirectory(const char* directory, WaitNotice notice, bool& noticed) {
  const int lock = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return -1;
  if (LockFile(lock, LOCK_EX | LOCK_NB)) return lock;
  noticed = errno == EWOULDBLOCK;
  if (noticed && notice != nullptr) notice();
  if (!LockFile(lock, LOCK_EX)) {
    close(lock);
    return -1;
  }
  return lock;
}

// Closing the only descriptor releases the lock.
void UnlockDirectory(WorkingCopy& copy) {
  if (copy.lock >= 0) close(static_cast<int>(copy.lock));
  copy.lock = -1;
}

// Why what stands at path may not be replaced, or None: it is the source,
// by its own name or through a link there; it is a folder; or it is a
// regular file that its user may not write, which keeps its place as it did
// when outputs were truncated in place. A link, FIFO or device is only an
// entry to replace.
SaveFault ReplaceRefusal(const char* path, const FileIdentity& source) {
  struct stat standing;
  if (lstat(path, &standing) != 0) return SaveFault::None;
  if (S_ISLNK(standing.st_mode)) {
    return NamesFile(path, source, true) ? SaveFault::OutputIsSource : SaveFault::None;
  }
  if (IsSameFile(IdentityOf(standing), source)) return SaveFault::OutputIsSource;
  if (S_ISDIR(standing.st_mode)) return SaveFault::EntryInTheWay;
  if (S_ISREG(standing.st_mode) && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
    return SaveFault::OutputNotWritable;
  }
  return SaveFault::None;
}

// The folder that holds path, where another user's entry may be renamed
// over only by its owner or the folder's (the sticky bit).
bool InStickyFolder(const char* path) {
  char folder[PathBufferSize];
  const char* separator = std::strrchr(path, '/');
  const std::size_t length = separator == nullptr ? 0 : static_cast<std::size_t>(separator - path);
  if (length >= sizeof folder) return false;
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  struct stat status;
  return stat(length == 0 ? (separator == nullptr ? "." : "/") : folder, &status) == 0 &&
         (status.st_mode & S_ISVTX) != 0;
}

// Why a rename over path failed: a co-user's entry in a sticky folder is
// in the way, as the program would say of one it refused itself; any other
// error is the system's.
SaveFailure RenameFailure(const char* path, int error) {
  if ((error == EPERM || error == EACCES) && InStickyFolder(path)) {
    return SaveFailure{SaveFault::EntryInTheWay, 0};
  }
  return SystemFailure(error);
}

// Why a working copy could not be made at to: an entry there that this run
// may not replace (a co-user's in a sticky folder, a folder) in a directory
// it may write, or the directory itself.
CopyFailure RefusalOf(const char* directory, const char* to) {
  struct stat standing;
  return lstat(to, &standing) == 0 &&
                 faccessat(AT_FDCWD, directory, W_OK | X_OK, AT_EACCESS) == 0
             ? CopyFailure::NameTaken
             : CopyFailure::CopyNotMade;
}

}  // namespace

std::size_t PathLength(const char* path) {
  return std::strlen(path);
}

bool IsSameName(const char* one, const char* other) {
  return std::strcmp(one, other) == 0;
}

// Over the bytes.
std::size_t NameHash(const char* name) {
  uint64_t hash = HashStart;
  for (const char* at = name; *at != '\0'; ++at) {
    hash = HashUnit(hash, static_cast<unsigned char>(*at));
  }
  return static_cast<std::size_t>(hash);
}

// Bytes are the units here, so the buffer's own size plays no part.
bool GetFullPath(const char* path, char* fullPath, std::size_t, std::size_t capacity,
                 CopyFailure* failure) {
  CopyFailure ignored;
  CopyFailure& why = failure != nullptr ? *failure : ignored;
  why = CopyFailure::PathTooLong;
  if (path[0] == '\0' || capacity < 2) return false;
  fullPath[0] = '/';
  fullPath[1] = '\0';
  std::size_t length = 1;
  if (path[0] != '/') {
    char workingDirectory[PathBufferSize];
    if (getcwd(workingDirectory, sizeof workingDirectory) == nullptr) {
      // A working folder that has been removed leaves a relative path nothing to name.
      if (errno == ENOENT) why = CopyFailure::NoFile;
      return false;
    }
    if (!AppendElements(fullPath, length, workingDirectory, capacity)) return false;
  }
  return AppendElements(fullPath, length, path, capacity);
}

bool MakeWorkingCopy(const char* from, const char* directory, const char* to,
                     std::size_t maxBytes, WaitNotice notice, WorkingCopy& copy) {
  struct stat sourceStatus;
  const int source = OpenRegularFile(from, sourceStatus, copy.failure);
  if (source < 0) return false;
  copy.source = IdentityOf(sourceStatus);
  bool noticed = false;
  copy.lock = LockDirectory(directory, notice, noticed);
  // Owner-only: it holds a copy of a file that may be private. The umask can
  // only narrow that, and the copy is written and read through the descriptor,
  // which its mode does not stop.
  CopyFailure refused = CopyFailure::CopyNotMade;
  const int destination =
      MakeLockedCopy(to, copy.source, copy.lock >= 0, notice, noticed, refused);
  SaveFault written = SaveFault::None;
  const bool copied = destination >= 0 && CopyContent(source, destination, maxBytes, written);
  close(source);
  if (!copied) {
    // The source at the copy's own name is no fault of the directory. A
    // folder refused for want of its lock or of room says so; otherwise what
    // stands at the copy's name tells an entry in the way from a folder not
    // written.
    if (destination < 0 && NamesFile(to, copy.source, false)) {
      refused = CopyFailure::Other;
    } else if (destination < 0 && refused == CopyFailure::CopyNotMade) {
      refused = RefusalOf(directory, to);
    }
    copy.failure = WorkingCopyFailure(destination >= 0, refused, written);
    // A partial copy is no copy.
    if (destination >= 0) {
      close(destination);
      RemoveMadeFile(to, MadeWorkingCopy);
    }
    UnlockDirectory(copy);
    return false;
  }
  // Read through the descriptor it was written through: what is read is the
  // copy made, whatever stands at its path by now.
  copy.handle = destination;
  return true;
}

std::size_t ReadWorkingCopy(const WorkingCopy& copy, uint8_t* bytes, std::size_t capacity) {
  const int file = static_cast<int>(copy.handle);
  std::size_t read = 0;
  while (read < capacity) {
    const ssize_t got = ReadSomeAt(file, bytes + read, capacity - read, static_cast<off_t>(read));
    if (got <= 0) break;
    read += static_cast<std::size_t>(got);
  }
  return read;
}

// Reads ask for the whole buffer, as the copy's do, so that a file that
// refuses reads of other sizes reads here as it copies.
bool ReadSourceFile(const char* path, uint8_t* bytes, std::size_t capacity, std::size_t& size,
                    CopyFailure& failure) {
  size = 0;
  struct stat status;
  const int file = OpenRegularFile(path, status, failure);
  if (file < 0) return false;
  bool read = true;
  while (size < capacity) {
    const ssize_t got = ReadSome(file, CopyBuffer, CopyBufferSize);
    if (got <= 0) {
      read = got == 0;
      break;
    }
    const std::size_t kept = std::min(static_cast<std::size_t>(got), capacity - size);
    std::memcpy(bytes + size, CopyBuffer, kept);
    size += kept;
  }
  close(file);
  if (!read) failure = CopyFailure::Other;
  return read;
}

// A file's mode does not stop its deletion here, and by path a change of
// mode could reach whatever has been planted there since: it is only deleted.
// Its name goes before its lock, which a run waiting for it takes next.
void RemoveWorkingCopy(WorkingCopy& copy, const char* path) {
  RemoveMadeFile(path, MadeWorkingCopy);
  close(static_cast<int>(copy.handle));
  UnlockDirectory(copy);
}

// Drawn once from the clock and where the stack lies, then mixed with the
// process number, so that a forked process draws names of its own.
void NameNewOutput(char (&name)[NewOutputNameSize], unsigned attempt) {
  static uint64_t drawn = 0;
  if (drawn == 0) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t stack = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(&now));
    const uint64_t nanoseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    drawn = (nanoseconds ^ (stack << 20)) | 1;
  }
  NameNewOutputFrom(drawn, static_cast<uint64_t>(getpid()), attempt, name);
}

namespace {

// The new file of an output, made under newPath or, where an entry holds
// that name, the next attempt's name written over its end; -1, with errno
// set, when none can be made.
int CreateNewOutput(char* newPath) {
  const std::size_t nameAt = std::strlen(newPath) - (NewOutputNameSize - 1);
  for (unsigned attempt = 0; attempt < NewOutputNameAttempts; ++attempt) {
    if (attempt > 0) {
      char name[NewOutputNameSize];
      NameNewOutput(name, attempt);
      std::memcpy(newPath + nameAt, name, NewOutputNameSize - 1);
    }
    const int file = CreateFreshFile(newPath, O_WRONLY, 0666, MadeNewOutput);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

bool SaveFailed(SaveOutcome& outcome, SaveFailure failure) {
  outcome.failure = failure;
  return false;
}

}  // namespace

// Mode 0666 less the umask, as a file that the user makes. On the disk
// before it takes the output's name, so that a power cut leaves there the
// earlier output or the whole new one, never an empty or cut file. The
// rename and the note's withdrawal hold off every signal, so that none
// between them removes whatever another has made at the new file's name.
bool SaveOutput(const WorkingCopy& copy, char* newPath, const char* path, const uint8_t* bytes,
                std::size_t size, SaveOutcome& outcome) {
  outcome = SaveOutcome{};
  const int file = CreateNewOutput(newPath);
  if (file < 0) return SaveFailed(outcome, SystemFailure(errno));
  bool written = WriteAll(file, bytes, size) && fsync(file) == 0;
  int error = errno;
  struct stat made;
  if (written && fstat(file, &made) == 0) outcome.saved = IdentityOf(made);
  if (close(file) != 0 && written) {
    written = false;
    error = errno;
  }
  SaveFailure failure = written ? SaveFailure{ReplaceRefusal(path, copy.source), 0}
                                : SystemFailure(error);
  if (failure.fault == SaveFault::None) {
    const sigset_t before = HoldEverySignal();
    const bool renamed = rename(newPath, path) == 0;
    if (renamed) MadeNewOutput = nullptr;
    const int renameError = errno;
    ReleaseSignals(before);
    if (renamed) return true;
    failure = RenameFailure(path, renameError);
  }
  RemoveMadeFile(newPath, MadeNewOutput);
  return SaveFailed(outcome, failure);
}

// The directory's lock is the directory open for reading, which fsync takes.
// Where it could not be opened, the whole file system holding the working
// copy is flushed instead (every file system, without Linux's syncfs): the
// one way to a folder that cannot be read.
bool FlushOutputFolder(const WorkingCopy& copy, SaveFailure& failure) {
  failure = SaveFailure{SaveFault::None, 0};
#if TREVOK_LINUX_CALLS
  const bool flushed = copy.lock >= 0 ? fsync(static_cast<int>(copy.lock)) == 0
                                      : syncfs(static_cast<int>(copy.handle)) == 0;
#else
  bool flushed = true;
  if (copy.lock >= 0) {
    flushed = fsync(static_cast<int>(copy.lock)) == 0;
  } else {
    sync();
  }
#endif
  if (!flushed) failure = SystemFailure(errno);
  return flushed;
}

bool IdentifyFile(const char* path, FileIdentity& identity) {
  struct stat status;
  if (stat(path, &status) != 0) return false;
  identity = IdentityOf(status);
  return true;
}

// POSIX's errors as they reach a save: a file system made read-only (after
// an error, by a remount) gives EROFS even to a file already open.
SaveFault SaveFaultOf(int systemError) {
  switch (systemError) {
    case ENOSPC:
      return SaveFault::DiskFull;
    case EDQUOT:
      return SaveFault::QuotaUsedUp;
    case EROFS:
      return SaveFault::ReadOnlyDisk;
    case EIO:
      return SaveFault::DiskError;
    default:
      return SaveFault::SystemRefused;
  }
}

// The file services that a conversion needs of the operating system.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Separates a directory from the name inside it in every path built here.
extern const char PathSeparator;

// A path's length as this system counts it: bytes on POSIX, UTF-16 units on
// Windows. Limits on paths count these units.
std::size_t PathLength(const char* path);
// Whether two names in one folder are one entry's, as the file system
// compares them: byte for byte on POSIX; on Windows without regard to case,
// as CompareStringOrdinal compares when told to ignore it.
bool IsSameName(const char* one, const char* other);
// A hash of a name that is the same for any two names that IsSameName
// finds the same.
std::size_t NameHash(const char* name);
// The longest path the system takes, in those units with the terminator:
// PATH_MAX, 4096 bytes on Linux, and MAX_PATH's 260 on Windows. Every path
// the program holds (typed or given, made full, its own folder, a path it
// builds, its UTF-16 form) fits in it or is refused whole. And the most
// bytes of UTF-8 that one unit can take: three for a UTF-16 unit (a pair of
// them takes four).
#ifdef _WIN32
constexpr std::size_t PathUnitCapacity = 260;
constexpr std::size_t PathBytesPerUnit = 3;
#else
constexpr std::size_t PathUnitCapacity = PATH_MAX;
constexpr std::size_t PathBytesPerUnit = 1;
#endif
// The buffer that holds any such path as UTF-8, its terminator included.
constexpr std::size_t PathBufferSize = PathUnitCapacity * PathBytesPerUnit;

// What every name of one file shares, however it is spelled or linked: its
// volume (device) and its number there.
struct FileIdentity {
  uint64_t volume;
  uint8_t number[16];
};

// Why a write to the disk failed, a save's or a working copy's, sorted from
// the system's error by each system's own table; or why the program itself
// refused a save, which no system's error says.
enum class SaveFault {
  None,
  DiskFull,
  QuotaUsedUp,
  ReadOnlyDisk,
  DiskError,      // the disk reported an input or output error
  SystemRefused,  // any other error of the system, said by its number
  // The program's own refusals, of what stands at the output's name:
  OutputIsSource,    // the copy's source, by its own name or through a link there
  OutputNotWritable, // a file that its user may not write
  EntryInTheWay,     // a folder, or on POSIX another user's entry in a sticky folder
};

// The fault of a failed save or flush, and the system's number for a fault
// sorted from one (0 for the program's own refusals).
struct SaveFailure {
  SaveFault fault;
  int systemError;
};

// Why a working copy could not be made, as MakeWorkingCopy found it: the
// source looked at first, then the program's directory.
enum class CopyFailure {
  PathTooLong,     // a name in the path is longer than the system takes
  NoFile,          // nothing at the path, or a folder on the way is missing
  Folder,
  NotRegularFile,  // a device, FIFO, socket or pipe
  NotReadable,     // permission denied
  CopyNotMade,     // the working copy cannot be made in the directory
  NameTaken,       // an entry at the working copy's name that this run may not replace
  NotLocked,       // no lock keeps another conversion in the directory away
  DiskFull,        // the copy, made, could not be written whole for these
  QuotaUsedUp,
  DiskError,
  Other,
};

// Writes the absolute path of the file that path names into fullPath, size
// bytes. False when it cannot be had, or when it does not fit in capacity
// units with the terminator; why, in failure where it is given: PathTooLong
// only when it does not fit, NoFile when there is none to be had (a
// relative path whose working folder is gone, a name that Windows cannot
// make full).
bool GetFullPath(const char* path, char* fullPath, std::size_t size, std::size_t capacity,
                 CopyFailure* failure = nullptr);

// The working copy of a source, open from the copy to its removal, and the
// program directory's lock, held as long. Each conversion in a directory
// makes its copy under one name there, so they take turns.
struct WorkingCopy {
  std::intptr_t handle;
  // POSIX: the directory, locked, or -1 where it cannot be opened or
  // locked; the copy is locked too, and where the directory is not, that
  // lock alone keeps conversions apart. Windows: unused, the copy itself
  // being the lock, open without sharing.
  std::intptr_t lock;
  FileIdentity source;  // of the file copied, taken through the handle it was read by
  CopyFailure failure;  // set when MakeWorkingCopy fails
};

// Called once when a copy must wait for another conversion in its directory.
using WaitNotice = void (*)();

// Copies the file at from (a regular file only) to a new working copy at to
// in directory, once no other conversion holds the directory, calling
// notice (unless null) when it must wait. Copies no more than maxBytes of
// it. Fails, changing nothing and with copy.failure set, when it cannot and
// when to is the source itself. On POSIX a fatal signal removes the copy, as
// it removes a new output (SaveOutput); on Windows it goes however the
// process ends.
bool MakeWorkingCopy(const char* from, const char* directory, const char* to,
                     std::size_t maxBytes, WaitNotice notice, WorkingCopy& copy);
// Reads the copy from its start into bytes until capacity bytes are read or
// the copy ends; how many were read. A read error ends it as the copy's end does.
std::size_t ReadWorkingCopy(const WorkingCopy& copy, uint8_t* bytes, std::size_t capacity);
// Deletes the copy at path and gives up the directory's lock.
void RemoveWorkingCopy(WorkingCopy& copy, const char* path);

// Reads the file at path (a regular file only) from its start into bytes,
// through a handle of its own, until capacity bytes are read or the file
// ends; size is how many were read. Nothing is made or locked anywhere.
// Fails with failure set as MakeWorkingCopy sets it for the same source,
// and as Other when a read fails.
bool ReadSourceFile(const char* path, uint8_t* bytes, std::size_t capacity, std::size_t& size,
                    CopyFailure& failure);

// The name of the new file that each output is written to before it takes
// the output's name: ".trevok2tgr-" and eight small letters and digits,
// drawn afresh by each process, so that it says whose it is and is no
// user's file by chance. A name that an entry already holds is passed over
// for the next attempt's, never opened or removed. Every such name takes
// NewOutputNameSize bytes with its terminator, so that one length bounds
// the paths a folder must take.
constexpr char NewOutputNamePrefix[] = ".trevok2tgr-";
constexpr std::size_t NewOutputNameLetters = 8;
constexpr std::size_t NewOutputNameSize = sizeof NewOutputNamePrefix + NewOutputNameLetters;
constexpr unsigned NewOutputNameAttempts = 16;
// The running process's name for each attempt, the same on each call.
void NameNewOutput(char (&name)[NewOutputNameSize], unsigned attempt = 0);

// What a save did: the identity of the file it saved, or why it failed.
struct SaveOutcome {
  FileIdentity saved;
  SaveFailure failure;
};

// Saves size bytes as the whole content of the file at path: writes them to
// a new file at newPath (created exclusively, never through a link), flushes
// it to the disk, closes it and renames it over path, so that path holds
// either what it held or all of them, also after a power cut. False, with
// the new file removed, path as it was and outcome.failure saying why, when
// a write, the flush, the close or the rename fails, when what stands at
// path (followed if it is a link) is the copy's source, a folder, or a file
// that its user may not write; a link, FIFO or device there is replaced,
// never opened. When the new file's name is taken, the name at newPath's
// end is replaced by the next attempt's (NameNewOutput) and that one is
// tried; what stands at a taken name stays as it is.
bool SaveOutput(const WorkingCopy& copy, char* newPath, const char* path, const uint8_t* bytes,
                std::size_t size, SaveOutcome& outcome);
// Flushes the names of the outputs saved in the copy's directory to the
// disk, where renames are not written through as they are made. Once after
// the last save of a conversion; false, with failure saying why, when it fails.
bool FlushOutputFolder(const WorkingCopy& copy, SaveFailure& failure);

// The identity of the file that path leads to, a link followed; false when
// nothing is there or it cannot be looked at.
bool IdentifyFile(const char* path, FileIdentity& identity);
// Whether two identities are one file's.
bool IsSameFile(const FileIdentity& one, const FileIdentity& other);
// A hash of an identity that is the same for any two that IsSameFile finds
// the same.
std::size_t IdentityHash(const FileIdentity& identity);
// Whether an entry in a folder may also be reached by a name of another
// spelling than its own and other than a case of it: on Windows its short
// (8.3) name, which may be another entry's long name's spelling. Where it
// may, only a file's identity tells which file a name leads to.
extern const bool FilesHaveShortNames;

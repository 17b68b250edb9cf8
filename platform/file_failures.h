// What both systems' file services share: the buffer a copy passes through,
// how a failed copy or read of a source is sorted into a CopyFailure, and
// how a new output's name is drawn. Each system says only what it found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"

// Large enough that a source at the reader's limit takes a few reads, and
// one buffer for every copy and read, since only one runs at a time.
constexpr std::size_t CopyBufferSize = 256 * 1024;
extern uint8_t CopyBuffer[CopyBufferSize];

// What stands at a source's path, where the system could tell.
enum class SourceKind {
  RegularOrUnknown,
  Folder,
  Special,  // a device, FIFO, socket or pipe
};

// Why a source's open failed, in the system's terms sorted.
enum class OpenError {
  NameTooLong,
  Missing,  // nothing at the path, or a folder on the way is missing
  Denied,
  Other,
};

// What stands at the path decides first; only a regular file (or one that
// could not be looked at) is told by the open's error.
CopyFailure SourceFailure(SourceKind kind, OpenError error);

// Why MakeWorkingCopy failed once its source was open: the copy refused at
// its name (refused, as the system found it), else its content not copied,
// for want of room or on the disk's error where a write said so (written).
CopyFailure WorkingCopyFailure(bool copyMade, CopyFailure refused, SaveFault written);
// The copy's failure for a disk's fault that a copy says as a save does
// (full, over its quota, in error), else otherwise.
CopyFailure DiskCopyFailure(SaveFault fault, CopyFailure otherwise);

// The system's error sorted: each system's own table.
SaveFault SaveFaultOf(int systemError);
// A failure of the system's, sorted, with its number.
SaveFailure SystemFailure(int systemError);

// FNV-1a, which the names' and the identities' hashes share: the hash
// before any unit, and the hash with one more unit (a byte, or a UTF-16
// unit) taken in.
constexpr uint64_t HashStart = 0xCBF29CE484222325u;
inline uint64_t HashUnit(uint64_t hash, uint32_t unit) {
  return (hash ^ unit) * 0x100000001B3u;
}

// The name of an attempt (NameNewOutput): drawn from the number the process
// drew once, its own number and the attempt's.
void NameNewOutputFrom(uint64_t drawn, uint64_t process, unsigned attempt,
                       char (&name)[NewOutputNameSize]);

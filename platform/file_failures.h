// What both systems' file services share: the buffer a copy passes through,
// and how a failed copy or read of a source is sorted into a CopyFailure.
// Each system says only what it found.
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
// its name (refused, as the system found it), else its content not copied.
CopyFailure WorkingCopyFailure(bool copyMade, CopyFailure refused);

// The calls of the system that a caught signal may interrupt, each taken up
// again in one loop here, so that no caller meets EINTR. A false or a
// negative count leaves the call's error in errno.
#pragma once

#include <sys/types.h>

#include "platform/posix/linux_calls.h"

#include <cstddef>

// All size bytes, however many writes it takes; false when one fails or
// takes nothing (errno EIO for that).
bool WriteAll(int file, const void* bytes, std::size_t size);
// The same at offset, leaving the descriptor's own offset where it was.
bool WriteAllAt(int file, const void* bytes, std::size_t size, off_t offset);
// One read of up to size bytes: the count read, 0 at the end, -1 on an error.
ssize_t ReadSome(int file, void* bytes, std::size_t size);
// The same at offset.
ssize_t ReadSomeAt(int file, void* bytes, std::size_t size, off_t offset);
// copy_file_range's copy of up to size bytes from source's offset to
// destination's at, which it moves on: the count copied, 0 at the source's
// end, -1 on an error. Linux's call alone (TREVOK_LINUX_CALLS).
#if TREVOK_LINUX_CALLS
ssize_t CopySomeInKernel(int source, int destination, std::size_t size, off_t& at);
#endif
// flock's lock, how asked (LOCK_EX, with LOCK_NB not to wait); false when
// it cannot be had.
bool LockFile(int file, int how);

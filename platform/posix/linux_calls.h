// Whether the calls of Linux alone are taken where a plain POSIX way also
// exists. The test build TREVOK_POSIX_FALLBACKS turns them off, so that the
// POSIX ways run, and are tested, on Linux too.
#pragma once

#if defined(__linux__) && !defined(TREVOK_POSIX_FALLBACKS)
#define TREVOK_LINUX_CALLS 1
#else
#define TREVOK_LINUX_CALLS 0
#endif

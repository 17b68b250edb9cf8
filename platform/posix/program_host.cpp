#include "platform/program_host.h"
#include "platform/posix/linux_calls.h"
#include "platform/posix/started_name.h"

#if TREVOK_LINUX_CALLS
#include <sys/auxv.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// No window system to register with.
bool RegisterProgramWindowClass() {
  return true;
}

namespace {

const char* StartedName = nullptr;

#if TREVOK_LINUX_CALLS
// The path the program was started by, from the record the kernel gives
// every process.
const char* StartedPath(char (&)[PathBufferSize]) {
  return reinterpret_cast<const char*>(getauxval(AT_EXECFN));
}
#else
// The name the program was started by, found as a shell finds a command: a
// name with a slash as it stands; one without, in the first folder of PATH
// (the system's own list where PATH is unset) that holds a runnable file of
// that name, an empty folder being the working one.
const char* StartedPath(char (&found)[PathBufferSize]) {
  if (StartedName == nullptr || StartedName[0] == '\0') return nullptr;
  if (std::strchr(StartedName, '/') != nullptr) return StartedName;
  char systemFolders[PathBufferSize];
  const char* folders = std::getenv("PATH");
  if (folders == nullptr) {
    const std::size_t size = confstr(_CS_PATH, systemFolders, sizeof systemFolders);
    if (size == 0 || size > sizeof systemFolders) return nullptr;
    folders = systemFolders;
  }
  for (;;) {
    const char* end = std::strchr(folders, ':');
    const int length = static_cast<int>(end != nullptr ? end - folders : std::strlen(folders));
    const char* const folder = length > 0 ? folders : ".";
    const int made =
        std::snprintf(found, sizeof found, "%.*s/%s", length > 0 ? length : 1, folder, StartedName);
    struct stat status;
    if (made > 0 && static_cast<std::size_t>(made) < sizeof found && stat(found, &status) == 0 &&
        S_ISREG(status.st_mode) && access(found, X_OK) == 0) {
      return found;
    }
    if (end == nullptr) return nullptr;
    folders = end + 1;
  }
}
#endif

// That path made full against the working folder the program started in,
// with its links resolved as /proc's are.
bool GetStartedName(char* path, std::size_t limit) {
  char found[PathBufferSize];
  const char* started = StartedPath(found);
  // realpath fills a buffer of the longest path.
  char resolved[PathBufferSize];
  if (started == nullptr || realpath(started, resolved) == nullptr) return false;
  const std::size_t length = std::strlen(resolved);
  if (length >= limit) return false;
  std::memcpy(path, resolved, length + 1);
  return true;
}

}  // namespace

void NoteStartedName(const char* name) {
  StartedName = name;
}

// Empty when the path cannot be had or does not fit. Linux's /proc is not
// mounted in every container or chroot.
void GetExecutablePath(char* path, std::size_t capacity) {
  const std::size_t limit = capacity < PathUnitCapacity ? capacity : PathUnitCapacity;
#if TREVOK_LINUX_CALLS
  const ssize_t length = readlink("/proc/self/exe", path, limit);
  if (length > 0 && static_cast<std::size_t>(length) < limit) {
    path[length] = '\0';
    return;
  }
#endif
  if (!GetStartedName(path, limit)) path[0] = '\0';
}

void RemoveLastPathElement(char* path) {
  char* separator = std::strrchr(path, '/');
  if (separator == nullptr) {
    path[0] = '\0';
  } else if (separator == path) {
    path[1] = '\0';  // the root keeps its separator
  } else {
    *separator = '\0';
  }
}

bool IsExistingDirectory(const char* path) {
  struct stat status;
  return path[0] != '\0' && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

void ShowStartupFailure(const char* text, const char*) {
  std::fprintf(stderr, "%s\n", text);
}

const char* const SystemHelpOption = nullptr;

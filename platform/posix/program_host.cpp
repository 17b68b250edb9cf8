#include "platform/program_host.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// No window system to register with.
bool RegisterProgramWindowClass() {
  return true;
}

namespace {

// The name the program was started by, from the record the kernel gives
// every process, made full against the working folder it started in, with
// its links resolved as /proc's are.
bool GetStartedName(char* path, std::size_t limit) {
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  char resolved[PATH_MAX];
  if (started == nullptr || realpath(started, resolved) == nullptr) return false;
  const std::size_t length = std::strlen(resolved);
  if (length >= limit) return false;
  std::memcpy(path, resolved, length + 1);
  return true;
}

}  // namespace

// Empty when the path cannot be had or does not fit. /proc is not mounted
// in every container or chroot.
void GetExecutablePath(char* path, std::size_t capacity) {
  const std::size_t limit = capacity < PathUnitCapacity ? capacity : PathUnitCapacity;
  const ssize_t length = readlink("/proc/self/exe", path, limit);
  if (length > 0 && static_cast<std::size_t>(length) < limit) {
    path[length] = '\0';
  } else if (!GetStartedName(path, limit)) {
    path[0] = '\0';
  }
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

#include "platform/program_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// No window system to register with.
bool RegisterProgramWindowClass() {
  return true;
}

// Empty when the path cannot be read or does not fit.
void GetExecutablePath(char* path, std::size_t capacity) {
  const std::size_t limit = capacity < ExecutablePathLimit ? capacity : ExecutablePathLimit;
  const ssize_t length = readlink("/proc/self/exe", path, limit);
  if (length <= 0 || static_cast<std::size_t>(length) >= limit) {
    path[0] = '\0';
    return;
  }
  path[length] = '\0';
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

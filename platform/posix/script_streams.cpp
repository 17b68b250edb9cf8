#include "platform/script_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/fatal_signals.h"

namespace {

bool WriteWhole(int stream, const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0) {
    const ssize_t written = write(stream, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// A folder opens for reading here, but gives no lines.
bool IsReadableList(int file) {
  struct stat status;
  return fstat(file, &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace

void StartScriptRun() {
  CatchFatalSignals();
}

bool WriteStandardOutput(const char* text) {
  return WriteWhole(STDOUT_FILENO, text);
}

bool WriteStandardError(const char* text) {
  return WriteWhole(STDERR_FILENO, text);
}

// A terminal stays when the program ends; the wait is the console run's as it always was.
bool ConsoleRunEndsWithWait() {
  return true;
}

// Blocking: a FIFO (a shell's process substitution) is read as its writer writes.
bool OpenListFile(const char* path, std::intptr_t& list) {
  int file;
  do {
    file = open(path, O_RDONLY | O_CLOEXEC);
  } while (file < 0 && errno == EINTR);
  if (file < 0) return false;
  if (!IsReadableList(file)) {
    close(file);
    return false;
  }
  list = file;
  return true;
}

bool OpenStandardInputList(std::intptr_t& list) {
  if (!IsReadableList(STDIN_FILENO)) return false;
  list = STDIN_FILENO;
  return true;
}

bool ReadListFile(std::intptr_t list, char* bytes, std::size_t capacity, std::size_t& read) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(list), bytes, capacity);
    if (got < 0 && errno == EINTR) continue;
    read = got > 0 ? static_cast<std::size_t>(got) : 0;
    return got >= 0;
  }
}

void CloseListFile(std::intptr_t list) {
  if (list != STDIN_FILENO) close(static_cast<int>(list));
}

#include "platform/script_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/fatal_signals.h"
#include "platform/posix/system_calls.h"

namespace {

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
  return WriteAll(STDOUT_FILENO, text, std::strlen(text));
}

bool WriteStandardError(const char* text) {
  return WriteAll(STDERR_FILENO, text, std::strlen(text));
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
  const ssize_t got = ReadSome(static_cast<int>(list), bytes, capacity);
  read = got > 0 ? static_cast<std::size_t>(got) : 0;
  return got >= 0;
}

void CloseListFile(std::intptr_t list) {
  if (list != STDIN_FILENO) close(static_cast<int>(list));
}

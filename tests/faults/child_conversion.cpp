/*
 * Runs one conversion in a forked child and brings its result back through a pipe. The child sends
 * one byte for success, then two zero-terminated texts; the parent reads to the end, collects the
 * child and splits the report. The remaining functions set limits or a user inside the child, or
 * ready files for it beforehand.
 */
#include "tests/faults/child_conversion.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "conversion/conversion_driver.h"
#include "tests/end_to_end/other_users.h"
#include "tests/support/temporary_directory.h"

namespace {

bool WriteAll(int file, const char* bytes, std::size_t size) {
  while (size > 0) {
    // A pipe may take only part of the bytes, so the rest is offered again.
    const ssize_t written = write(file, bytes, size);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

ChildConversion ConvertInChild(const std::string& sourcePath, const std::function<bool()>& prepare,
                               const RunRecord* run) {
  ChildConversion outcome{false, false, "", ""};
  int channel[2];
  if (pipe(channel) != 0) return outcome;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // _exit skips the exit handlers and stdio buffers inherited from the test process.
    if (!prepare()) _exit(2);
    const RunRecord programs = ProgramFolderRun();
    const ConversionOutcome conversion =
        ConvertFile(sourcePath.c_str(), run != nullptr ? *run : programs);
    const char converted = conversion.converted ? 1 : 0;
    // The error and the reason, each with its terminator.
    const bool reported =
        WriteAll(channel[1], &converted, 1) &&
        WriteAll(channel[1], ConversionError, std::strlen(ConversionError) + 1) &&
        WriteAll(channel[1], conversion.reason, std::strlen(conversion.reason) + 1);
    _exit(reported ? 0 : 3);
  }
  // While the parent held this end open, read would never see the end of the report.
  close(channel[1]);
  std::string report;
  char buffer[512];
  ssize_t got;
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0) report.append(buffer, got);
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return outcome;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) return outcome;
  outcome.converted = report[0] == 1;
  // For 1, "ab", 0, "c", 0 the size is 6 and errorEnd 3: error takes 2 bytes from 1, reason 1 byte
  // from 4.
  const std::size_t errorEnd = report.find('\0', 1);
  if (errorEnd == std::string::npos || report.back() != '\0') return outcome;
  outcome.error = report.substr(1, errorEnd - 1);
  outcome.reason = report.substr(errorEnd + 1, report.size() - errorEnd - 2);
  outcome.finished = true;
  return outcome;
}

std::function<bool()> FileSizeLimit(std::size_t limit) {
  return [limit] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    return setrlimit(RLIMIT_FSIZE, &size) == 0;
  };
}

bool BecomeUnprivilegedUser() {
  if (geteuid() != 0) return true;
  // setuid comes last, since the group calls need root's rights.
  return setgroups(0, nullptr) == 0 && setgid(OtherUserId) == 0 && setuid(OtherUserId) == 0;
}

unsigned UnprivilegedUserId() {
  return geteuid() == 0 ? OtherUserId : geteuid();
}

bool GiveToUnprivilegedUser(const std::string& path, unsigned mode) {
  // The -1 leaves the group unchanged.
  if (geteuid() == 0 && chown(path.c_str(), UnprivilegedUserId(), -1) != 0) return false;
  return chmod(path.c_str(), mode) == 0;
}

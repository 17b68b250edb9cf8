// A line with no end given to the built program: fifty megabytes without a
// line end on its standard input, then one. Its peak memory, as the kernel
// counts it for the child, stays under 4 MB, and the path it was given is
// refused as too long.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "conversion/conversion_driver.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr std::size_t LineBytes = 50 * 1000 * 1000;
constexpr long AllowedPeakKilobytes = 4 * 1024;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TREVOK_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TREVOK_ADDRESS_SANITIZER 1
#endif

// Writes everything, in blocks; false when the program stopped reading.
bool WriteLine(int pipe, std::size_t bytes) {
  const std::string block(1 << 16, 'a');
  while (bytes > 0) {
    const std::size_t size = bytes < block.size() ? bytes : block.size();
    const ssize_t written = write(pipe, block.data(), size);
    if (written <= 0) return false;
    bytes -= static_cast<std::size_t>(written);
  }
  return write(pipe, "\n", 1) == 1;
}

TEST(EndlessLine, PeaksUnderFourMegabytesAndIsTooLong) {
#ifdef TREVOK_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer's shadow memory is no part of the program's";
#endif
  const TemporaryDirectory folder;
  const std::string shown = folder / "shown";
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int output = open(shown.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(input[0], STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    close(input[0]);
    close(input[1]);
    execl(TREVOK_PROGRAM, TREVOK_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  std::signal(SIGPIPE, SIG_IGN);
  const bool written = WriteLine(input[1], LineBytes);
  close(input[1]);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(written) << "the program stopped reading its line";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_LT(usage.ru_maxrss, AllowedPeakKilobytes) << "peak kilobytes";
  const std::string text = ReadFileBytes<std::string>(shown);
  EXPECT_NE(text.find(std::string(PathTooLongReason) + "\n"), std::string::npos)
      << text.substr(text.size() > 400 ? text.size() - 400 : 0);
}

}  // namespace

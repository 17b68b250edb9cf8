// The built program waiting at its prompt in a pseudo-terminal costs next to
// no CPU: its user and system time, as the kernel counts them, stay under 3 %
// of one core over a few seconds.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr double AllowedShareOfOneCore = 0.03;
constexpr auto WaitAtPrompt = std::chrono::seconds(4);
// The terminal turns each newline into a carriage return and a newline.
const char Prompt[] = "then press Enter:\r\n\r\n>";

// utime + stime in clock ticks: fields 14 and 15 of /proc/<pid>/stat, counted
// after the command name, which ends at the last ')'.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream fields(line.substr(nameEnd + 2));
  std::string field;
  for (int number = 3; number < 14; ++number) fields >> field;
  long userTicks = -1;
  long systemTicks = -1;
  fields >> userTicks >> systemTicks;
  return userTicks < 0 || systemTicks < 0 ? -1 : userTicks + systemTicks;
}

// Reads the terminal until text has appeared or the deadline passes.
bool ReadUntil(int terminal, std::string& screen, const std::string& text,
               std::chrono::steady_clock::time_point deadline) {
  while (screen.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char bytes[256];
    const ssize_t got = read(terminal, bytes, sizeof bytes);
    if (got <= 0) return false;
    screen.append(bytes, static_cast<std::size_t>(got));
  }
  return true;
}

// Keeps the terminal drained while the program waits, so it never blocks on output.
void DrainFor(int terminal, std::chrono::steady_clock::duration time) {
  const auto end = std::chrono::steady_clock::now() + time;
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char bytes[256];
    if (read(terminal, bytes, sizeof bytes) <= 0) return;
  }
}

TEST(IdleWait, ProgramAtItsPromptUsesUnderThreePercentOfOneCore) {
  int terminal = -1;
  const pid_t program = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(program, 0);
  if (program == 0) {
    execl(TREVOK_PROGRAM, TREVOK_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  const bool prompted =
      ReadUntil(terminal, screen, Prompt, std::chrono::steady_clock::now() + std::chrono::seconds(10));

  long ticks = -1;
  std::chrono::duration<double> elapsed{0};
  if (prompted) {
    const long ticksBefore = CpuTicks(program);
    const auto start = std::chrono::steady_clock::now();
    DrainFor(terminal, WaitAtPrompt);
    const long ticksAfter = CpuTicks(program);
    elapsed = std::chrono::steady_clock::now() - start;
    if (ticksBefore >= 0 && ticksAfter >= 0) ticks = ticksAfter - ticksBefore;
  }
  const bool stillWaiting = waitpid(program, nullptr, WNOHANG) == 0;
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  close(terminal);

  ASSERT_TRUE(prompted) << "no prompt; the terminal showed: " << screen;
  ASSERT_TRUE(stillWaiting) << "the program left its prompt";
  ASSERT_GE(ticks, 0) << "no CPU times in /proc";
  const double cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  EXPECT_LT(cpuSeconds / elapsed.count(), AllowedShareOfOneCore)
      << cpuSeconds << " s of CPU in " << elapsed.count() << " s at the prompt";
}

}  // namespace

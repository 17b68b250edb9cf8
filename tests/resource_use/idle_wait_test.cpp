// The built program waiting at its prompt in a pseudo-terminal costs next to
// no CPU: its user and system time, as the kernel counts them, stay under 3 %
// of one core over a few seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/end_to_end/pty_driver.h"
#include "tests/support/program_command.h"

namespace {

constexpr double AllowedShareOfOneCore = 0.03;
constexpr std::chrono::milliseconds WaitAtPrompt{4000};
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

TEST(IdleWait, ProgramAtItsPromptUsesUnderThreePercentOfOneCore) {
  TerminalRun run;
  ASSERT_TRUE(StartInTerminal(Launch{ProgramCommand(TREVOK_PROGRAM), {}, ""}, run));
  const bool prompted = ReadUntil(run, Prompt, 10000);

  long ticks = -1;
  std::chrono::duration<double> elapsed{0};
  if (prompted) {
    const long ticksBefore = CpuTicks(run.pid);
    const auto start = std::chrono::steady_clock::now();
    // Kept drained while the program waits, so it never blocks on output.
    ReadFor(run, static_cast<int>(WaitAtPrompt.count()));
    const long ticksAfter = CpuTicks(run.pid);
    elapsed = std::chrono::steady_clock::now() - start;
    if (ticksBefore >= 0 && ticksAfter >= 0) ticks = ticksAfter - ticksBefore;
  }
  const bool stillWaiting = !HasExited(run);
  FinishRun(run);

  ASSERT_TRUE(prompted) << "no prompt; the terminal showed: " << run.output;
  ASSERT_TRUE(stillWaiting) << "the program left its prompt";
  ASSERT_GE(ticks, 0) << "no CPU times in /proc";
  const double cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  EXPECT_LT(cpuSeconds / elapsed.count(), AllowedShareOfOneCore)
      << cpuSeconds << " s of CPU in " << elapsed.count() << " s at the prompt";
}

}  // namespace

#include "console_probe_driver.h"

#include <chrono>
#include <thread>

#include "pty_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Beyond the wait that the probe is given: its own start under Wine and its
// attaching to a console that the program may still be making.
constexpr int ProbeOverheadMilliseconds = 40000;

bool RunProbe(const ConsoleProbe& probe, const std::vector<std::string>& arguments,
              const std::string& workingDirectory, int milliseconds, PipedRun& run) {
  Launch launch;
  launch.arguments = {probe.wine, probe.probe};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.environment = probe.environment;
  launch.workingDirectory = workingDirectory;
  return RunWithPipes(launch, "", milliseconds + ProbeOverheadMilliseconds, run) && run.exited;
}

// Waits until the console shows text; its title and screen in any case.
bool ShowsOnConsole(const ConsoleProbe& probe, const std::string& text, int milliseconds,
                    Screen& shown) {
  PipedRun run;
  const bool ran =
      RunProbe(probe, {"show", probe.program, std::to_string(milliseconds), text}, "", milliseconds,
               run);
  const std::size_t titleEnd = run.output.find('\n');
  shown.title = run.output.substr(0, titleEnd);
  shown.text = titleEnd == std::string::npos ? "" : run.output.substr(titleEnd + 1);
  if (!ran || run.exitStatus != 0) {
    if (titleEnd == std::string::npos) shown.text = run.output;  // the probe's own complaint
    return false;
  }
  return true;
}

}  // namespace

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::vector<std::string> ProbeKeys(const std::string& typed) {
  std::vector<std::string> keys;
  for (char c : typed) {
    if (c == '\x7f') {
      keys.push_back("backspace");
    } else if (c == '\r') {
      keys.push_back("enter");
    } else if (!keys.empty() && keys.back().rfind("text:", 0) == 0) {
      keys.back() += c;
    } else {
      keys.push_back(std::string("text:") + c);
    }
  }
  return keys;
}

// Wine's console window, while it is being made, can show the last row of
// what was written before the rows above it: the last row only says when to
// look, and the whole screen is looked at until it matches.
bool ConsoleShows(const ConsoleProbe& probe, const std::string& screen, int milliseconds,
                  Screen& shown) {
  const std::string lastRow = screen.substr(screen.rfind('\n') + 1);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int wait = left > 0 ? static_cast<int>(left) : 0;
    if (ShowsOnConsole(probe, lastRow, wait, shown) && shown.text == screen) return true;
    if (wait == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool ConsoleHolds(const ConsoleProbe& probe, const std::string& text, int milliseconds,
                  Screen& shown) {
  return ShowsOnConsole(probe, text, milliseconds, shown);
}

std::string TypeOnConsole(const ConsoleProbe& probe, const std::vector<std::string>& keys,
                          int milliseconds) {
  std::vector<std::string> arguments = {"type", probe.program, std::to_string(milliseconds)};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  PipedRun run;
  if (!RunProbe(probe, arguments, "", milliseconds, run)) return "the probe did not finish";
  return run.output;
}

std::string PressMessageBox(const ConsoleProbe& probe, int milliseconds) {
  PipedRun run;
  if (!RunProbe(probe, {"box", probe.program, std::to_string(milliseconds)}, "", milliseconds,
                run)) {
    return "the probe did not finish";
  }
  return run.output;
}

bool StartWithOwnHandles(const ConsoleProbe& probe, const std::string& workingDirectory) {
  Launch launch;
  launch.arguments = {probe.wine, probe.probe, "start", probe.program};
  launch.environment = probe.environment;
  launch.workingDirectory = workingDirectory;
  PipedRun run;
  return RunToEnd(launch, ProbeOverheadMilliseconds, run) && run.exitStatus == 0;
}

std::string ProgramConsole(const ConsoleProbe& probe) {
  PipedRun run;
  if (!RunProbe(probe, {"console", probe.program}, "", 0, run)) return "the probe did not finish";
  return run.output;
}

void EndProgram(const ConsoleProbe& probe) {
  PipedRun run;
  RunProbe(probe, {"end", probe.program}, "", 0, run);
}

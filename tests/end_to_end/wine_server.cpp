/*
 * Runs one script with a prefix and a step, start or stop, through a shared helper; a failed start
 * hands the script's output back to the caller, a failed stop is ignored.
 */
#include "wine_server.h"

#include "pty_driver.h"

namespace {

// Making a prefix takes about ten seconds; these are only limits.
constexpr int StartMilliseconds = 360000;
constexpr int StopMilliseconds = 90000;

bool RunScript(const std::string& prefix, const std::vector<std::string>& environment,
               const char* step, int milliseconds, PipedRun& run) {
  Launch launch;
  launch.arguments = {TREVOK_WINE_SERVER_SCRIPT, prefix, step};
  launch.environment = environment;
  // Success needs both a true RunWithPipes and exit status 0; when the first fails, the status is
  // not looked at.
  return RunWithPipes(launch, "", milliseconds, run) && run.exitStatus == 0;
}

}  // namespace

bool StartWineServer(const std::string& prefix, const std::vector<std::string>& environment,
                     std::string& why) {
  PipedRun run;
  if (RunScript(prefix, environment, "start", StartMilliseconds, run)) return true;
  why = "the suite's Wine server did not start:\n" + run.output;
  return false;
}

void StopWineServer(const std::string& prefix, const std::vector<std::string>& environment) {
  PipedRun run;
  RunScript(prefix, environment, "stop", StopMilliseconds, run);
}

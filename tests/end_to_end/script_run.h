// The native program run as a script runs it, with a real terminal as its
// standard input: its standard output and standard error in files of their
// own, or both on the terminal. It must end by itself, no key typed.
#pragma once

#include <string>
#include <vector>

#include "pty_driver.h"
#include "tests/support/files.h"

struct ScriptRun {
  TerminalRun terminal;
  std::string output;  // standard output, where it went to a file
  std::string errors;  // standard error, likewise
  ~ScriptRun() { FinishRun(terminal); }
};

// Runs command from workingDirectory in a terminal, its standard streams
// sent into files in scratch (a folder of the test's own) unless
// onTerminal; false when it did not end by itself within the time.
inline bool RunScriptInTerminal(const std::vector<std::string>& command,
                                const std::string& workingDirectory, const std::string& scratch,
                                bool onTerminal, int timeoutMilliseconds, ScriptRun& run) {
  const std::string outputFile = scratch + "/script-output";
  const std::string errorFile = scratch + "/script-errors";
  Launch launch;
  if (!onTerminal) {
    launch.arguments = {"/bin/sh", "-c",
                        "out=$1; err=$2; shift 2; exec \"$@\" >\"$out\" 2>\"$err\"", "sh",
                        outputFile, errorFile};
  }
  launch.arguments.insert(launch.arguments.end(), command.begin(), command.end());
  launch.workingDirectory = workingDirectory;
  if (!StartInTerminal(launch, run.terminal)) return false;
  const bool ended = WaitForExit(run.terminal, timeoutMilliseconds);
  if (!onTerminal) {
    run.output = ReadFileBytes<std::string>(outputFile);
    run.errors = ReadFileBytes<std::string>(errorFile);
  }
  return ended;
}

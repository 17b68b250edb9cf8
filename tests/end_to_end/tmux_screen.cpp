/*
 * Drives tmux through separate short commands that find their server again by its socket name, the
 * only state they share. A stream is written to a file, played by cat in a detached pane and read
 * back with capture-pane, after which the server is killed. A pane that stays open goes through
 * the same command runner, from its start through keys, resizes and captures until its server is
 * ended.
 */
#include "tmux_screen.h"

#include <unistd.h>

#include <atomic>
#include <vector>

#include "pty_driver.h"
#include "tests/support/files.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr int TmuxMilliseconds = 20000;

// tmux as a user's shell would run it, on a server of this run's own, with
// no configuration of the machine's and in a UTF-8 locale.
bool RunTmux(const std::string& socket, const std::vector<std::string>& arguments,
             PipedRun& run) {
  Launch launch;
  launch.arguments = {"/usr/bin/tmux", "-L", socket, "-f", "/dev/null"};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.environment = {"LC_ALL=C.UTF-8", "TMUX=", "TERM=xterm"};
  // Output also holds standard error, so after a failure it carries tmux's complaint.
  return RunWithPipes(launch, "", TmuxMilliseconds, run) && run.exitStatus == 0;
}

// The process id keeps test processes running side by side apart, and the atomic serial keeps
// apart the servers within one process.
std::string NewSocket() {
  static std::atomic<unsigned> serial{0};
  return "trevok-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

// capture-pane also prints the empty rows below the text, so "one\n>ac\n\n\n" becomes "one\n>ac".
std::string CutEmptyRows(std::string rows) {
  while (!rows.empty() && rows.back() == '\n') rows.pop_back();
  return rows;
}

}  // namespace

bool ShownByTmux(const std::string& bytes, std::string& rows) {
  const std::string socket = NewSocket();
  const TemporaryDirectory folder;
  const std::string played = folder / "played";
  if (!WriteFileBytes(played, bytes)) return false;
  // The pane plays the bytes, then says so and stays, so that its rows can be read.
  const std::string pane = "cat '" + played + "'; /usr/bin/tmux -L " + socket +
                           " wait-for -S played; sleep 60";
  PipedRun started, waited, captured, ended;
  // The first failure skips the commands after it, leaving their output empty. tmux remembers a
  // signal sent before anyone waits, so a pane that finishes first does not leave wait-for
  // hanging.
  const bool shown =
      RunTmux(socket, {"new-session", "-d", "-x", std::to_string(TerminalColumns), "-y",
                       std::to_string(TerminalRows), pane},
              started) &&
      RunTmux(socket, {"wait-for", "played"}, waited) &&
      RunTmux(socket, {"capture-pane", "-p"}, captured);
  // Run after a failure too, as the pane's sleep would otherwise keep the server alive.
  RunTmux(socket, {"kill-server"}, ended);
  if (!shown) {
    rows = "tmux failed: " + started.output + waited.output + captured.output;
    return false;
  }
  rows = CutEmptyRows(captured.output);
  return true;
}

bool StartInTmuxPane(const std::string& command, const std::string& workingDirectory, int columns,
                     TmuxPane& pane) {
  // Set before the start, so that EndTmuxPane has a name to use even if the start fails.
  pane.socket = NewSocket();
  PipedRun started;
  return RunTmux(pane.socket,
                 {"new-session", "-d", "-x", std::to_string(columns), "-y",
                  std::to_string(TerminalRows), "-c", workingDirectory, command},
                 started);
}

bool SendToTmuxPane(const TmuxPane& pane, const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  PipedRun sent;
  return RunTmux(pane.socket, arguments, sent);
}

bool ResizeTmuxPane(const TmuxPane& pane, int columns) {
  PipedRun resized;
  return RunTmux(pane.socket, {"resize-window", "-x", std::to_string(columns)}, resized);
}

bool CaptureTmuxPane(const TmuxPane& pane, std::string& rows) {
  PipedRun captured;
  // On failure rows keeps what it held before.
  if (!RunTmux(pane.socket, {"capture-pane", "-p"}, captured)) return false;
  rows = CutEmptyRows(captured.output);
  return true;
}

void EndTmuxPane(const TmuxPane& pane) {
  PipedRun ended;
  RunTmux(pane.socket, {"kill-server"}, ended);
}

// Runs a program in a pseudo-terminal of its own: types into it, collects
// what it writes, and waits for it to end. Every wait has a time limit.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

constexpr int TerminalRows = 24;
constexpr int TerminalColumns = 80;

struct TerminalRun {
  pid_t pid = -1;
  int master = -1;
  std::string output;
  bool exited = false;
  int exitStatus = -1;  // the status code when exited normally, else -1
  int endSignal = 0;    // the signal that ended it, else 0
  termios initialModes{};  // the terminal's modes before the program started
};

struct Launch {
  std::vector<std::string> arguments;  // the program first
  std::vector<std::string> environment;  // NAME=value, added to the parent's
  std::string workingDirectory;
};

// Starts the program on the slave side of a new terminal of the size above.
bool StartInTerminal(const Launch& launch, TerminalRun& run);
// Collects output until it holds text; false when the time runs out first.
bool ReadUntil(TerminalRun& run, const std::string& text, int timeoutMilliseconds);
// StartInTerminal, then ReadUntil text. A program that ends at once with 0
// and without a byte was dropped before it ran, as Wine's loader now and
// then drops one (the converter always writes before it ends): it is
// started again, up to StartAttempts times in all.
constexpr int StartAttempts = 3;
bool StartUntilShown(const Launch& launch, TerminalRun& run, const std::string& text,
                     int timeoutMilliseconds);
// Collects output for the whole time, or until the terminal closes.
void ReadFor(TerminalRun& run, int milliseconds);
// Collects output until the program has its terminal out of canonical mode
// and echo, so that what is typed next reaches it as keys and is not echoed
// by the terminal itself; false when the time runs out first.
bool WaitForRawInput(TerminalRun& run, int timeoutMilliseconds);
// Types bytes one at a time, with a pause after each as a typist makes.
void TypeKeys(TerminalRun& run, const std::string& keys, int pauseMilliseconds);
// Writes the bytes as fast as the terminal takes them, as a terminal writes a
// paste or a drop, while collecting output.
void Paste(TerminalRun& run, const std::string& bytes);
// True when the program has ended (and was reaped); output is collected meanwhile.
bool HasExited(TerminalRun& run);
// Waits for the end while collecting output; on time-out kills the program's
// process group and returns false.
bool WaitForExit(TerminalRun& run, int timeoutMilliseconds);
// Closes the terminal, as when its window closes or its connection drops, and
// waits for the end; on time-out kills the program's group and returns false.
bool HangUp(TerminalRun& run, int timeoutMilliseconds);
// Kills a program still running and closes the terminal.
void FinishRun(TerminalRun& run);

// The same program with standard input and output on pipes: writes input,
// closes it, and collects standard output until the program ends.
struct PipedRun {
  std::string output;
  std::string errors;  // standard error, where it is kept apart from output
  bool exited = false;
  int exitStatus = -1;
};
// Standard error goes to output too.
bool RunWithPipes(const Launch& launch, const std::string& input, int timeoutMilliseconds,
                  PipedRun& run);
// The same, with standard error collected apart, in errors.
bool RunWithErrorsApart(const Launch& launch, const std::string& input, int timeoutMilliseconds,
                        PipedRun& run);
// The same, with standard output a pipe that no one reads, its reading end
// closed, so that every write to it fails; standard error in errors.
bool RunWithOutputUnread(const Launch& launch, int timeoutMilliseconds, PipedRun& run);
// The same program with standard input and output on the null device, for
// one that leaves programs running which would hold a pipe open: waits for
// its own end only.
bool RunToEnd(const Launch& launch, int timeoutMilliseconds, PipedRun& run);

#include "platform/posix/terminal/terminal_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/fatal_signals.h"
#include "platform/posix/held_signals.h"

namespace {

constexpr char BracketedPasteOn[] = "\x1b[?2004h";
constexpr char BracketedPasteOff[] = "\x1b[?2004l";

// Everything the terminal's hold changes, and what puts it back.
struct TerminalState {
  // All that the signal handlers may touch, and they only read it: set before
  // any handler is installed and unchanged while one may run. held says
  // whether there is anything to restore.
  volatile sig_atomic_t held = 0;
  int descriptor = -1;
  termios ownModes{};
  termios rawModes{};
  bool sendsPasteSwitch = false;
  // Never seen by a handler: only HoldTerminal and ReleaseTerminal use these.
  struct sigaction stopActionBefore;
  struct sigaction continueActionBefore;
  bool exitHandlerRegistered = false;
};

// File-local, since the signal handlers must reach it.
TerminalState Terminal{};

// Async-signal-safe, and never blocks: a terminal that takes no output (a
// stalled pty or connection) loses the sequence rather than holding the
// program, its signal handlers above all, for ever. The file status is shared
// with the shell; it is non-blocking only for this write, with every signal
// held off so that none can end the program before it is as it was.
void WriteSequence(const char* sequence, std::size_t length) {
  if (!Terminal.sendsPasteSwitch) return;
  const sigset_t before = HoldEverySignal();
  const int flags = fcntl(Terminal.descriptor, F_GETFL);
  if (flags >= 0 && fcntl(Terminal.descriptor, F_SETFL, flags | O_NONBLOCK) == 0) {
    const ssize_t ignored = write(Terminal.descriptor, sequence, length);
    static_cast<void>(ignored);
    fcntl(Terminal.descriptor, F_SETFL, flags);
  }
  ReleaseSignals(before);
}

void ApplyRawModes() {
  tcsetattr(Terminal.descriptor, TCSANOW, &Terminal.rawModes);
  WriteSequence(BracketedPasteOn, sizeof BracketedPasteOn - 1);
}

// The modes first, whatever becomes of the write.
void ApplyOwnModes() {
  tcsetattr(Terminal.descriptor, TCSANOW, &Terminal.ownModes);
  WriteSequence(BracketedPasteOff, sizeof BracketedPasteOff - 1);
}

// A fatal signal's first duty: the terminal as it was, before the process dies.
void RestoreOnFatalSignal() {
  if (Terminal.held) ApplyOwnModes();
}

void OnStopSignal(int);

void InstallStopAction() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl-Z: the terminal gets its own modes while stopped; raise returns once
// the program is continued (or at once, where the stop is refused to an
// orphaned process group), and raw mode comes back.
void OnStopSignal(int) {
  const int savedErrno = errno;
  if (Terminal.held) ApplyOwnModes();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  InstallStopAction();
  if (Terminal.held) ApplyRawModes();
  errno = savedErrno;
}

// Also after a stop by SIGSTOP: the shell may have set its own modes meanwhile.
void OnContinueSignal(int) {
  const int savedErrno = errno;
  if (Terminal.held) ApplyRawModes();
  errno = savedErrno;
}

void InstallSignalActions() {
  SetFatalSignalDuty(RestoreTerminalDuty, RestoreOnFatalSignal);
  CatchFatalSignals();
  sigaction(SIGTSTP, nullptr, &Terminal.stopActionBefore);
  sigaction(SIGCONT, nullptr, &Terminal.continueActionBefore);
  if (Terminal.stopActionBefore.sa_handler != SIG_IGN) InstallStopAction();
  struct sigaction action {};
  action.sa_handler = OnContinueSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGCONT, &action, nullptr);
}

// The fatal signals stay caught: a conversion's files may still need them.
void RestoreSignalActions() {
  SetFatalSignalDuty(RestoreTerminalDuty, nullptr);
  sigaction(SIGTSTP, &Terminal.stopActionBefore, nullptr);
  sigaction(SIGCONT, &Terminal.continueActionBefore, nullptr);
}

// No canonical lines, no echo, no CR-to-NL or other input translation, no
// flow-control keys; output processing and the signal keys stay as they were.
termios RawModesFrom(const termios& modes) {
  termios raw = modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

bool HoldTerminal(int descriptor, bool takesEscapeSequences) {
  if (Terminal.held || !isatty(descriptor) || tcgetattr(descriptor, &Terminal.ownModes) != 0) {
    return false;
  }
  Terminal.descriptor = descriptor;
  Terminal.rawModes = RawModesFrom(Terminal.ownModes);
  Terminal.sendsPasteSwitch = takesEscapeSequences;
  InstallSignalActions();
  if (!Terminal.exitHandlerRegistered) {
    Terminal.exitHandlerRegistered = std::atexit(ReleaseTerminal) == 0;
  }
  Terminal.held = 1;
  ApplyRawModes();
  return true;
}

void ReleaseTerminal() {
  if (!Terminal.held) return;
  // No signal may come between the restore and the handlers' going.
  const sigset_t before = HoldEverySignal();
  Terminal.held = 0;
  ApplyOwnModes();
  RestoreSignalActions();
  ReleaseSignals(before);
}

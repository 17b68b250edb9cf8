#include "platform/posix/fatal_signals.h"

#include <signal.h>

namespace {

// The signals whose default action is not to end the process: to stop it, to
// go on with it, or to ignore the signal. Every other signal that can be
// caught ends it.
constexpr int SparedSignals[] = {
    SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGURG, SIGWINCH,
#ifdef SIGINFO
    SIGINFO,
#endif
};

bool IsSpared(int signalNumber) {
  for (const int spared : SparedSignals) {
    if (spared == signalNumber) return true;
  }
  return false;
}

int LastSignal() {
#ifdef SIGRTMAX
  return SIGRTMAX;
#else
  return NSIG - 1;
#endif
}

// Read by the handler, which only calls them.
void (*volatile Duties[FatalSignalDutyCount])() = {};

// The action was reset to the default on entry and the signal is not
// blocked, so raising it again ends the process.
void OnFatalSignal(int signalNumber) {
  for (void (*volatile& duty)() : Duties) {
    void (*const action)() = duty;
    if (action != nullptr) action();
  }
  raise(signalNumber);
}

}  // namespace

// Walked by number, real-time signals included; sigaction refuses those that
// cannot be caught (SIGKILL) and those the C library keeps for itself.
void CatchFatalSignals() {
  const int last = LastSignal();
  for (int signalNumber = 1; signalNumber <= last; ++signalNumber) {
    if (IsSpared(signalNumber)) continue;
    struct sigaction before {};
    if (sigaction(signalNumber, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

void SetFatalSignalDuty(FatalSignalDuty duty, void (*action)()) {
  Duties[duty] = action;
}

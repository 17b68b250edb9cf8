#include "platform/posix/fatal_signals.h"

#include <signal.h>

namespace {

constexpr int FatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
                                SIGBUS,  SIGFPE,  SIGSEGV, SIGPIPE, SIGALRM, SIGTERM,
                                SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS};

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

void CatchFatalSignals() {
  for (const int signalNumber : FatalSignals) {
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

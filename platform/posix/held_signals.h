// Every signal held off while a few steps run that no handler may come
// between; one that comes meanwhile is taken once the mask is as it was.
// Async-signal-safe, so a handler may hold them too.
#pragma once

#include <signal.h>

// Returns the mask as it was, for ReleaseSignals.
inline sigset_t HoldEverySignal() {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  return before;
}

inline void ReleaseSignals(const sigset_t& before) {
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

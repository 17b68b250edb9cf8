// An X server of the test's own (Xvfb) on a display that it finds free, so
// that programs under Wine get windows as on a desktop.
#pragma once

#include <sys/types.h>

#include <string>

struct XDisplay {
  pid_t pid = -1;
  std::string name;  // ":N", for DISPLAY
};

// False when the server is missing or names no display within the time.
bool StartXDisplay(XDisplay& display, int timeoutMilliseconds);
void StopXDisplay(XDisplay& display);

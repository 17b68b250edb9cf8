#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr const char* XServer = "/usr/bin/Xvfb";

}  // namespace

bool StartXDisplay(XDisplay& display, int timeoutMilliseconds) {
  int named[2];
  if (pipe(named) != 0) return false;
  // The server writes the number of the display it took, so none is guessed.
  const std::string namedDescriptor = std::to_string(named[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    close(named[0]);
    setpgid(0, 0);
    // A suite that is killed must not leave its server behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Its notes on the displays it tried are no test's business.
    const int nullDevice = open("/dev/null", O_RDWR);
    dup2(nullDevice, STDIN_FILENO);
    dup2(nullDevice, STDOUT_FILENO);
    dup2(nullDevice, STDERR_FILENO);
    if (nullDevice > STDERR_FILENO) close(nullDevice);
    execl(XServer, XServer, "-displayfd", namedDescriptor.c_str(), "-nolisten", "tcp",
          "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(named[1]);
  if (pid < 0) {
    close(named[0]);
    return false;
  }
  display.pid = pid;
  std::string number;
  pollfd ready{named[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos) {
    const int polled = poll(&ready, 1, timeoutMilliseconds);
    if (polled < 0 && errno == EINTR) continue;
    char buffer[16];
    const ssize_t got = polled > 0 ? read(named[0], buffer, sizeof buffer) : 0;
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(named[0]);
  if (number.find('\n') == std::string::npos) {
    StopXDisplay(display);
    return false;
  }
  display.name = ":" + number.substr(0, number.find('\n'));
  return true;
}

void StopXDisplay(XDisplay& display) {
  if (display.pid <= 0) return;
  kill(display.pid, SIGTERM);
  int status = 0;
  waitpid(display.pid, &status, 0);
  display.pid = -1;
  display.name.clear();
}

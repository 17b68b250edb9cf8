#include "pty_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// However long a paste, the program takes it within this time or the paste stops.
constexpr int PasteMilliseconds = 10000;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads what is there within the time; false once the other side is closed.
bool ReadSome(int file, std::string& output, int timeoutMilliseconds) {
  pollfd ready{file, POLLIN, 0};
  const int polled = poll(&ready, 1, timeoutMilliseconds);
  if (polled < 0) return errno == EINTR;
  if (polled == 0) return true;
  char buffer[4096];
  const ssize_t got = read(file, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;  // end of a pipe; a closed terminal gives EIO instead
  output.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool ReapIfEnded(pid_t pid, bool& exited, int& exitStatus, int* endSignal = nullptr) {
  if (exited) return true;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return false;
  exited = true;
  exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (endSignal != nullptr) *endSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return true;
}

// Kills the program and everything it started in its own group, and reaps it.
void KillGroup(pid_t pid, bool& exited, int& exitStatus) {
  if (exited || pid <= 0) return;
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  exited = true;
  exitStatus = -1;
}

struct ChildImage {
  std::vector<std::string> environmentText;
  std::vector<char*> arguments;
  std::vector<char*> environment;
};

// Built before the fork, so the child only switches its files and executes.
void PrepareImage(const Launch& launch, ChildImage& image) {
  for (char** entry = environ; *entry != nullptr; ++entry) image.environmentText.push_back(*entry);
  for (const std::string& added : launch.environment) {
    const std::string name = added.substr(0, added.find('=') + 1);
    for (std::string& existing : image.environmentText) {
      if (existing.compare(0, name.size(), name) == 0) existing.clear();
    }
    image.environmentText.push_back(added);
  }
  for (const std::string& argument : launch.arguments) {
    image.arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  image.arguments.push_back(nullptr);
  for (std::string& entry : image.environmentText) {
    if (!entry.empty()) image.environment.push_back(entry.data());
  }
  image.environment.push_back(nullptr);
}

[[noreturn]] void ExecuteChild(const Launch& launch, ChildImage& image) {
  if (!launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) != 0) _exit(126);
  execve(image.arguments[0], image.arguments.data(), image.environment.data());
  _exit(127);
}

}  // namespace

bool StartInTerminal(const Launch& launch, TerminalRun& run) {
  ChildImage image;
  PrepareImage(launch, image);
  winsize size{};
  size.ws_row = TerminalRows;
  size.ws_col = TerminalColumns;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return false;
  tcgetattr(slave, &run.initialModes);
  const pid_t pid = fork();
  if (pid < 0) {
    close(master);
    close(slave);
    return false;
  }
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(125);  // new session: its group is the child's pid
    ExecuteChild(launch, image);
  }
  close(slave);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  run.pid = pid;
  run.master = master;
  return true;
}

bool ReadUntil(TerminalRun& run, const std::string& text, int timeoutMilliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (run.output.find(text) == std::string::npos) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !ReadSome(run.master, run.output, left)) {
      return run.output.find(text) != std::string::npos;
    }
  }
  return true;
}

// How long a program whose terminal closed without a byte is given to end.
constexpr int DroppedEndMilliseconds = 2000;

bool StartUntilShown(const Launch& launch, TerminalRun& run, const std::string& text,
                     int timeoutMilliseconds) {
  for (int attempt = 1;; ++attempt) {
    if (!StartInTerminal(launch, run)) return false;
    if (ReadUntil(run, text, timeoutMilliseconds)) return true;
    // Its terminal closed at once: it has ended, or ends in a moment.
    const bool dropped =
        run.output.empty() && WaitForExit(run, DroppedEndMilliseconds) && run.exitStatus == 0;
    if (!dropped || attempt == StartAttempts) return false;
    FinishRun(run);
    run = TerminalRun{};
  }
}

void ReadFor(TerminalRun& run, int milliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (int left = milliseconds; left > 0; left = MillisecondsLeft(deadline)) {
    if (!ReadSome(run.master, run.output, left)) return;
  }
}

bool WaitForRawInput(TerminalRun& run, int timeoutMilliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    termios modes{};
    // The master side reports the modes of the terminal that the program has.
    if (tcgetattr(run.master, &modes) == 0 && (modes.c_lflag & (ICANON | ECHO)) == 0) return true;
    if (MillisecondsLeft(deadline) == 0) return false;
    ReadFor(run, 10);
  }
}

void TypeKeys(TerminalRun& run, const std::string& keys, int pauseMilliseconds) {
  for (char key : keys) {
    if (write(run.master, &key, 1) != 1) return;
    ReadFor(run, pauseMilliseconds);
  }
}

// Output is collected meanwhile: a program that echoes a long paste blocks
// on a full terminal until it is read, and so would the paste.
void Paste(TerminalRun& run, const std::string& bytes) {
  const int flags = fcntl(run.master, F_GETFL);
  fcntl(run.master, F_SETFL, flags | O_NONBLOCK);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(PasteMilliseconds);
  std::size_t done = 0;
  while (done < bytes.size() && MillisecondsLeft(deadline) > 0) {
    pollfd ready{run.master, POLLIN | POLLOUT, 0};
    if (poll(&ready, 1, MillisecondsLeft(deadline)) < 0 && errno != EINTR) break;
    if ((ready.revents & POLLIN) != 0 && !ReadSome(run.master, run.output, 0)) break;
    if ((ready.revents & POLLOUT) != 0) {
      const ssize_t written = write(run.master, bytes.data() + done, bytes.size() - done);
      if (written > 0) {
        done += static_cast<std::size_t>(written);
      } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        break;
      }
    }
  }
  fcntl(run.master, F_SETFL, flags);
}

bool HasExited(TerminalRun& run) {
  return ReapIfEnded(run.pid, run.exited, run.exitStatus, &run.endSignal);
}

bool WaitForExit(TerminalRun& run, int timeoutMilliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!HasExited(run)) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) {
      KillGroup(run.pid, run.exited, run.exitStatus);
      return false;
    }
    // A closed terminal reads at once as closed: sleep in the poll of nothing instead.
    if (!ReadSome(run.master, run.output, left < 20 ? left : 20)) poll(nullptr, 0, 20);
  }
  ReadFor(run, 200);  // what the program wrote last, still in the terminal
  return true;
}

bool HangUp(TerminalRun& run, int timeoutMilliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  if (run.master >= 0) close(run.master);
  run.master = -1;
  while (!HasExited(run)) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) {
      KillGroup(run.pid, run.exited, run.exitStatus);
      return false;
    }
    poll(nullptr, 0, left < 20 ? left : 20);
  }
  return true;
}

void FinishRun(TerminalRun& run) {
  KillGroup(run.pid, run.exited, run.exitStatus);
  if (run.master >= 0) close(run.master);
  run.master = -1;
}

namespace {

// Standard output into run.output; standard error there too, or into
// run.errors when it is kept apart. Output unread: standard output is a pipe
// whose reading end is closed before the child starts, so that every write
// to it fails; standard error is then kept apart.
bool RunPiped(const Launch& launch, const std::string& input, int timeoutMilliseconds,
              PipedRun& run, bool errorsApart, bool outputUnread = false) {
  ChildImage image;
  PrepareImage(launch, image);
  int toChild[2];
  int fromChild[2] = {-1, -1};
  int errorsFromChild[2] = {-1, -1};
  if (pipe(toChild) != 0) return false;
  if (pipe(fromChild) != 0 || (errorsApart && pipe(errorsFromChild) != 0)) {
    for (const int file : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(file);
    return false;
  }
  if (outputUnread) {
    close(fromChild[0]);
    fromChild[0] = -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    dup2(errorsApart ? errorsFromChild[1] : fromChild[1], STDERR_FILENO);
    for (const int file : {toChild[0], toChild[1], fromChild[0], fromChild[1],
                           errorsFromChild[0], errorsFromChild[1]}) {
      if (file > STDERR_FILENO) close(file);
    }
    ExecuteChild(launch, image);
  }
  close(toChild[0]);
  close(fromChild[1]);
  if (errorsApart) close(errorsFromChild[1]);
  // The ends still open, and what each collects into; a negative one is left out.
  int files[2] = {fromChild[0], errorsFromChild[0]};
  std::string* collected[2] = {&run.output, &run.errors};
  const auto closeAll = [&files] {
    for (int& file : files) {
      if (file >= 0) close(file);
      file = -1;
    }
  };
  if (pid < 0) {
    close(toChild[1]);
    closeAll();
    return false;
  }
  setpgid(pid, pid);
  // Small enough for the pipe's buffer: the write cannot block on the child.
  const bool written =
      write(toChild[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(toChild[1]);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (files[0] >= 0 || files[1] >= 0 || !ReapIfEnded(pid, run.exited, run.exitStatus)) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) {
      KillGroup(pid, run.exited, run.exitStatus);
      closeAll();
      return false;
    }
    if (files[0] < 0 && files[1] < 0) {
      poll(nullptr, 0, left < 20 ? left : 20);
      continue;
    }
    pollfd ready[2] = {{files[0], POLLIN, 0}, {files[1], POLLIN, 0}};
    if (poll(ready, 2, left) <= 0) continue;
    for (int at = 0; at < 2; ++at) {
      if (ready[at].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(files[at], buffer, sizeof buffer);
      if (got > 0) {
        collected[at]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(files[at]);
        files[at] = -1;
      }
    }
  }
  return written;
}

}  // namespace

bool RunWithPipes(const Launch& launch, const std::string& input, int timeoutMilliseconds,
                  PipedRun& run) {
  return RunPiped(launch, input, timeoutMilliseconds, run, false);
}

bool RunWithErrorsApart(const Launch& launch, const std::string& input, int timeoutMilliseconds,
                        PipedRun& run) {
  return RunPiped(launch, input, timeoutMilliseconds, run, true);
}

bool RunWithOutputUnread(const Launch& launch, int timeoutMilliseconds, PipedRun& run) {
  return RunPiped(launch, "", timeoutMilliseconds, run, true, true);
}

bool RunToEnd(const Launch& launch, int timeoutMilliseconds, PipedRun& run) {
  ChildImage image;
  PrepareImage(launch, image);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int nullDevice = open("/dev/null", O_RDWR);
    dup2(nullDevice, STDIN_FILENO);
    dup2(nullDevice, STDOUT_FILENO);
    dup2(nullDevice, STDERR_FILENO);
    if (nullDevice > STDERR_FILENO) close(nullDevice);
    ExecuteChild(launch, image);
  }
  if (pid < 0) return false;
  setpgid(pid, pid);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!ReapIfEnded(pid, run.exited, run.exitStatus)) {
    if (MillisecondsLeft(deadline) == 0) {
      KillGroup(pid, run.exited, run.exitStatus);
      return false;
    }
    poll(nullptr, 0, 20);
  }
  return true;
}

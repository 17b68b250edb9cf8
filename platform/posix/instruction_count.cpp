/*
 * Counts user-mode instructions of the calling thread through one Linux perf event. The counter is
 * opened stopped, each start zeroes it before enabling it, and each stop disables it before
 * reading, so one descriptor serves repeated measurements until closed. Without the Linux calls,
 * opening fails with ENOSYS and a stop gives -1.
 */
#include "platform/instruction_count.h"
#include "platform/posix/linux_calls.h"

#if TREVOK_LINUX_CALLS

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

bool OpenInstructionCounter(int& counter) {
  perf_event_attr attributes;
  std::memset(&attributes, 0, sizeof attributes);
  attributes.type = PERF_TYPE_HARDWARE;
  attributes.size = sizeof attributes;
  attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
  attributes.disabled = 1;
  attributes.exclude_kernel = 1;
  attributes.exclude_hv = 1;
  // Pid 0 with CPU -1 follows the calling thread across CPUs; threads it starts are left out,
  // since inherit stays 0.
  counter = static_cast<int>(syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0));
  return counter >= 0;
}

void StartCountingInstructions(int counter) {
  ioctl(counter, PERF_EVENT_IOC_RESET, 0);
  ioctl(counter, PERF_EVENT_IOC_ENABLE, 0);
}

long long StopCountingInstructions(int counter) {
  ioctl(counter, PERF_EVENT_IOC_DISABLE, 0);
  long long counted = 0;
  return read(counter, &counted, sizeof counted) == sizeof counted ? counted : -1;
}

void CloseInstructionCounter(int counter) {
  close(counter);
}

#else

#include <cerrno>

// Only Linux's perf events count them here.
bool OpenInstructionCounter(int& counter) {
  counter = -1;
  errno = ENOSYS;
  return false;
}

void StartCountingInstructions(int) {}

long long StopCountingInstructions(int) {
  return -1;
}

void CloseInstructionCounter(int) {}

#endif

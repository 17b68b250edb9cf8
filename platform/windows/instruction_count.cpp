#include "platform/instruction_count.h"

#include <cerrno>

// Windows gives a process no counter of its own instructions.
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

#include "console/console_flow.h"

// The command line is not read: the program always prompts for its path.
int main() {
  return RunProgram();
}

#include "console/console_flow.h"

// The words after the program's own name, as they came: a name is bytes.
int main(int argc, char** argv) {
  return RunProgram(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
}

#include "console/console_flow.h"
#include "platform/posix/started_name.h"

// The words after the program's own name, as they came: a name is bytes.
int main(int argc, char** argv) {
  NoteStartedName(argc > 0 ? argv[0] : nullptr);
  return RunProgram(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
}

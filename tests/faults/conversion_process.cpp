// One conversion in a process of its own, for suites that run several at once:
// conversion_process PROGRAM_DIRECTORY SOURCE_PATH. Exit status 0 when it
// converted; otherwise 1, with the failure text on standard error.
#include <cstdio>

#include "conversion/conversion_driver.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROGRAM_DIRECTORY SOURCE_PATH\n", argv[0]);
    return 2;
  }
  ProgramDirectory = argv[1];
  RunRecord run;
  StartRun(run, ProgramDirectory, true);
  if (ConvertFile(argv[2], run).converted) return 0;
  std::fprintf(stderr, "%s: %s\n", argv[2], ConversionError);
  return 1;
}

// Writes the sample map that examples/stage1.dat holds:
// write_sample_map PATH
#include <cstdio>

#include "tests/support/files.h"
#include "tests/support/sample_map.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 2;
  }
  return WriteFileBytes(argv[1], SampleMapSource()) ? 0 : 1;
}

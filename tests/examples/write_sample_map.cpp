// Writes the sample maps of examples/ into the folder given:
// write_sample_map EXAMPLES
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/sample_map.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s EXAMPLES\n", argv[0]);
    return 2;
  }
  const std::string examples = argv[1];
  std::filesystem::create_directories(examples + "/My Maps");
  const bool written = WriteFileBytes(examples + "/stage1.dat", SampleMapSource()) &&
                       WriteFileBytes(examples + "/My Maps/stage 2.dat", SecondSampleMapSource());
  return written ? 0 : 1;
}

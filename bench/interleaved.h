// Both benchmarks start Google Benchmark so that repetitions alternate: a
// slower spell of the machine weighs on every case alike. The command line
// may still override it.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// False when the command line holds words the library does not take.
inline bool InitializeInterleaved(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleaving);
  int argumentCount = static_cast<int>(arguments.size());
  benchmark::Initialize(&argumentCount, arguments.data());
  return !benchmark::ReportUnrecognizedArguments(argumentCount, arguments.data());
}

// ConvertFile at full capacity against the I/O floor: the same bytes copied,
// read once, both outputs written with one write each and the copy removed.
// Prints the ratio of the two times and fails when it is above 2.0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "tests/source_bytes/sectioned_source.h"

namespace {

constexpr double AllowedRatio = 2.0;
const char ConvertName[] = "ConvertFile";
const char FloorName[] = "IoFloor";

std::string ProgramDirectoryText;
std::string SourcePath;
std::vector<char> TgrBytes;
std::vector<char> EnlBytes;
std::size_t SourceSize = 0;

bool WriteWhole(const std::string& path, const char* bytes, std::size_t size) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return false;
  const bool written = write(file, bytes, size) == static_cast<ssize_t>(size);
  return close(file) == 0 && written;
}

bool ReadWhole(const std::string& path, std::vector<char>& bytes) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  bytes.resize(1 << 20);
  const ssize_t got = read(file, bytes.data(), bytes.size());
  close(file);
  if (got < 0) return false;
  bytes.resize(static_cast<std::size_t>(got));
  return true;
}

// The source, and the outputs of one conversion as the floor's bytes to write.
bool Prepare() {
  char directory[] = "/tmp/trevok-bench-XXXXXX";
  if (mkdtemp(directory) == nullptr) return false;
  ProgramDirectoryText = directory;
  ProgramDirectory = ProgramDirectoryText.c_str();
  SourcePath = ProgramDirectoryText + "/stage1.dat";
  const SectionedSource source = FullCapacitySource();
  SourceSize = source.bytes.size();
  if (!WriteWhole(SourcePath, reinterpret_cast<const char*>(source.bytes.data()), SourceSize)) {
    return false;
  }
  return ConvertFile(SourcePath.c_str()) &&
         ReadWhole(ProgramDirectoryText + "/stage1.tgr", TgrBytes) &&
         ReadWhole(ProgramDirectoryText + "/stage1.enl", EnlBytes);
}

void RemovePrepared() {
  for (const char* name : {"/stage1.dat", "/stage1.tgr", "/stage1.enl", "/floor.tgr", "/floor.enl"}) {
    unlink((ProgramDirectoryText + name).c_str());
  }
  rmdir(ProgramDirectoryText.c_str());
}

void BenchmarkConvertFile(benchmark::State& state) {
  for (auto _ : state) {
    if (!ConvertFile(SourcePath.c_str())) state.SkipWithError(ConversionError);
  }
}

void BenchmarkIoFloor(benchmark::State& state) {
  const std::string copyPath = ProgramDirectoryText + "/temp.bin";
  const std::string tgrPath = ProgramDirectoryText + "/floor.tgr";
  const std::string enlPath = ProgramDirectoryText + "/floor.enl";
  std::vector<char> buffer(SourceSize + 1);
  for (auto _ : state) {
    const int source = open(SourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool copied = read(source, buffer.data(), buffer.size()) ==
                            static_cast<ssize_t>(SourceSize) &&
                        WriteWhole(copyPath, buffer.data(), SourceSize);
    close(source);
    const int copy = open(copyPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool readBack = read(copy, buffer.data(), buffer.size()) ==
                          static_cast<ssize_t>(SourceSize);
    close(copy);
    const bool saved = WriteWhole(tgrPath, TgrBytes.data(), TgrBytes.size()) &&
                       WriteWhole(enlPath, EnlBytes.data(), EnlBytes.size());
    unlink(copyPath.c_str());
    if (!copied || !readBack || !saved) state.SkipWithError("floor I/O failed");
  }
}

// Keeps the fastest repetition of each benchmark, so one disturbed
// repetition does not decide the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const double seconds = run.GetAdjustedRealTime();
      auto found = fastest_.find(name);
      if (found == fastest_.end()) {
        fastest_[name] = seconds;
      } else {
        found->second = std::min(found->second, seconds);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool HasBoth() const { return fastest_.count(ConvertName) && fastest_.count(FloorName); }
  double Ratio() const { return fastest_.at(ConvertName) / fastest_.at(FloorName); }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace

BENCHMARK(BenchmarkConvertFile)->Name(ConvertName)->Unit(benchmark::kMicrosecond)->Repetitions(10);
BENCHMARK(BenchmarkIoFloor)->Name(FloorName)->Unit(benchmark::kMicrosecond)->Repetitions(10);

int main(int argc, char** argv) {
  // Repetitions of the two alternate, so a slower spell of the machine
  // weighs on both; the command line may still override it.
  std::vector<char*> arguments(argv, argv + argc);
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleaving);
  int argumentCount = static_cast<int>(arguments.size());
  benchmark::Initialize(&argumentCount, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments.data())) return 1;
  if (!Prepare()) {
    std::fprintf(stderr, "cannot prepare the full-capacity source: %s\n", ConversionError);
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  RemovePrepared();
  if (!reporter.HasBoth()) {
    std::fprintf(stderr, "a benchmark did not run\n");
    return 1;
  }
  const double ratio = reporter.Ratio();
  std::printf("Ratio ConvertFile / I/O floor: %.2f (allowed at most %.1f)\n", ratio, AllowedRatio);
  return ratio <= AllowedRatio ? 0 : 1;
}

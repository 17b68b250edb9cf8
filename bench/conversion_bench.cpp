// ConvertFile at full capacity against the I/O floor: the same bytes copied,
// read once, both outputs written with one write each to a new file, flushed
// to the disk and renamed over the output's name, the folder flushed, and
// the copy removed.
// Two cases, each against its own floor in the same run: outputs new (removed
// before each iteration, outside the timing) and outputs replaced. Prints the
// wall and CPU ratio of each case and, apart, what the flushes cost the floor
// (the floor without them timed beside it), and fails when either case's CPU
// ratio is above 1.3: the flushes' wall time is the disk's, not the program's.
// The folder is made under TMPDIR (/tmp unless set), so that the flushes can
// be timed on each disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "conversion/conversion_driver.h"
#include "conversion/conversion_records.h"
#include "conversion/entity_translation.h"
#include "conversion/output_files.h"
#include "conversion/records.h"
#include "conversion/source_reader.h"
#include "platform/instruction_count.h"
#include "source_maker/sectioned_source.h"

namespace {

constexpr double AllowedRatio = 1.3;
const char NewOutputs[] = "new-outputs";
const char ReplacedOutputs[] = "replaced-outputs";

std::string ProgramDirectoryText;
// Each conversion a run's first: nothing is noted in it.
RunRecord BenchRun;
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
  const char* temporary = getenv("TMPDIR");
  std::string pattern =
      std::string(temporary != nullptr ? temporary : "/tmp") + "/trevok-bench-XXXXXX";
  char* directory = &pattern[0];
  if (mkdtemp(directory) == nullptr) return false;
  ProgramDirectoryText = directory;
  ProgramDirectory = ProgramDirectoryText.c_str();
  StartRun(BenchRun, ProgramDirectory, true);
  SourcePath = ProgramDirectoryText + "/stage1.dat";
  const SectionedSource source = FullCapacitySource();
  SourceSize = source.bytes.size();
  if (SourceSize > static_cast<std::size_t>(LongestSourceSize)) return false;
  if (!WriteWhole(SourcePath, reinterpret_cast<const char*>(source.bytes.data()), SourceSize)) {
    return false;
  }
  return ConvertFile(SourcePath.c_str(), BenchRun).converted &&
         ReadWhole(ProgramDirectoryText + "/stage1.tgr", TgrBytes) &&
         ReadWhole(ProgramDirectoryText + "/stage1.enl", EnlBytes);
}

// As an output is saved: a new file, made exclusively, written whole,
// flushed (unless not flushed), closed and renamed over the output's name.
bool SaveWhole(const std::string& newPath, const std::string& path, const char* bytes,
               std::size_t size, bool flushed) {
  const int file = open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file < 0) return false;
  const bool written = write(file, bytes, size) == static_cast<ssize_t>(size) &&
                       (!flushed || fsync(file) == 0);
  const bool closed = close(file) == 0;
  return written && closed && rename(newPath.c_str(), path.c_str()) == 0;
}

void RemoveOutputs() {
  for (const char* name : {"/stage1.tgr", "/stage1.enl", "/floor.tgr", "/floor.enl"}) {
    unlink((ProgramDirectoryText + name).c_str());
  }
}

void RemovePrepared() {
  RemoveOutputs();
  unlink(SourcePath.c_str());
  rmdir(ProgramDirectoryText.c_str());
}

// Outputs new: the ones of the iteration before go, untimed.
void RemoveOutputsUntimed(benchmark::State& state, bool newOutputs) {
  if (!newOutputs) return;
  state.PauseTiming();
  RemoveOutputs();
  state.ResumeTiming();
}

// The floor's reads land on a page boundary: some processors copy into a
// buffer that starts elsewhere several times more slowly, and the floor is
// the best the job can do.
alignas(4096) char FloorBuffer[LongestSourceSize + 1];

// The folder's names to the disk, as after a conversion's last rename.
bool FlushFolder() {
  const int folder = open(ProgramDirectoryText.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool flushed = folder >= 0 && fsync(folder) == 0;
  if (folder >= 0) close(folder);
  return flushed;
}

bool FloorIteration(const std::string& copyPath, const std::string& newPath,
                    const std::string& tgrPath, const std::string& enlPath, bool flushed) {
  const int source = open(SourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  const bool copied = read(source, FloorBuffer, sizeof FloorBuffer) ==
                          static_cast<ssize_t>(SourceSize) &&
                      WriteWhole(copyPath, FloorBuffer, SourceSize);
  close(source);
  const int copy = open(copyPath.c_str(), O_RDONLY | O_CLOEXEC);
  const bool readBack = read(copy, FloorBuffer, sizeof FloorBuffer) ==
                        static_cast<ssize_t>(SourceSize);
  close(copy);
  const bool saved = SaveWhole(newPath, tgrPath, TgrBytes.data(), TgrBytes.size(), flushed) &&
                     SaveWhole(newPath, enlPath, EnlBytes.data(), EnlBytes.size(), flushed) &&
                     (!flushed || FlushFolder());
  unlink(copyPath.c_str());
  return copied && readBack && saved;
}

void BenchmarkConvertFile(benchmark::State& state, bool newOutputs) {
  for (auto _ : state) {
    RemoveOutputsUntimed(state, newOutputs);
    if (!ConvertFile(SourcePath.c_str(), BenchRun).converted) {
      state.SkipWithError(ConversionError);
    }
  }
}

void BenchmarkIoFloor(benchmark::State& state, bool newOutputs, bool flushed) {
  const std::string copyPath = ProgramDirectoryText + "/temp.bin";
  const std::string newPath = ProgramDirectoryText + "/floor.new";
  const std::string tgrPath = ProgramDirectoryText + "/floor.tgr";
  const std::string enlPath = ProgramDirectoryText + "/floor.enl";
  for (auto _ : state) {
    RemoveOutputsUntimed(state, newOutputs);
    if (!FloorIteration(copyPath, newPath, tgrPath, enlPath, flushed)) {
      state.SkipWithError("floor I/O failed");
    }
  }
}

struct Times {
  double wall;
  double cpu;
};

// Keeps the fastest repetition of each benchmark, wall and CPU apart, so one
// disturbed repetition does not decide a ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      auto found = fastest_.find(name);
      if (found == fastest_.end()) {
        fastest_[name] = times;
      } else {
        found->second.wall = std::min(found->second.wall, times.wall);
        found->second.cpu = std::min(found->second.cpu, times.cpu);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool HasCase(const std::string& outputs) const {
    return fastest_.count(ConvertName(outputs)) && fastest_.count(FloorName(outputs)) &&
           fastest_.count(UnflushedName(outputs));
  }
  // ConvertFile's time over the floor's.
  Times Ratio(const std::string& outputs) const {
    const Times convert = fastest_.at(ConvertName(outputs));
    const Times floor = fastest_.at(FloorName(outputs));
    return {convert.wall / floor.wall, convert.cpu / floor.cpu};
  }

  // What the flushes cost the floor, in elapsed time.
  double FlushCost(const std::string& outputs) const {
    return fastest_.at(FloorName(outputs)).wall - fastest_.at(UnflushedName(outputs)).wall;
  }

  static std::string ConvertName(const std::string& outputs) { return "ConvertFile/" + outputs; }
  static std::string FloorName(const std::string& outputs) { return "IoFloor/" + outputs; }
  static std::string UnflushedName(const std::string& outputs) {
    return "IoFloorUnflushed/" + outputs;
  }

 private:
  std::map<std::string, Times> fastest_;
};

void Register(const char* outputs, bool newOutputs) {
  benchmark::RegisterBenchmark(RatioReporter::ConvertName(outputs).c_str(), BenchmarkConvertFile,
                               newOutputs)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(10);
  benchmark::RegisterBenchmark(RatioReporter::FloorName(outputs).c_str(), BenchmarkIoFloor,
                               newOutputs, true)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(10);
  benchmark::RegisterBenchmark(RatioReporter::UnflushedName(outputs).c_str(), BenchmarkIoFloor,
                               newOutputs, false)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(10);
}


// The engine's own work apart from the I/O: the stages a conversion runs
// once its copy is read, over the full-capacity source in memory and
// records laid out as the driver's are. Timed apart from Google Benchmark,
// so that it is the first figure and adds no case to the ratios.
ConversionRecords Own;

bool RunOwnWork() {
  SourceReader reader{Own.sourceBytes, SourceSize, 0};
  EntityBuildFault fault;
  return ReadSourceHeader(reader) && ReadSourceMap(reader, Own.map) &&
         ReadUnitList(reader, Own.units) && LayOutTgr(Own.map, Own.tgrImage) > 0 &&
         BuildEntityTable(Own.units, Own.table, fault) && LayOutEnl(Own.table, Own.enlImage) > 0;
}

// The best of many runs in µs, and the instructions of one run per unit.
void ReportOwnWork() {
  constexpr int Repetitions = 50;
  constexpr int RunsEach = 100;
  const SectionedSource source = FullCapacitySource();
  std::memcpy(Own.sourceBytes, source.bytes.data(), SourceSize);
  int counter = -1;
  const bool counting = OpenInstructionCounter(counter);
  const int counterError = errno;
  double best = 1e30;
  long long instructions = -1;
  for (int repetition = 0; repetition < Repetitions; ++repetition) {
    if (counting) StartCountingInstructions(counter);
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < RunsEach; ++run) {
      if (!RunOwnWork()) {
        std::printf("own work: the full-capacity source does not convert\n");
        return;
      }
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    const long long counted = counting ? StopCountingInstructions(counter) : -1;
    best = std::min(best, spent.count() / RunsEach);
    if (counted >= 0) instructions = counted / RunsEach;
  }
  if (counting) CloseInstructionCounter(counter);
  if (instructions >= 0) {
    std::printf("own work %.1f us at %d units, %.0f instructions per unit\n", best, UnitCapacity,
                static_cast<double>(instructions) / UnitCapacity);
  } else {
    std::printf("own work %.1f us at %d units; instructions per unit not counted, "
                "the machine does not count them (%s)\n", best,
                UnitCapacity, std::strerror(counterError));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!InitializeInterleaved(argc, argv)) return 1;
  if (!Prepare()) {
    std::fprintf(stderr, "cannot prepare the full-capacity source: %s\n", ConversionError);
    return 1;
  }
  Register(NewOutputs, true);
  Register(ReplacedOutputs, false);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  RemovePrepared();
  ReportOwnWork();
  if (!reporter.HasCase(NewOutputs) || !reporter.HasCase(ReplacedOutputs)) {
    std::fprintf(stderr, "a benchmark did not run\n");
    return 1;
  }
  const Times fresh = reporter.Ratio(NewOutputs);
  const Times replaced = reporter.Ratio(ReplacedOutputs);
  std::printf("flushes %s wall %.0f us\n", NewOutputs, reporter.FlushCost(NewOutputs));
  std::printf("flushes %s wall %.0f us\n", ReplacedOutputs, reporter.FlushCost(ReplacedOutputs));
  std::printf("allowed at most %.1f: cpu\n", AllowedRatio);
  std::printf("ratio %s wall %.2f cpu %.2f\n", NewOutputs, fresh.wall, fresh.cpu);
  std::printf("ratio %s wall %.2f cpu %.2f\n", ReplacedOutputs, replaced.wall, replaced.cpu);
  return fresh.cpu <= AllowedRatio && replaced.cpu <= AllowedRatio ? 0 : 1;
}

// A run of many files against a run of fewer: each timed run converts every
// file of its batch (small maps of distinct names) in one RunRecord, as the
// program converts the files it is given, noting each in the run. A batch of
// 20,000 must take at most 11 times a batch of 2,000: each file's look-up
// among the names saved so far costs the same however many there are.
// Prints each batch's fastest run and the ratio, and fails above 11. The
// folder is made under TMPDIR, /dev/shm unless set: the disk's flushes
// would otherwise outweigh the run's own work.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "conversion/conversion_driver.h"
#include "source_maker/sectioned_source.h"

namespace {

constexpr int SmallBatch = 2000;
constexpr int LargeBatch = 20000;
constexpr double AllowedRatio = 11.0;

std::string Folder;
std::vector<std::string> Sources;

bool WriteSource(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

bool Prepare() {
  const char* temporary = getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr ? temporary : "/dev/shm") +
                        "/trevok-batch-bench-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) return false;
  Folder = pattern;
  const Bytes source =
      Sectioned(EmptyHeader(), MapSection(4, 4), UnitSection(TranslatableUnits(4, 3))).bytes;
  for (int i = 0; i < LargeBatch; ++i) {
    Sources.push_back(Folder + "/sources/map" + std::to_string(i) + ".dat");
  }
  std::filesystem::create_directories(Folder + "/sources");
  std::filesystem::create_directories(Folder + "/out");
  for (const std::string& path : Sources) {
    if (!WriteSource(path, source)) return false;
  }
  return true;
}

// The first files of the batch, into one run; the outputs of the run before
// are replaced, as a batch run again replaces them.
void BenchmarkBatch(benchmark::State& state, std::size_t files) {
  const std::string out = Folder + "/out";
  for (auto _ : state) {
    RunRecord run;
    StartRun(run, out.c_str(), false);
    for (std::size_t i = 0; i < files; ++i) {
      const ConversionOutcome outcome = ConvertFile(Sources[i].c_str(), run);
      if (!outcome.converted) {
        state.SkipWithError(ConversionError);
        return;
      }
      NoteConversion(run, Sources[i].c_str(), outcome);
    }
  }
}

// Each batch's fastest repetition, so that one disturbed repetition does not
// decide the ratio.
class FastestReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      const double wall = run.GetAdjustedRealTime();
      const auto found = fastest_.find(name);
      fastest_[name] = found == fastest_.end() ? wall : std::min(found->second, wall);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  bool Has(const std::string& name) const { return fastest_.count(name) > 0; }
  double Fastest(const std::string& name) const { return fastest_.at(name); }

 private:
  std::map<std::string, double> fastest_;
};

std::string BatchName(int files) {
  return "Batch/" + std::to_string(files);
}

}  // namespace

int main(int argc, char** argv) {
  if (!InitializeInterleaved(argc, argv)) return 1;
  if (!Prepare()) {
    std::fprintf(stderr, "cannot write the batch's sources under %s\n", Folder.c_str());
    return 1;
  }
  for (const int files : {SmallBatch, LargeBatch}) {
    benchmark::RegisterBenchmark(BatchName(files).c_str(), BenchmarkBatch,
                                 static_cast<std::size_t>(files))
        ->Iterations(1)
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
  }
  FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder);
  const std::string small = BatchName(SmallBatch);
  const std::string large = BatchName(LargeBatch);
  if (!reporter.Has(small) || !reporter.Has(large)) {
    std::fprintf(stderr, "a batch did not run\n");
    return 1;
  }
  const double ratio = reporter.Fastest(large) / reporter.Fastest(small);
  std::printf("batch of %d %.0f ms, of %d %.0f ms\n", SmallBatch, reporter.Fastest(small),
              LargeBatch, reporter.Fastest(large));
  std::printf("allowed at most %.0f: ratio %d to %d files %.2f\n", AllowedRatio, LargeBatch,
              SmallBatch, ratio);
  return ratio <= AllowedRatio ? 0 : 1;
}

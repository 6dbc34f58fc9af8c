// The statistics store: one record into a full history of 1000 records (read the file
// again under the lock, append, rebuild the summary, replace the file), and one size
// estimate.
//   stats_bench FIXTURE_DIR [benchmark options]
// FIXTURE_DIR holds conversion_stats.json, input.mkv and output.mp4, as written by
// `stats_bench.py fixture`; each benchmark works on its own copy of the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/atomic_file.hpp"

#include "stats/conversion_stats.hpp"

namespace fs = std::filesystem;

namespace {

fs::path fixture_dir;

// A private copy of the fixture's history, removed afterwards.
class HistoryCopy {
 public:
  explicit HistoryCopy(const std::string& name)
      : dir_(fixture_dir / ("cpp-" + name + "-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    fs::copy_file(fixture_dir / "conversion_stats.json", path(), fs::copy_options::overwrite_existing);
  }
  ~HistoryCopy() { fs::remove_all(dir_); }
  std::string path() const { return (dir_ / "conversion_stats.json").string(); }

 private:
  fs::path dir_;
};

std::string input() { return (fixture_dir / "input.mkv").string(); }
std::string output() { return (fixture_dir / "output.mp4").string(); }

// One process recording: the file it reads again is the one it wrote last.
void BM_RecordConversion(benchmark::State& state) {
  HistoryCopy history("record");
  ostrimo::ConversionStats stats(history.path());
  for (auto _ : state) stats.record_conversion(input(), output(), "MP4", "Balanced H.264", 12.5);
  state.counters["records"] = static_cast<double>(stats.total_conversions());
}

// Two stores taking turns on one file, so every record parses what the other wrote.
void BM_RecordConversionSharedFile(benchmark::State& state) {
  HistoryCopy history("shared");
  ostrimo::ConversionStats first(history.path());
  ostrimo::ConversionStats second(history.path());
  bool turn = false;
  for (auto _ : state) {
    (turn ? first : second).record_conversion(input(), output(), "MP4", "Balanced H.264", 12.5);
    turn = !turn;
  }
}

void BM_EstimateOutputSize(benchmark::State& state) {
  HistoryCopy history("estimate");
  const ostrimo::ConversionStats stats(history.path());
  const std::string file = input();
  for (auto _ : state) benchmark::DoNotOptimize(stats.estimate_output_size(file, "MP4", "Balanced H.264"));
}

// The floors set by the system: replacing a file of the history's size (with its
// fsync), and reading an input's size.
void BM_AtomicWriteOnly(benchmark::State& state) {
  HistoryCopy history("write");
  std::ifstream in(history.path(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) benchmark::DoNotOptimize(ostrimo::platform::write_file_atomically(history.path(), bytes));
}

void BM_InputSizeOnly(benchmark::State& state) {
  const std::string file = input();
  std::error_code error;
  for (auto _ : state) benchmark::DoNotOptimize(fs::file_size(file, error));
}

BENCHMARK(BM_RecordConversion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordConversionSharedFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EstimateOutputSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtomicWriteOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InputSizeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: stats_bench FIXTURE_DIR [benchmark options]\n");
    return 2;
  }
  fixture_dir = argv[1];
  argv[1] = argv[0];
  --argc;
  ++argv;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Rendering 10,000 frames (about 43 show cycles) as newyear-render --raw does
// it: the show on the deterministic machine, each frame's 64,000 bytes
// written to a file. A second case runs the same frames into a writer that
// keeps nothing, to tell the show's cost from the file's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/Platform.h"
#include "export/RawWriter.h"
#include "backends/headless/Render.h"

namespace newyear {
namespace {

constexpr std::int64_t kFrames = 10000;

class NoOutput final : public FrameWriter {
 public:
  void WriteFrame(const std::uint8_t* frame, std::int64_t) override { benchmark::DoNotOptimize(frame[0]); }
  void Finish() override {}
};

void BM_Render10000FramesRaw(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("newyear-bench-" + std::to_string(getpid()) + "-frames.raw")).string();
  for (auto _ : state) {
    RawWriter raw(path);
    RenderFrames({1, kFrames}, {&raw});
  }
  const auto bytes = std::filesystem::file_size(path);
  std::filesystem::remove(path);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Render10000FramesNoOutput(benchmark::State& state) {
  for (auto _ : state) {
    NoOutput none;
    RenderFrames({1, kFrames}, {&none});
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Both renders: one whole run per repetition, five repetitions, summarised.
void FiveWholeRuns(benchmark::internal::Benchmark* b) {
  b->Iterations(1)
      ->Repetitions(5)
      ->ComputeStatistics("min", Minimum)
      ->ComputeStatistics("max", Maximum)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Render10000FramesRaw)->Apply(FiveWholeRuns);
BENCHMARK(BM_Render10000FramesNoOutput)->Apply(FiveWholeRuns);

}  // namespace
}  // namespace newyear

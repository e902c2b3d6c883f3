// The cost of one RunFrame on the deterministic machine, over whole show
// cycles. Each repetition starts a fresh show and runs the same frames, so the
// spread between repetitions is the machine's noise, not the show's.
//
// Reported per repetition: the mean time of one frame (the benchmark's own
// time), and the median, 90th percentile and slowest single frame as
// counters (frame_p50_us, frame_p90_us, frame_max_us). Across repetitions the
// library adds mean, median, standard deviation, coefficient of variation,
// and the minimum and maximum below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "backends/headless/VirtualPlatform.h"
#include "core/show/FrameSequencer.h"
#include "core/show/Program.h"

namespace newyear {
namespace {

constexpr std::int64_t kCycleFrames = 234;

double Percentile(std::vector<double> values, double fraction) {
  const auto k = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

void BM_RunFrame(benchmark::State& state) {
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  if (!StartProgram(*scene, platform)) throw std::runtime_error("the frame block could not be had");
  std::vector<double> frameSeconds;
  frameSeconds.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    RunFrame(*scene);
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    frameSeconds.push_back(seconds);
  }
  benchmark::DoNotOptimize(scene->backBuffer);
  state.counters["frame_p50_us"] = Percentile(frameSeconds, 0.5) * 1e6;
  state.counters["frame_p90_us"] = Percentile(frameSeconds, 0.9) * 1e6;
  state.counters["frame_max_us"] = *std::max_element(frameSeconds.begin(), frameSeconds.end()) * 1e6;
}

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Ten whole show cycles per repetition, from start-up.
BENCHMARK(BM_RunFrame)
    ->Iterations(10 * kCycleFrames)
    ->Repetitions(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Minimum)
    ->ComputeStatistics("max", Maximum)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace newyear

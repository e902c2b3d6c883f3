// The cost of the extended type this build uses (native x87 long double or
// the software type), alone and inside the show: RunFrame over whole show
// cycles, and the single operations the show's frames are made of. Run it in
// a native and in a software build and compare the two reports; the label
// says which type was measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "display/headless/VirtualPlatform.h"
#include "number/Extended.h"
#include "number/Real6.h"
#include "show/FrameSequencer.h"
#include "show/Program.h"

namespace newyear {
namespace {

#if defined(NEWYEAR_SOFTWARE_EXTENDED) && NEWYEAR_SOFTWARE_EXTENDED
constexpr const char* kBackend = "software extended";
#else
constexpr const char* kBackend = "native extended";
#endif

constexpr std::int64_t kCycleFrames = 234;

// One iteration is one whole show cycle of 234 frames, the show running on
// from cycle to cycle as it does on screen. Reported: the time of a cycle,
// and as counters the mean and the slowest frame in microseconds.
void BM_RunFrameShowCycle(benchmark::State& state) {
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  if (!StartProgram(*scene, platform)) throw std::runtime_error("the frame block could not be had");
  double slowest = 0;
  double total = 0;
  for (auto _ : state) {
    const auto cycleStart = std::chrono::steady_clock::now();
    for (std::int64_t f = 0; f < kCycleFrames; ++f) {
      const auto start = std::chrono::steady_clock::now();
      RunFrame(*scene);
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - cycleStart).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  benchmark::DoNotOptimize(platform.LastFrame().data());
  state.SetLabel(kBackend);
  state.counters["frame_mean_us"] = total / static_cast<double>(state.iterations() * kCycleFrames) * 1e6;
  state.counters["frame_max_us"] = slowest * 1e6;
}
BENCHMARK(BM_RunFrameShowCycle)->Iterations(20)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Operands that change with every step, as the show's do, so nothing folds.
struct Operands {
  std::vector<Extended> values;
  Operands() {
    Real6 t = 0;
    for (int k = 0; k < 256; ++k) {
      values.push_back(Extended(t) + Extended(k % 7 - 3));
      t = t + constants::kTenth;
    }
  }
};

template <class Operation>
void RunOperation(benchmark::State& state, Operation operation) {
  const Operands operands;
  std::size_t k = 0;
  for (auto _ : state) {
    const Extended& a = operands.values[k % 256];
    const Extended& b = operands.values[(k + 97) % 256];
    benchmark::DoNotOptimize(operation(a, b));
    ++k;
  }
  state.SetLabel(kBackend);
}

void BM_Add(benchmark::State& state) {
  RunOperation(state, [](Extended a, Extended b) { return a + b; });
}
void BM_Multiply(benchmark::State& state) {
  RunOperation(state, [](Extended a, Extended b) { return a * b; });
}
void BM_Compare(benchmark::State& state) {
  RunOperation(state, [](Extended a, Extended b) { return a < b; });
}
void BM_Trunc(benchmark::State& state) {
  RunOperation(state, [](Extended a, Extended) { return Trunc(a); });
}
void BM_StoreReal6(benchmark::State& state) {
  RunOperation(state, [](Extended a, Extended) { return Real6(a); });
}
void BM_Cos(benchmark::State& state) {
  RunOperation(state, [](Extended a, Extended) { return Cos(a); });
}
void BM_Sin(benchmark::State& state) {
  RunOperation(state, [](Extended a, Extended) { return Sin(a); });
}
// A tail mark's coordinate, x - vx * t, stored into a Real6 for PlotClipped.
void BM_TailMark(benchmark::State& state) {
  RunOperation(state, [](Extended a, Extended b) { return Real6(a - b * constants::kTenth + Extended(1)); });
}
BENCHMARK(BM_Add);
BENCHMARK(BM_Multiply);
BENCHMARK(BM_Compare);
BENCHMARK(BM_Trunc);
BENCHMARK(BM_StoreReal6);
BENCHMARK(BM_TailMark);
BENCHMARK(BM_Cos);
BENCHMARK(BM_Sin);

}  // namespace
}  // namespace newyear

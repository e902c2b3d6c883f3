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
#include <thread>
#include <vector>

#include "machine/VirtualPlatform.h"
#include "number/Extended.h"
#include "number/Real6.h"
#include "core/show/FrameSequencer.h"
#include "core/show/Program.h"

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
  benchmark::DoNotOptimize(scene->backBuffer);
  state.SetLabel(kBackend);
  state.counters["frame_mean_us"] = total / static_cast<double>(state.iterations() * kCycleFrames) * 1e6;
  state.counters["frame_max_us"] = slowest * 1e6;
}
BENCHMARK(BM_RunFrameShowCycle)->Iterations(20)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first show cycle after start-up, each in a new thread: the software
// type's table of remembered cosines and sines belongs to a thread, so this is
// the cost before any angle has been seen (start-up itself not timed).
void BM_RunFrameFirstCycle(benchmark::State& state) {
  double slowest = 0;
  double total = 0;
  for (auto _ : state) {
    double seconds = 0;
    std::thread run([&seconds, &slowest]() {
      auto scene = std::make_unique<Scene>();
      VirtualPlatform platform;
      if (!StartProgram(*scene, platform)) throw std::runtime_error("the frame block could not be had");
      const auto cycleStart = std::chrono::steady_clock::now();
      for (std::int64_t f = 0; f < kCycleFrames; ++f) {
        const auto start = std::chrono::steady_clock::now();
        RunFrame(*scene);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - cycleStart).count();
      benchmark::DoNotOptimize(scene->backBuffer);
    });
    run.join();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.SetLabel(kBackend);
  state.counters["frame_mean_us"] = total / static_cast<double>(state.iterations() * kCycleFrames) * 1e6;
  state.counters["frame_max_us"] = slowest * 1e6;
}
BENCHMARK(BM_RunFrameFirstCycle)->Iterations(20)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Operands that change with every step, so nothing folds: tail parameters
// plus whole numbers (exact sums and products, as most of the show's are), or
// full 64-bit significands (results that must be rounded).
struct Operands {
  std::vector<Extended> values;
  explicit Operands(bool full) {
    Real6 t = 0;
    std::uint64_t state = 1;
    for (int k = 0; k < 256; ++k) {
      if (full) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        values.push_back(Extended::FromParts((state & 1U) != 0, state | (std::uint64_t{1} << 63), k % 9 - 4));
      } else {
        values.push_back(Extended(t) + Extended(k % 7 - 3));
        t = t + constants::kTenth;
      }
    }
  }
};

template <class Operation>
void RunOperation(benchmark::State& state, bool full, Operation operation) {
  const Operands operands(full);
  std::size_t k = 0;
  for (auto _ : state) {
    const Extended& a = operands.values[k % 256];
    const Extended& b = operands.values[(k + 97) % 256];
    benchmark::DoNotOptimize(operation(a, b));
    ++k;
  }
  state.SetLabel(kBackend);
}

void BM_AddExact(benchmark::State& state) {
  RunOperation(state, false, [](Extended a, Extended b) { return a + b; });
}
void BM_AddRounded(benchmark::State& state) {
  RunOperation(state, true, [](Extended a, Extended b) { return a + b; });
}
void BM_MultiplyExact(benchmark::State& state) {
  RunOperation(state, false, [](Extended a, Extended) { return a * Extended(13); });
}
void BM_MultiplyRounded(benchmark::State& state) {
  RunOperation(state, true, [](Extended a, Extended b) { return a * b; });
}
void BM_Compare(benchmark::State& state) {
  RunOperation(state, false, [](Extended a, Extended b) { return a < b; });
}
void BM_Trunc(benchmark::State& state) {
  RunOperation(state, false, [](Extended a, Extended) { return Trunc(a); });
}
void BM_StoreReal6(benchmark::State& state) {
  RunOperation(state, false, [](Extended a, Extended) { return Real6(a); });
}
// A tail mark's coordinate, x - vx * t, stored into a Real6 for PlotClipped.
void BM_TailMark(benchmark::State& state) {
  RunOperation(state, false, [](Extended a, Extended b) { return Real6(a - b * constants::kTenth + Extended(1)); });
}
BENCHMARK(BM_AddExact);
BENCHMARK(BM_AddRounded);
BENCHMARK(BM_MultiplyExact);
BENCHMARK(BM_MultiplyRounded);
BENCHMARK(BM_Compare);
BENCHMARK(BM_Trunc);
BENCHMARK(BM_StoreReal6);
BENCHMARK(BM_TailMark);

// Cosine and sine of an angle never asked before (it grows by a little more
// than one unit of its last bit each time), and of 256 angles asked again and
// again, as the show's headings are from cycle to cycle.
template <bool kCosine>
void RunFunctionFresh(benchmark::State& state) {
  Extended a = constants::kThreeHalfPi;
  const Extended step = Extended::FromParts(false, 0xB504F333F9DE6485ULL, 2 - 60);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kCosine ? Cos(a) : Sin(a));
    a = a + step;
  }
  state.SetLabel(kBackend);
}
template <bool kCosine>
void RunFunctionRepeated(benchmark::State& state) {
  RunOperation(state, false, [](Extended a, Extended) { return kCosine ? Cos(a) : Sin(a); });
}
void BM_CosFresh(benchmark::State& state) { RunFunctionFresh<true>(state); }
void BM_SinFresh(benchmark::State& state) { RunFunctionFresh<false>(state); }
void BM_CosRepeated(benchmark::State& state) { RunFunctionRepeated<true>(state); }
void BM_SinRepeated(benchmark::State& state) { RunFunctionRepeated<false>(state); }
BENCHMARK(BM_CosFresh);
BENCHMARK(BM_SinFresh);
BENCHMARK(BM_CosRepeated);
BENCHMARK(BM_SinRepeated);

}  // namespace
}  // namespace newyear

// The cost of one RunFrame on the deterministic machine, over whole show
// cycles. Each repetition starts a fresh show and runs the same frames, so the
// spread between repetitions is the machine's noise, not the show's.
//
// Reported per repetition: the mean time of one frame (the benchmark's own
// time), and the median, 90th percentile and slowest single frame as
// counters (frame_p50_us, frame_p90_us, frame_max_us), the slowest after the
// first cycle and its ratio to the median (late_max_us, late_max_ratio).
// Across repetitions the library adds mean, median, standard deviation,
// coefficient of variation, and the minimum and maximum below.
//
// Beside it, the floor of a frame's defined work with no show logic: the
// random draws of an average frame of the show (counted here over the same
// ten cycles), as many pixel stores as an average frame makes, a clear of
// the frame and one copy of it, as a present makes. Each repetition times
// the floor the same number of times right after the frames, so the two
// share the machine's state; floor_p50_us and floor_ratio (frame median over
// floor median) are reported with the frames.
//
// That floor makes every draw one after another and stores every pixel the
// rules plot, work the frame's own shortcuts avoid. So beside it, the least
// work of what the frame really does: the random states the frame computes
// (2,198 a frame, in blocks of eight from one state, each scaled to a result
// as a draw's is), the stores it makes (2,510, at the places of the written
// greeting and the stars, from a table of byte offsets), and the clear.
// least_p50_us and least_ratio (frame median over its median) report it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "machine/VirtualPlatform.h"
#include "core/show/FrameSequencer.h"
#include "core/show/Program.h"

namespace newyear {
namespace {

constexpr std::int64_t kCycleFrames = 234;
constexpr std::int64_t kFrames = 10 * kCycleFrames;

// The pixel stores of an average frame over the first ten cycles, counted
// with a copy of the show whose PutPixel counted its calls (every plot the
// show's rules make that lands on the screen): 8,840,789 stores in 2,340 frames.
constexpr std::int64_t kStoresPerFrame = 3778;

// The draws of an average frame, counted on the show itself.
std::int64_t DrawsPerFrame() {
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  if (!StartProgram(*scene, platform)) throw std::runtime_error("the frame block could not be had");
  const std::uint64_t before = scene->random.Draws();
  for (std::int64_t f = 0; f < kFrames; ++f) RunFrame(*scene);
  return static_cast<std::int64_t>((scene->random.Draws() - before) / static_cast<std::uint64_t>(kFrames));
}

// The floor's work for one frame: draws as the show makes them (each waits
// on the one before), stores at places spread over the frame in the order of
// a random walk, a clear and a copy.
class Floor {
 public:
  Floor() : frame_(kFrameBytes), screen_(kFrameBytes), draws_(DrawsPerFrame()) {
    RandomSource places;
    for (std::int64_t k = 0; k < kStoresPerFrame; ++k) {
      places_.push_back(static_cast<std::uint16_t>(places.Random(320) + 320 * places.Random(200)));
    }
  }
  void Frame() {
    std::memset(frame_.data(), 0, kFrameBytes);
    const std::int64_t steps = std::max<std::int64_t>(draws_, kStoresPerFrame);
    std::uint8_t color = 0;
    for (std::int64_t k = 0; k < steps; ++k) {
      if (k < draws_) color = static_cast<std::uint8_t>(130 + random_.Random(2));
      if (k < kStoresPerFrame) frame_[places_[static_cast<std::size_t>(k)]] = color;
    }
    std::memcpy(screen_.data(), frame_.data(), kFrameBytes);
    benchmark::DoNotOptimize(screen_.data());
    benchmark::ClobberMemory();
  }
  std::int64_t Draws() const { return draws_; }

 private:
  std::vector<std::uint8_t> frame_;
  std::vector<std::uint8_t> screen_;
  std::vector<std::uint16_t> places_;
  RandomSource random_;
  std::int64_t draws_;
};

// What the frame computes and stores, counted with a copy of the show whose
// RandomSource counted its multiply-adds (a jump over many draws is one) and
// whose PutPixel counted its stores, over the first ten cycles: 2,198.5
// states and 2,510.0 stores a frame on average.
constexpr std::int64_t kLeastStates = 2198;
constexpr std::int64_t kLeastStores = 2510;
constexpr std::int64_t kLeastBlock = 8;

// The places a frame of the show stores to: the pixels of the whole written
// greeting (the show just before its reset) and then the stars.
std::vector<std::uint16_t> ShowPlaces() {
  auto scene = std::make_unique<Scene>();
  VirtualPlatform platform;
  if (!StartProgram(*scene, platform)) throw std::runtime_error("the frame block could not be had");
  std::int32_t most = 0;
  std::vector<std::uint16_t> places;
  for (std::int64_t f = 0; f < kCycleFrames + 1 && scene->textPixelCount >= most; ++f) {
    most = scene->textPixelCount;
    places.clear();
    for (std::int32_t k = 1; k <= scene->textPixelCount; ++k) {
      const TextPixel& p = scene->textPixels[k];
      places.push_back(static_cast<std::uint16_t>(p.x + kScreenWidth * p.y));
    }
    RunFrame(*scene);
  }
  for (std::int32_t k = 1; k <= scene->starCount; ++k) {
    places.push_back(static_cast<std::uint16_t>(scene->stars[k].x + kScreenWidth * scene->stars[k].y));
  }
  if (places.size() < static_cast<std::size_t>(kLeastStores)) throw std::runtime_error("too few places");
  places.resize(static_cast<std::size_t>(kLeastStores));
  return places;
}

class LeastWork {
 public:
  LeastWork() : frame_(kFrameBytes), places_(ShowPlaces()) {}
  void Frame() {
    std::uint8_t* __restrict frame = frame_.data();
    const std::uint16_t* __restrict place = places_.data();
    std::memset(frame, 0, kFrameBytes);
    std::int64_t k = 0;
    for (; k + kLeastBlock <= kLeastStates; k += kLeastBlock) {
      const std::array<std::uint32_t, kLeastBlock> states = random_.NextStates<kLeastBlock>();
      for (std::int64_t j = 0; j < kLeastBlock; ++j) {
        frame[place[k + j]] =
            static_cast<std::uint8_t>(163 - RandomSource::Scale(states[static_cast<std::size_t>(j)], 10));
      }
    }
    for (; k < kLeastStates; ++k) {
      frame[place[k]] = static_cast<std::uint8_t>(163 - RandomSource::Scale(random_.NextStates<1>()[0], 10));
    }
    for (; k < kLeastStores; ++k) frame[place[k]] = 120;
    benchmark::DoNotOptimize(frame_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<std::uint8_t> frame_;
  std::vector<std::uint16_t> places_;
  RandomSource random_;
};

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
  static Floor floor;
  std::vector<double> floorSeconds;
  floorSeconds.reserve(frameSeconds.size());
  for (std::size_t k = 0; k < frameSeconds.size(); ++k) {
    const auto start = std::chrono::steady_clock::now();
    floor.Frame();
    floorSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  static LeastWork least;
  std::vector<double> leastSeconds;
  leastSeconds.reserve(frameSeconds.size());
  for (std::size_t k = 0; k < frameSeconds.size(); ++k) {
    const auto start = std::chrono::steady_clock::now();
    least.Frame();
    leastSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double median = Percentile(frameSeconds, 0.5);
  const double floorMedian = Percentile(floorSeconds, 0.5);
  const double leastMedian = Percentile(leastSeconds, 0.5);
  state.counters["least_p50_us"] = leastMedian * 1e6;
  state.counters["least_ratio"] = median / leastMedian;
  const auto firstCycle = static_cast<std::ptrdiff_t>(std::min<std::size_t>(kCycleFrames, frameSeconds.size()));
  const double lateMax = frameSeconds.size() > kCycleFrames
                             ? *std::max_element(frameSeconds.begin() + firstCycle, frameSeconds.end())
                             : 0.0;
  state.counters["late_max_us"] = lateMax * 1e6;
  state.counters["late_max_ratio"] = lateMax / median;
  state.counters["floor_p50_us"] = floorMedian * 1e6;
  state.counters["floor_ratio"] = median / floorMedian;
  state.counters["floor_draws"] = static_cast<double>(floor.Draws());
  state.counters["frame_p50_us"] = median * 1e6;
  state.counters["frame_p90_us"] = Percentile(frameSeconds, 0.9) * 1e6;
  state.counters["frame_max_us"] = *std::max_element(frameSeconds.begin(), frameSeconds.end()) * 1e6;
}

// The slowest frame of a cycle, told apart from the machine's noise: fifteen
// fresh shows of ten cycles each, every frame's median over the fifteen, and
// the slowest of those medians after the first cycle against the median of
// all frames (slowest_frame_us, slowest_ratio, and the frame's number).
void BM_SlowestFrame(benchmark::State& state) {
  constexpr int kShows = 15;
  std::vector<std::vector<double>> perFrame(static_cast<std::size_t>(kFrames));
  for (auto _ : state) {
    for (int show = 0; show < kShows; ++show) {
      auto scene = std::make_unique<Scene>();
      VirtualPlatform platform;
      if (!StartProgram(*scene, platform)) throw std::runtime_error("the frame block could not be had");
      for (std::int64_t f = 0; f < kFrames; ++f) {
        const auto start = std::chrono::steady_clock::now();
        RunFrame(*scene);
        const auto end = std::chrono::steady_clock::now();
        perFrame[static_cast<std::size_t>(f)].push_back(std::chrono::duration<double>(end - start).count());
      }
      benchmark::DoNotOptimize(scene->backBuffer);
    }
  }
  std::vector<double> medians;
  medians.reserve(perFrame.size());
  for (const std::vector<double>& times : perFrame) medians.push_back(Percentile(times, 0.5));
  const auto slowest = std::max_element(medians.begin() + kCycleFrames, medians.end());
  const double median = Percentile(medians, 0.5);
  state.counters["median_frame_us"] = median * 1e6;
  state.counters["slowest_frame_us"] = *slowest * 1e6;
  state.counters["slowest_ratio"] = *slowest / median;
  state.counters["slowest_frame"] = static_cast<double>(slowest - medians.begin() + 1);
}
BENCHMARK(BM_SlowestFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Ten whole show cycles per repetition, from start-up.
BENCHMARK(BM_RunFrame)
    ->Iterations(kFrames)
    ->Repetitions(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Minimum)
    ->ComputeStatistics("max", Maximum)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace newyear

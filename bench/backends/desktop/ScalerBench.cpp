// The window surface path's own work per frame: painting the 320x200 frame
// into a 32-bit window surface with the 4:3 letterbox and nearest pixels, at
// the first window size and at larger and other-shaped windows. A frame of
// the show with all its text written (frame 126) is painted; and then only
// what the next frame changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/Platform.h"
#include "backends/headless/Render.h"
#include "backends/desktop/NearestScaler.h"

namespace newyear {
namespace {

class KeepFrame final : public FrameWriter {
 public:
  explicit KeepFrame(std::vector<std::uint8_t>& frame) : frame_(frame) {}
  void WriteFrame(const std::uint8_t* frame, std::int64_t) override { frame_.assign(frame, frame + kFrameBytes); }
  void Finish() override {}

 private:
  std::vector<std::uint8_t>& frame_;
};

void BM_PaintWindowSurface(benchmark::State& state) {
  const PixelSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  std::vector<std::uint8_t> frame;
  KeepFrame keep(frame);
  RenderFrames({126, 126}, {&keep});
  PixelColours colours{};
  for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = 0xFF000000U | static_cast<std::uint32_t>(k * 0x010101U);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h));
  NearestScaler scaler;
  scaler.Resize(size);
  const PixelBuffer target{pixels.data(), size.w, size};
  for (auto _ : state) {
    scaler.Paint(frame.data(), colours, 0xFF000000U, target, false);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = static_cast<double>(pixels.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels.size() * 4));
}
BENCHMARK(BM_PaintWindowSurface)
    ->Args({960, 720})
    ->Args({1280, 720})
    ->Args({1600, 1200})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

// What the window paints from the second frame on: only the pixels of frame
// 127 that differ from frame 126, which the surface already holds.
void BM_PaintWindowSurfaceChanges(benchmark::State& state) {
  const PixelSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> frame;
  KeepFrame keepBefore(before);
  KeepFrame keep(frame);
  RenderFrames({126, 126}, {&keepBefore});
  RenderFrames({127, 127}, {&keep});
  PixelColours colours{};
  for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = 0xFF000000U | static_cast<std::uint32_t>(k * 0x010101U);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h));
  NearestScaler scaler;
  scaler.Resize(size);
  const PixelBuffer target{pixels.data(), size.w, size};
  scaler.Paint(before.data(), colours, 0xFF000000U, target, true);
  for (auto _ : state) {
    scaler.PaintChanges(frame.data(), before.data(), colours, target);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  std::int64_t changed = 0;
  for (std::size_t k = 0; k < frame.size(); ++k) changed += frame[k] != before[k] ? 1 : 0;
  state.counters["changed_pixels"] = static_cast<double>(changed);
}
BENCHMARK(BM_PaintWindowSurfaceChanges)->Args({960, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace newyear

// Writing pictures of the show: a one-cycle GIF (frames 1..235 at scale 1)
// from frames already computed, the same with the show computed on the way
// as newyear-render does it, single PNG frames, and one cycle as each kind of
// video at newyear-render's default size, on one encoder thread and on as
// many as the encoder likes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/Platform.h"
#include "export/Export.h"
#include "export/VideoModule.h"
#include "video/PictureMaker.h"
#include "backends/headless/Render.h"

namespace newyear {
namespace {

class Collector final : public FrameWriter {
 public:
  void WriteFrame(const std::uint8_t* frame, std::int64_t) override { frames.emplace_back(frame, frame + kFrameBytes); }
  void Finish() override {}
  std::vector<std::vector<std::uint8_t>> frames;
};

class Discard final : public FrameWriter {
 public:
  void WriteFrame(const std::uint8_t* frame, std::int64_t) override { benchmark::DoNotOptimize(frame[0]); }
  void Finish() override {}
};

const std::vector<std::vector<std::uint8_t>>& OneCycle() {
  // clang-format off
  static const std::vector<std::vector<std::uint8_t>> frames = [] {
    Collector collector;
    RenderFrames({1, kShowCycleLastFrame}, {&collector});
    return collector.frames;
  }();
  // clang-format on
  return frames;
}

std::string ScratchPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("newyear-bench-" + std::to_string(getpid()) + "-" + name)).string();
}

// The GIF encoding alone: 235 computed frames into one file.
void BM_WriteOneCycleGif(benchmark::State& state) {
  const ScaleOptions scale{static_cast<int>(state.range(0)), state.range(1) != 0};
  const auto& frames = OneCycle();
  const std::string path = ScratchPath("cycle.gif");
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    GifExport gif(path, scale, ShowColourTable());
    for (std::size_t k = 0; k < frames.size(); ++k) gif.WriteFrame(frames[k].data(), static_cast<std::int64_t>(k) + 1);
    gif.Finish();
    bytes = gif.BytesWritten();
  }
  std::filesystem::remove(path);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteOneCycleGif)
    ->ArgNames({"scale", "aspect"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond);

// What `newyear-render --gif FILE` does: the show and the GIF together.
void BM_RenderOneCycleGif(benchmark::State& state) {
  const std::string path = ScratchPath("render.gif");
  for (auto _ : state) {
    GifExport gif(path, {1, true}, ShowColourTable());
    RenderFrames({1, kShowCycleLastFrame}, {&gif});
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_RenderOneCycleGif)->Unit(benchmark::kMillisecond);

// The show alone over the same frames, to tell the two costs apart.
void BM_RunOneCycleWithoutOutput(benchmark::State& state) {
  for (auto _ : state) {
    Discard discard;
    RenderFrames({1, kShowCycleLastFrame}, {&discard});
  }
}
BENCHMARK(BM_RunOneCycleWithoutOutput)->Unit(benchmark::kMillisecond);

// One cycle as a video (1280x960) from computed frames. "realtime" is how
// many times faster than the cycle's own 235 ticks (12.9 s) the encoding runs.
void BM_WriteOneCycleVideo(benchmark::State& state) {
  static const char* const kNames[] = {"cycle.mp4", "cycle.webm", "cycle.mkv"};
  const std::string path = ScratchPath(kNames[state.range(0)]);
  const auto threads = static_cast<int>(state.range(1));
  const auto& frames = OneCycle();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    VideoExport video(path, {kDefaultVideoScale, true}, ShowColourTable(), threads,
                      &LoadVideoModule(NEWYEAR_VIDEO_MODULE));
    for (std::size_t k = 0; k < frames.size(); ++k) {
      video.WriteFrame(frames[k].data(), static_cast<std::int64_t>(k) + 1);
    }
    video.Finish();
    bytes = video.BytesWritten();
  }
  std::filesystem::remove(path);
  const double cycleSeconds = static_cast<double>(frames.size()) * kTickSeconds.num / kTickSeconds.den;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["realtime"] = benchmark::Counter(cycleSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteOneCycleVideo)
    ->ArgNames({"mp4_webm_mkv", "threads"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One PNG file of a late frame (the text on the sky).
// The encoders' pictures of one cycle at 1280x960 from palette indices: the
// work the renderer's own thread does for each video frame.
void BM_MakeOneCyclePictures(benchmark::State& state) {
  const auto& frames = OneCycle();
  PictureMaker maker(ShowColourTable(), kScreenWidth, kScreenHeight, {kDefaultVideoScale, true});
  const auto width = static_cast<std::size_t>(maker.Width());
  const auto height = static_cast<std::size_t>(maker.Height());
  std::vector<std::uint8_t> planes(state.range(0) == 0 ? width * height * 3 / 2 : width * height * 4);
  for (auto _ : state) {
    for (const auto& frame : frames) {
      if (state.range(0) == 0) {
        std::uint8_t* y = planes.data();
        std::uint8_t* cb = y + width * height;
        std::uint8_t* cr = cb + width * height / 4;
        const auto stride = static_cast<std::ptrdiff_t>(width);
        maker.MakeYuv420(frame.data(), {y, stride}, {cb, stride / 2}, {cr, stride / 2});
      } else {
        maker.MakeBgr0(frame.data(), {planes.data(), static_cast<std::ptrdiff_t>(width * 4)});
      }
      benchmark::DoNotOptimize(planes.data());
    }
  }
}
BENCHMARK(BM_MakeOneCyclePictures)->ArgNames({"bgr0"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WritePngFrame(benchmark::State& state) {
  const ScaleOptions scale{static_cast<int>(state.range(0)), state.range(1) != 0};
  const auto& frame = OneCycle()[180];
  const std::string folder = ScratchPath("png");
  std::filesystem::create_directory(folder);
  PngExport png(FramePattern::Parse(folder + "/frame-%d.png"), scale, ShowColourTable());
  for (auto _ : state) png.WriteFrame(frame.data(), 181);
  png.Finish();
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder + "/frame-181.png"));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WritePngFrame)->ArgNames({"scale", "aspect"})->Args({1, 0})->Args({5, 1})->Unit(benchmark::kMillisecond);

// One show cycle of computed frames as PNG files (235 of them), compressed on
// every core as newyear-render --png does.
void BM_WriteOneCyclePng(benchmark::State& state) {
  const ScaleOptions scale{static_cast<int>(state.range(0)), state.range(1) != 0};
  const std::string folder = ScratchPath("png-cycle");
  std::filesystem::create_directory(folder);
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    PngExport png(FramePattern::Parse(folder + "/frame-%03d.png"), scale, ShowColourTable());
    std::int64_t number = 0;
    for (const auto& frame : OneCycle()) png.WriteFrame(frame.data(), ++number);
    png.Finish();
    state.PauseTiming();
    bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) bytes += entry.file_size();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteOneCyclePng)->ArgNames({"scale", "aspect"})->Args({5, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace newyear

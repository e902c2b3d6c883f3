// The renderer's policy for pictures: which colours, which delays, which
// size and which file names. The GIF and PNG writers beneath know only
// their formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/FramePattern.h"
#include "core/show/FrameSequencer.h"
#include "export/FrameWriter.h"
#include "export/GifWriter.h"
#include "export/IndexedImage.h"
#include "cli/OutputFile.h"
#include "export/ParallelPng.h"
#include "export/PngWriter.h"
#include "export/Scaler.h"
#include "export/VideoWriter.h"
#include "machine/Ticks.h"

namespace newyear {

// The show draws only 0 and 100..163; 255 is free to mean "unchanged".
inline constexpr std::uint8_t kGifSpareIndex = 255;

// When the k-th written frame (k >= 1) starts, in centiseconds: one timer
// tick per frame, so the nearest centisecond to the start of tick k - 1.
std::int64_t FrameStartCentiseconds(std::int64_t k);
// How long the k-th written frame stays up: 5 or 6 centiseconds.
int FrameDelayCentiseconds(std::int64_t k);

// A VGA pixel is 5 wide and 6 tall; a PNG records that as 6:5 pixels per unit.
inline constexpr PngPixelShape kVgaPixelShape{6, 5};

// One timer tick: a video's time unit, so that each frame's timestamp is its tick.
inline constexpr Ratio kTickSeconds{static_cast<int>(kTickSecondsNumerator), static_cast<int>(kTickSecondsDenominator)};

// Videos are 4 times enlarged unless told otherwise: 1280x960 with the 4:3
// shape, where one show pixel still has a colour of its own after 4:2:0.
inline constexpr int kDefaultVideoScale = 4;

// Each writer draws in `colours`, the palette the show set.

// Each frame's 64,000 pixels as 24-bit RGB, row after row.
class RgbExport final : public FrameWriter {
 public:
  RgbExport(const Destination& destination, const ColourTable& colours);
  RgbExport(const std::string& path, const ColourTable& colours) : RgbExport(Destination::Find(path), colours) {}
  void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) override;
  void Finish() override { file_.Commit(); }

 private:
  OutputFile file_;
  ColourTable colours_;
  std::vector<std::uint8_t> rgb_;
};

// The frames as one video, its format from the file name's extension, each
// frame enlarged as `scale` says and timed by its tick: the first frame
// written starts at 0, frame f at (f - first) ticks. Without the aspect the
// video records the VGA pixel shape (5:6) for players instead.
class VideoExport final : public FrameWriter {
 public:
  // Throws std::invalid_argument for a name with no video extension. Without
  // a module given, the program's own (ProgramVideoModule).
  VideoExport(const Destination& destination, ScaleOptions scale, const ColourTable& colours, int threads = 0,
              const VideoModule* module = nullptr);
  VideoExport(const std::string& path, ScaleOptions scale, const ColourTable& colours, int threads = 0,
              const VideoModule* module = nullptr)
      : VideoExport(Destination::Find(path), scale, colours, threads, module) {}
  void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) override;
  void Finish() override { video_.Finish(); }

  std::uint64_t BytesWritten() const { return video_.BytesWritten(); }

 private:
  VideoWriter video_;
  std::int64_t firstFrame_ = -1;
};

// The frames as one looping animated GIF, each enlarged as `scale` says.
class GifExport final : public FrameWriter {
 public:
  GifExport(const Destination& destination, ScaleOptions scale, const ColourTable& colours);
  GifExport(const std::string& path, ScaleOptions scale, const ColourTable& colours)
      : GifExport(Destination::Find(path), scale, colours) {}
  void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) override;
  void Finish() override;

  std::uint64_t BytesWritten() const { return gif_.BytesWritten(); }
  const GifWriter& Writer() const { return gif_; }

 private:
  Scaler scaler_;
  GifWriter gif_;
  IndexedImage image_;
  std::int64_t written_ = 0;
};

// Each frame as its own PNG file, named by `pattern` from the frame number.
// Without the aspect the files record the VGA pixel shape instead. `frames`,
// when known, is how many are to come, which sizes the work to them.
class PngExport final : public FrameWriter {
 public:
  PngExport(FramePattern pattern, ScaleOptions scale, const ColourTable& colours, std::int64_t frames = 0);
  void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) override;
  void Finish() override { files_.Finish(); }

 private:
  FramePattern pattern_;
  ParallelPngFiles files_;
};

}  // namespace newyear

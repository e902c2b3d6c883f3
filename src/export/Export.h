// The renderer's policy for pictures: which colours, which delays, which
// size and which file names. The GIF and PNG writers beneath know only
// their formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export/FramePattern.h"
#include "export/FrameWriter.h"
#include "export/GifWriter.h"
#include "export/IndexedImage.h"
#include "export/PngWriter.h"
#include "export/Scaler.h"

namespace newyear {

// One show cycle at one frame per tick: from the first frame up to and
// including the frame of the show reset.
inline constexpr std::int64_t kShowCycleLastFrame = 235;

// The show draws only 0 and 100..163; 255 is free to mean "unchanged".
inline constexpr std::uint8_t kGifSpareIndex = 255;

// The show's palette as it stands after start-up, in 8-bit levels.
ColourTable ShowColourTable();

// When the k-th written frame (k >= 1) starts, in centiseconds: the nearest
// centisecond to (k - 1) * 65536 / 1193182 s, one timer tick per frame.
std::int64_t FrameStartCentiseconds(std::int64_t k);
// How long the k-th written frame stays up: 5 or 6 centiseconds.
int FrameDelayCentiseconds(std::int64_t k);

// A VGA pixel is 5 wide and 6 tall; a PNG records that as 6:5 pixels per unit.
inline constexpr PngPixelShape kVgaPixelShape{6, 5};

// The frames as one looping animated GIF, each enlarged as `scale` says.
class GifExport final : public FrameWriter {
 public:
  GifExport(const Destination& destination, ScaleOptions scale);
  GifExport(const std::string& path, ScaleOptions scale) : GifExport(Destination::Find(path), scale) {}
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
// Without the aspect the files record the VGA pixel shape instead.
class PngExport final : public FrameWriter {
 public:
  PngExport(FramePattern pattern, ScaleOptions scale);
  void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) override;
  void Finish() override {}

 private:
  FramePattern pattern_;
  Scaler scaler_;
  PngWriter png_;
  IndexedImage image_;
};

}  // namespace newyear

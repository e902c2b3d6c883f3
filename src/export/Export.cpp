#include "export/Export.h"

#include <utility>

#include "core/scene/Palette.h"
#include "machine/Ticks.h"

namespace newyear {

namespace {

// One timer tick is kTimerCyclesPerTick / kTimerInputHz seconds.
constexpr std::int64_t kTickCentisecondsNumerator = 100 * kTimerCyclesPerTick;

GifAnimation ShowAnimation(const Scaler& scaler) {
  GifAnimation animation;
  animation.width = scaler.Width();
  animation.height = scaler.Height();
  animation.colours = ShowColourTable();
  animation.spareIndex = kGifSpareIndex;
  return animation;
}

}  // namespace

ColourTable ShowColourTable() {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = EightBitColour(ShowPaletteEntry(static_cast<std::uint8_t>(i)));
  }
  return table;
}

std::int64_t FrameStartCentiseconds(std::int64_t k) {
  // Rounded to nearest. No tie can occur: the remainder of (k - 1) * 6553600
  // by 1193182 is even, while half of 1193182 is odd.
  return ((k - 1) * kTickCentisecondsNumerator * 2 + kTimerInputHz) / (2 * kTimerInputHz);
}

int FrameDelayCentiseconds(std::int64_t k) {
  return static_cast<int>(FrameStartCentiseconds(k + 1) - FrameStartCentiseconds(k));
}

GifExport::GifExport(const std::string& path, ScaleOptions scale)
    : scaler_(scale), gif_(path, ShowAnimation(scaler_)) {}

void GifExport::WriteFrame(const std::uint8_t* frame, std::int64_t /*frameNumber*/) {
  scaler_.Scale(frame, image_);
  ++written_;
  gif_.WriteImage(image_, FrameDelayCentiseconds(written_));
}

void GifExport::Finish() { gif_.Finish(); }

PngExport::PngExport(FramePattern pattern, ScaleOptions scale)
    : pattern_(std::move(pattern)),
      scaler_(scale),
      png_(ShowColourTable(), scale.aspect ? std::nullopt : std::optional<PngPixelShape>(kVgaPixelShape)) {}

void PngExport::WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) {
  scaler_.Scale(frame, image_);
  png_.WriteFile(pattern_.Format(frameNumber), image_);
}

}  // namespace newyear

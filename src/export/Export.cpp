#include "export/Export.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "cli/Translate.h"
#include "core/scene/Palette.h"
#include "machine/Platform.h"
#include "machine/Ticks.h"

namespace newyear {

namespace {

GifAnimation ShowAnimation(const Scaler& scaler) {
  GifAnimation animation;
  animation.width = scaler.Width();
  animation.height = scaler.Height();
  animation.colours = ShowColourTable();
  animation.spareIndex = kGifSpareIndex;
  return animation;
}

// Palette indices to RGB triples.
void ToRgb(const ColourTable& colours, const std::uint8_t* indices, std::size_t count, std::vector<std::uint8_t>& rgb) {
  rgb.resize(count * 3);
  std::uint8_t* out = rgb.data();
  for (std::size_t i = 0; i < count; ++i, out += 3) {
    const Rgb& colour = colours[indices[i]];
    out[0] = colour.red;
    out[1] = colour.green;
    out[2] = colour.blue;
  }
}

VideoSettings ShowVideo(const std::string& path, ScaleOptions scale, int threads) {
  const std::optional<VideoFormat> format = VideoFormatFromPath(path);
  if (!format) throw std::invalid_argument(Translate("'%1%' does not end in %2%", path, VideoExtensionChoice()));
  if (scale.scale < kMinScale || scale.scale > kMaxScale) throw std::invalid_argument("scale out of range");
  const bool aspect = scale.aspect;
  VideoSettings settings;
  settings.format = *format;
  settings.sourceWidth = kScreenWidth;
  settings.sourceHeight = kScreenHeight;
  settings.scale = scale;
  settings.colours = ShowColourTable();
  settings.timeBase = kTickSeconds;
  // The same shape a PNG records in pHYs: 5 wide to 6 tall.
  settings.pixelShape = aspect ? Ratio{1, 1} : Ratio{static_cast<int>(kVgaPixelShape.yPixelsPerUnit),
                                                     static_cast<int>(kVgaPixelShape.xPixelsPerUnit)};
  settings.threads = threads;
  return settings;
}

}  // namespace

ColourTable ShowColourTable() {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = EightBitColour(ShowPaletteEntry(static_cast<std::uint8_t>(i)));
  }
  return table;
}

std::int64_t FrameStartCentiseconds(std::int64_t k) { return TickStartCentiseconds(k - 1); }

int FrameDelayCentiseconds(std::int64_t k) {
  return static_cast<int>(FrameStartCentiseconds(k + 1) - FrameStartCentiseconds(k));
}

GifExport::GifExport(const Destination& destination, ScaleOptions scale)
    : scaler_(scale), gif_(destination, ShowAnimation(scaler_)) {}

void GifExport::WriteFrame(const std::uint8_t* frame, std::int64_t /*frameNumber*/) {
  scaler_.Scale(frame, image_);
  ++written_;
  gif_.WriteImage(image_, FrameDelayCentiseconds(written_));
}

void GifExport::Finish() { gif_.Finish(); }

PngExport::PngExport(FramePattern pattern, ScaleOptions scale, std::int64_t frames)
    : pattern_(std::move(pattern)),
      files_(PngWriter(ShowColourTable(), scale.aspect ? std::nullopt : std::optional<PngPixelShape>(kVgaPixelShape)),
             scale, 0, static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0))) {}

RgbExport::RgbExport(const Destination& destination) : file_(destination), colours_(ShowColourTable()) {}

void RgbExport::WriteFrame(const std::uint8_t* frame, std::int64_t /*frameNumber*/) {
  ToRgb(colours_, frame, kFrameBytes, rgb_);
  file_.Write(rgb_.data(), rgb_.size());
}

VideoExport::VideoExport(const Destination& destination, ScaleOptions scale, int threads, const VideoModule* module)
    : video_(destination, ShowVideo(destination.Path(), scale, threads), module) {}

void VideoExport::WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) {
  if (firstFrame_ < 0) firstFrame_ = frameNumber;
  video_.WritePicture(frame, frameNumber - firstFrame_);
}

void PngExport::WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) {
  files_.Add(pattern_.Format(frameNumber), frame);
}

}  // namespace newyear

/*
 * Writes the show's frames as a looping GIF, a video, raw RGB or numbered PNG files, each class
 * passing the pictures to a writer beneath it. The GIF is enlarged here and timed by counting the
 * frames written, while video and PNG hand on the small frame with its scale and use the caller's
 * frame number. Frames go in one by one in show order, and Finish completes the output.
 */
#include "export/Export.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "cli/Translate.h"
#include "machine/Platform.h"
#include "machine/Ticks.h"

namespace newyear {

namespace {

GifAnimation ShowAnimation(const Scaler& scaler, const ColourTable& colours) {
  GifAnimation animation;
  animation.width = scaler.Width();
  animation.height = scaler.Height();
  animation.colours = colours;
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

// Runs while video_'s arguments are evaluated, so a bad extension or scale throws before any
// VideoWriter exists.
VideoSettings ShowVideo(const std::string& path, ScaleOptions scale, const ColourTable& colours, int threads) {
  const std::optional<VideoFormat> format = VideoFormatFromPath(path);
  if (!format) throw std::invalid_argument(Translate("'%1%' does not end in %2%", path, VideoExtensionChoice()));
  if (scale.scale < kMinScale || scale.scale > kMaxScale) throw std::invalid_argument("scale out of range");
  const bool aspect = scale.aspect;
  VideoSettings settings;
  settings.format = *format;
  settings.sourceWidth = kScreenWidth;
  settings.sourceHeight = kScreenHeight;
  settings.scale = scale;
  settings.colours = colours;
  settings.timeBase = kTickSeconds;
  // The same shape a PNG records in pHYs: 5 wide to 6 tall.
  settings.pixelShape =
      aspect ? Ratio{1, 1}
             : Ratio{static_cast<int>(kVgaPixelShape.yPixelsPerUnit), static_cast<int>(kVgaPixelShape.xPixelsPerUnit)};
  settings.threads = threads;
  return settings;
}

}  // namespace

std::int64_t FrameStartCentiseconds(std::int64_t k) { return TickStartCentiseconds(k - 1); }

// Subtracting two rounded starts, rather than rounding one tick's length, keeps the rounding error
// from adding up: starts of 0, 5 and 11 give delays of 5 and 6.
int FrameDelayCentiseconds(std::int64_t k) {
  return static_cast<int>(FrameStartCentiseconds(k + 1) - FrameStartCentiseconds(k));
}

// scaler_ must stay declared before gif_, because ShowAnimation reads the enlarged size from it.
GifExport::GifExport(const Destination& destination, ScaleOptions scale, const ColourTable& colours)
    : scaler_(scale), gif_(destination, ShowAnimation(scaler_, colours)) {}

void GifExport::WriteFrame(const std::uint8_t* frame, std::int64_t /*frameNumber*/) {
  scaler_.Scale(frame, image_);
  // Counted before use, since the delays number frames from 1.
  ++written_;
  gif_.WriteImage(image_, FrameDelayCentiseconds(written_));
}

void GifExport::Finish() { gif_.Finish(); }

// A thread count of 0 leaves the choice to the work plan, and a negative `frames` becomes 0, which
// sets no limit on the workers.
PngExport::PngExport(FramePattern pattern, ScaleOptions scale, const ColourTable& colours, std::int64_t frames)
    : pattern_(std::move(pattern)),
      files_(PngWriter(colours, scale.aspect ? std::nullopt : std::optional<PngPixelShape>(kVgaPixelShape)), scale, 0,
             static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0))) {}

RgbExport::RgbExport(const Destination& destination, const ColourTable& colours)
    : file_(destination), colours_(colours) {}

void RgbExport::WriteFrame(const std::uint8_t* frame, std::int64_t /*frameNumber*/) {
  // rgb_ is kept between frames so that its memory is reused.
  ToRgb(colours_, frame, kFrameBytes, rgb_);
  file_.Write(rgb_.data(), rgb_.size());
}

VideoExport::VideoExport(const Destination& destination, ScaleOptions scale, const ColourTable& colours, int threads,
                         const VideoModule* module)
    : video_(destination, ShowVideo(destination.Path(), scale, colours, threads), module) {}

void VideoExport::WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) {
  // -1 means no frame yet. If the first frame is 40, frames 40, 41 and 43 are timed at 0, 1 and 3,
  // so a gap in the numbers stays a gap in time.
  if (firstFrame_ < 0) firstFrame_ = frameNumber;
  video_.WritePicture(frame, frameNumber - firstFrame_);
}

void PngExport::WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) {
  // Add copies the frame and may leave its file pending, so a failure can surface at a later frame
  // or in Finish.
  files_.Add(pattern_.Format(frameNumber), frame);
}

}  // namespace newyear

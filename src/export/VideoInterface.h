// The video writer's encoding side is a module of its own (newyear-video.so,
// the one part of the programs that links FFmpeg), loaded when a video is
// asked for: the renderer starts, and writes raw frames, GIF and PNG, without
// loading FFmpeg's libraries and everything they bring.
//
// This header is all that passes between the two. Both sides are built from
// it together, by one compiler against one C++ library, so C++ objects and
// exceptions cross; the entry point checks that the module was built from the
// same header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "export/IndexedImage.h"
#include "export/Scaler.h"

namespace newyear {

enum class VideoFormat {
  kMp4,   // H.264 (libx264), yuv420p, index at the front: browsers and phones
  kWebm,  // VP9 (libvpx-vp9), yuv420p
  kMkv,   // FFV1, RGB: lossless
};

struct Ratio {
  int num = 1;
  int den = 1;
};

struct VideoSettings {
  VideoFormat format = VideoFormat::kMkv;
  // The pictures given, each enlarged as `scale` says (export/Scaler.h):
  // the video is VideoWidth x VideoHeight.
  int sourceWidth = 0;
  int sourceHeight = 0;
  ScaleOptions scale{};
  ColourTable colours{};
  // One unit of the timestamps, in seconds; every picture lasts one unit.
  Ratio timeBase{1, 25};
  // The shape of one pixel, width to height, recorded for players.
  Ratio pixelShape{1, 1};
  // The threads the encoding may keep busy, shared among the runs encoded
  // side by side; 0: one for each core of the machine. Under an address
  // space limit the module encodes one run at a time on one thread.
  int threads = 0;
  // The video is coded in runs of this many pictures, each starting with a
  // key picture and referring to no other run, so that several runs are
  // encoded side by side; 0 takes the module's own length.
  int runPictures = 0;
};

constexpr int VideoWidth(const VideoSettings& settings) { return ScaledWidth(settings.sourceWidth, settings.scale); }
constexpr int VideoHeight(const VideoSettings& settings) { return ScaledHeight(settings.sourceHeight, settings.scale); }

// Where the module puts the encoded bytes: a regular file that the video has
// to itself, empty when the encoder starts.
class VideoSink {
 public:
  virtual const std::string& Path() const = 0;
  // For seeking back (the index) and reading the file back (MP4's faststart).
  virtual int Descriptor() const = 0;
  // At the descriptor's offset. Throws OutputError.
  virtual void Write(const void* data, std::size_t bytes) = 0;

 protected:
  VideoSink() = default;
  ~VideoSink() = default;
  VideoSink(const VideoSink&) = default;
  VideoSink& operator=(const VideoSink&) = default;
};

// One video being encoded. Every call may throw OutputError.
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // The next picture, sourceWidth x sourceHeight palette indices, and its
  // timestamp, both checked by VideoWriter. The picture is used up before
  // the call returns.
  virtual void Encode(const std::uint8_t* picture, std::int64_t timestamp) = 0;
  // Drains the encoder and writes the index; the file is then complete.
  virtual void Finish() = 0;
  virtual std::uint64_t BytesWritten() const = 0;

 protected:
  VideoEncoder() = default;
  VideoEncoder(const VideoEncoder&) = default;
  VideoEncoder& operator=(const VideoEncoder&) = default;
};

// What the module's one exported symbol, kVideoModuleSymbol, returns.
struct VideoModule {
  // The module's build of this header: kVideoModuleInterface and the size of
  // the settings it was compiled with.
  const char* interface;
  std::size_t settingsBytes;
  // Throws OutputError when the encoder refuses the settings.
  std::unique_ptr<VideoEncoder> (*open)(const VideoSettings& settings, VideoSink& sink);
};

// Changed whenever anything above changes, so that a module of another build
// is refused rather than called.
inline constexpr const char* kVideoModuleInterface = "newyear-video 4";
inline constexpr const char* kVideoModuleSymbol = "NewyearVideoModule";
inline constexpr const char* kVideoModuleFile = "newyear-video.so";
extern "C" {
using VideoModuleEntry = const VideoModule* (*)();
}

}  // namespace newyear

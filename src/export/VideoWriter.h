// Video files: the container and codec follow the file name's extension.
// Pictures come in as palette indices with one colour table. FFmpeg's side of
// the work is done by the video module (export/VideoModule.h), loaded when the
// first video is made; the file is written here, through an OutputFile, so it
// appears under its name only when complete.
// MP4 and Matroska are finished by seeking back (the index, +faststart), so
// the destination must be a regular file that the video has to itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/OutputFile.h"
#include "cli/Translate.h"
#include "export/IndexedImage.h"
#include "export/Scaler.h"

namespace newyear {

enum class VideoFormat {
  kMp4,   // H.264 (libx264), yuv420p, index at the front: browsers and phones
  kWebm,  // VP9 (libvpx-vp9), yuv420p
  kMkv,   // FFV1, RGB: lossless
};

// Why a video is refused anything but a file of its own.
inline constexpr const char* kVideoNeedsAFile =
    ForTranslation("a video needs a regular file to itself (its index is written last)");

// By the name's extension (.mp4, .webm, .mkv, in any case); nothing for others.
std::optional<VideoFormat> VideoFormatFromPath(const std::string& path);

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
  // side by side; 0: one for each core of the machine.
  int threads = 0;
  // The video is coded in runs of this many pictures, each starting with a
  // key picture and referring to no other run, so that several runs are
  // encoded side by side; 0 takes the module's own length.
  int runPictures = 0;
};

struct VideoModule;
class VideoEncoder;

constexpr int VideoWidth(const VideoSettings& settings) { return ScaledWidth(settings.sourceWidth, settings.scale); }
constexpr int VideoHeight(const VideoSettings& settings) {
  return ScaledHeight(settings.sourceHeight, settings.scale);
}

class VideoWriter {
 public:
  // Throws OutputError when the file cannot be created, is not a regular
  // file, the video module is missing, or the encoder refuses the settings
  // (an odd size for yuv420p, ...). Without a module given, the program's
  // own (ProgramVideoModule).
  VideoWriter(const Destination& destination, const VideoSettings& settings, const VideoModule* module = nullptr);
  VideoWriter(const std::string& path, const VideoSettings& settings, const VideoModule* module = nullptr)
      : VideoWriter(Destination::Find(path), settings, module) {}
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // The next picture, sourceWidth x sourceHeight, shown from `timestamp` (in
  // time-base units, increasing) for one unit. Throws OutputError.
  void WriteImage(const IndexedImage& image, std::int64_t timestamp);
  // The same from sourceWidth x sourceHeight indices, row after row.
  void WritePicture(const std::uint8_t* picture, std::int64_t timestamp);
  // Drains the encoder, writes the index and renames the file into place.
  // Throws OutputError.
  void Finish();

  std::uint64_t BytesWritten() const;

 private:
  class Sink;  // file_ as the module writes to it

  OutputFile file_;
  std::unique_ptr<Sink> sink_;
  std::unique_ptr<VideoEncoder> encoder_;
  VideoSettings settings_;
  std::int64_t lastTimestamp_;
  bool finished_ = false;
};

}  // namespace newyear

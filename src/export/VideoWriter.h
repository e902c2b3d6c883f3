// Video files through FFmpeg's libraries: the container and codec follow the
// file name's extension. Pictures come in as palette indices with one colour
// table; libswscale turns them into what the codec takes, and the file is
// written through an OutputFile, so it appears under its name only when
// complete.
// MP4 and Matroska are finished by seeking back (the index, +faststart), so
// the destination must be a regular file that the video has to itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "export/IndexedImage.h"
#include "cli/OutputFile.h"

namespace newyear {

enum class VideoFormat {
  kMp4,   // H.264 (libx264), yuv420p, index at the front: browsers and phones
  kWebm,  // VP9 (libvpx-vp9), yuv420p
  kMkv,   // FFV1, RGB: lossless
};

// Why a video is refused anything but a file of its own.
inline constexpr const char* kVideoNeedsAFile = "a video needs a regular file to itself (its index is written last)";

// By the name's extension (.mp4, .webm, .mkv, in any case); nothing for others.
std::optional<VideoFormat> VideoFormatFromPath(const std::string& path);

struct Ratio {
  int num = 1;
  int den = 1;
};

struct VideoSettings {
  VideoFormat format = VideoFormat::kMkv;
  int width = 0;
  int height = 0;
  ColourTable colours{};
  // One unit of the timestamps, in seconds; every picture lasts one unit.
  Ratio timeBase{1, 25};
  // The shape of one pixel, width to height, recorded for players.
  Ratio pixelShape{1, 1};
  // Encoder threads; 0 lets the encoder choose.
  int threads = 0;
};

class VideoWriter {
 public:
  // Throws OutputError when the file cannot be created, is not a regular
  // file, or the encoder refuses the settings (an odd size for yuv420p, ...).
  VideoWriter(const Destination& destination, const VideoSettings& settings);
  VideoWriter(const std::string& path, const VideoSettings& settings)
      : VideoWriter(Destination::Find(path), settings) {}
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // The next picture, width x height, shown from `timestamp` (in time-base
  // units, increasing) for one unit. Throws OutputError.
  void WriteImage(const IndexedImage& image, std::int64_t timestamp);
  // Drains the encoder, writes the index and renames the file into place.
  // Throws OutputError.
  void Finish();

  std::uint64_t BytesWritten() const;

  struct Encoder;  // the FFmpeg contexts and where their bytes go

 private:
  OutputFile file_;
  std::unique_ptr<Encoder> encoder_;
  bool finished_ = false;
};

}  // namespace newyear

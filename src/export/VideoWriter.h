// Video files: the container and codec follow the file name's extension.
// Pictures come in as palette indices with one colour table. FFmpeg's side of
// the work is done by the video module (export/VideoInterface.h), loaded when the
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
#include "export/VideoInterface.h"

namespace newyear {

// Why a video is refused anything but a file of its own.
inline constexpr const char* kVideoNeedsAFile =
    ForTranslation("a video needs a regular file to itself (its index is written last)");

// By the name's extension (.mp4, .webm, .mkv, in any case); nothing for others.
std::optional<VideoFormat> VideoFormatFromPath(const std::string& path);
// Those extensions for a message: ".mp4, .webm or .mkv".
std::string VideoExtensionChoice();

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

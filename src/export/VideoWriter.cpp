/*
 * Writes one video by joining an output file to the encoder of the loaded video module. The
 * constructor checks the file, then opens the encoder, which sends its bytes back through Sink.
 * Pictures must then come with rising timestamps, and Finish lets the encoder complete the file
 * before committing it. The helpers at the top choose the format from the path's extension.
 */
#include "export/VideoWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "cli/Translate.h"
#include "export/VideoModule.h"

namespace newyear {

namespace {

struct Extension {
  VideoFormat format;
  const char* text;
};
// clang-format off
constexpr Extension kExtensions[] = {
    {VideoFormat::kMp4, ".mp4"}, {VideoFormat::kWebm, ".webm"}, {VideoFormat::kMkv, ".mkv"}};

// Only `text` is lowered, so `end` must be in lower case already.
bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

}  // namespace

std::optional<VideoFormat> VideoFormatFromPath(const std::string& path) {
  for (const Extension& extension : kExtensions) {
    const std::size_t length = std::strlen(extension.text);
    // A name must stand before the extension: "clip.MP4" is accepted, but ".mp4" alone and
    // "out/.mp4" are not.
    if (EndsWithNoCase(path, extension.text) && path.size() > length && path[path.size() - length - 1] != '/') {
      return extension.format;
    }
  }
  return std::nullopt;
}

std::string VideoExtensionChoice() {
  std::string list;
  // Stops one short of the end, as the last extension goes after the "or": ".mp4, .webm or .mkv".
  for (std::size_t k = 0; k + 1 < std::size(kExtensions); ++k) {
    list += (k > 0 ? ", " : "") + std::string(kExtensions[k].text);
  }
  return Translate("%1% or %2%", list, kExtensions[std::size(kExtensions) - 1].text);
}

class VideoWriter::Sink final : public VideoSink {
 public:
  explicit Sink(OutputFile& file) : file_(file) {}
  const std::string& Path() const override { return file_.Path(); }
  int Descriptor() const override { return file_.Descriptor(); }
  void Write(const void* data, std::size_t bytes) override { file_.Write(data, bytes); }

 private:
  OutputFile& file_;
};
// clang-format on

VideoWriter::VideoWriter(const Destination& destination, const VideoSettings& settings, const VideoModule* module)
    : file_(destination.WithFileRequired(kVideoNeedsAFile)),
      settings_(settings),
      lastTimestamp_(std::numeric_limits<std::int64_t>::min()) {
  // The index goes in last, by seeking back: a pipe or a device cannot take
  // it, and the offsets are the file's own, so it must start empty (a file
  // of the writer's own, not a stream or a file already holding something).
  struct stat opened {};
  const int fd = file_.Descriptor();
  // Seeking by 0 from the current place moves nothing and returns the offset; both a failure (-1)
  // and an offset past the start are refused.
  if (!file_.IsNewFile() || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size != 0 ||
      ::lseek(fd, 0, SEEK_CUR) != 0) {
    throw OutputError(Refusal(RefusedAction::kWrite, destination.Path(), Translate(kVideoNeedsAFile)));
  }
  // Reached only once the file is accepted, so a refused destination never loads the module.
  const VideoModule& encoding = module ? *module : ProgramVideoModule();
  // Made before the encoder, which is handed a reference to it and writes through it.
  sink_ = std::make_unique<Sink>(file_);
  encoder_ = encoding.open(settings_, *sink_);
}

// Defined here because Sink is a complete type only in this file, and destroying sink_ needs that.
VideoWriter::~VideoWriter() = default;

std::uint64_t VideoWriter::BytesWritten() const { return encoder_ ? encoder_->BytesWritten() : 0; }

void VideoWriter::WriteImage(const IndexedImage& image, std::int64_t timestamp) {
  if (image.width != settings_.sourceWidth || image.height != settings_.sourceHeight) {
    throw std::invalid_argument("video picture size differs from the video's");
  }
  WritePicture(image.pixels.data(), timestamp);
}

void VideoWriter::WritePicture(const std::uint8_t* picture, std::int64_t timestamp) {
  if (finished_) throw std::logic_error("video already finished");
  // The first picture is compared with the smallest 64-bit value, so that one timestamp is always
  // refused, and Finish can take it to mean that no picture came.
  if (timestamp <= lastTimestamp_) throw std::invalid_argument("video timestamps must increase");
  lastTimestamp_ = timestamp;
  encoder_->Encode(picture, timestamp);
}

void VideoWriter::Finish() {
  if (finished_) return;
  if (lastTimestamp_ == std::numeric_limits<std::int64_t>::min()) {
    throw std::logic_error("a video needs at least one picture");
  }
  // The encoder must finish first, as it still writes its last pictures and the index into the
  // file; finished_ is set only when both steps have succeeded.
  encoder_->Finish();
  file_.Commit();
  finished_ = true;
}

}  // namespace newyear

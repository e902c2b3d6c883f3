// What each kind of video is made of, and its encoders opened from that.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <array>
#include <string>

#include "export/VideoInterface.h"

struct AVCodecContext;

namespace newyear {

struct CodecOption {
  const char* key;
  const char* value;
};

struct FormatInfo {
  VideoFormat format;
  const char* muxer;
  const char* encoder;
  const char* label;  // for messages
  AVPixelFormat pixelFormat;
  std::array<CodecOption, 7> encoderOptions;
  std::array<CodecOption, 1> muxerOptions;
};

const FormatInfo& FormatOf(VideoFormat format);

// An encoder of `info`'s codec for the pictures of `settings`, made width x
// height; `globalHeader` where the container keeps the headers itself.
class CodecFactory {
 public:
  CodecFactory(const FormatInfo& info, const VideoSettings& settings, int width, int height, bool globalHeader);

  // Opens a new encoder on `threads` threads into `codec` (the caller's to
  // free, opened or not): avcodec_open2's result, or
  // AVERROR_ENCODER_NOT_FOUND where this FFmpeg lacks the encoder. Throws
  // std::logic_error where the encoder leaves an option unused.
  int Open(AVCodecContext*& codec, int threads) const;

  const FormatInfo& Info() const { return info_; }

 private:
  const FormatInfo& info_;
  VideoSettings settings_;
  int width_;
  int height_;
  bool globalHeader_;
};

}  // namespace newyear

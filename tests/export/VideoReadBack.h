// Reading videos back with FFmpeg's own demuxers and decoders, for the
// video tests: what the stream says about itself, each frame's timestamp, and
// each frame as 24-bit RGB the way a player shows it (the stream's colour
// matrix and range, chroma interpolated bilinearly).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace newyear::testing {

struct Rational {
  int num = 0;
  int den = 1;
  friend bool operator==(const Rational&, const Rational&) = default;
};

struct VideoInfo {
  std::string container;    // the demuxer's name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
  std::string codec;        // "h264", "vp9", "ffv1"
  std::string pixelFormat;  // "yuv420p", "bgr0"
  std::string colourSpace;  // "bt709", "gbr"
  std::string colourRange;  // "tv", "pc"
  int width = 0;
  int height = 0;
  Rational pixelShape;  // sample aspect ratio, 0:1 when the file gives none
  Rational timeBase;
  Rational frameRate;                    // the stream's average frame rate
  double durationSeconds = 0;            // the stream's, or the container's when it gives none
  std::vector<std::int64_t> timestamps;  // each decoded frame's, in timeBase units, in display order
};

// Called with each decoded frame in display order: its number from 0 and
// width * height * 3 bytes of RGB.
using FrameVisitor = std::function<void(std::size_t frame, const std::vector<std::uint8_t>& rgb)>;

// Throws std::runtime_error when FFmpeg cannot read the file.
VideoInfo ReadVideo(const std::string& path, const FrameVisitor& visit = {});

// The top-level box types of an MP4 file, in file order ("ftyp", "moov", ...).
std::vector<std::string> Mp4Boxes(const std::string& path);

// How well a decoded picture (width x height RGB) shows a frame of palette
// indices (frameWidth x frameHeight), each frame pixel sampled at the centre
// of its rectangle and taken for the nearest colour the show draws.
struct ColourMatch {
  std::size_t pixels = 0;
  std::size_t exact = 0;    // the pixel's own colour
  std::size_t lit = 0;      // pixels whose colour is not black
  std::size_t litNear = 0;  // of those: on the pixel's ramp at most one step off (black counts as step 0)
};
ColourMatch MatchColours(const std::uint8_t* frame, int frameWidth, int frameHeight,
                         const std::vector<std::uint8_t>& rgb, int width, int height);

}  // namespace newyear::testing

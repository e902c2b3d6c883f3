// FFmpeg's WebM muxer gives the pixel shape as a display width rounded to
// whole pixels (267x200 for 320x200 at 5:6, which players read as 267:320).
// Once the file is complete, a display size of exactly the right shape is
// written over the muxer's: the width kept and the height widened (320x240),
// or, where the numbers must stay within the bytes the muxer gave them, the
// nearest smaller size of the same shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "export/VideoInterface.h"

namespace newyear {

struct BytePatch {
  std::size_t offset;
  std::vector<std::uint8_t> bytes;
};

// The bytes to write over `head`, the start of a WebM file whose video is
// width x height with pixels of `shape`: none where the shape is square or
// the muxer's display size is not found.
std::vector<BytePatch> ExactDisplaySize(std::span<const std::uint8_t> head, int width, int height, Ratio shape);

}  // namespace newyear

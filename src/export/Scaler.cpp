/*
 * Precomputes in the constructor the enlarged size and the frame row behind each output row, then
 * lets Scale fill a picture from top to bottom out of that table.
 */
#include "export/Scaler.h"

#include <cstring>
#include <stdexcept>

#include "machine/Platform.h"

namespace newyear {

Scaler::Scaler(ScaleOptions options) : scale_(options.scale) {
  if (options.scale < kMinScale || options.scale > kMaxScale) throw std::invalid_argument("scale out of range");
  width_ = ScaledWidth(kScreenWidth, options);
  height_ = ScaledHeight(kScreenHeight, options);
  sourceRow_.resize(static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    sourceRow_[static_cast<std::size_t>(y)] = ScaledSourceRow(y, kScreenHeight, height_);
  }
}

void Scaler::Scale(const std::uint8_t* frame, IndexedImage& out) const {
  // A picture that already has the right size is reused without a new allocation; its old pixels
  // don't matter, as every row is overwritten below.
  if (out.width != width_ || out.height != height_) out = IndexedImage(width_, height_);
  const auto width = static_cast<std::size_t>(width_);
  for (int y = 0; y < height_; ++y) {
    const int source = SourceRow(y);
    std::uint8_t* row = out.Row(y);
    // With the aspect at scale 1, 200 rows become 240: rows 0 and 1 both map to source row 0, so
    // row 1 is copied from row 0, already finished.
    if (y > 0 && SourceRow(y - 1) == source) {
      std::memcpy(row, out.Row(y - 1), width);
      continue;
    }
    const std::uint8_t* in = frame + static_cast<std::size_t>(source) * kScreenWidth;
    if (scale_ == 1) {
      std::memcpy(row, in, width);
      continue;
    }
    for (int x = 0; x < kScreenWidth; ++x) {
      std::memset(row + static_cast<std::size_t>(x * scale_), in[x], static_cast<std::size_t>(scale_));
    }
  }
}

}  // namespace newyear

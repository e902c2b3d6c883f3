// Enlarges a 320x200 frame by whole pixels: `scale` times in both directions,
// and with `aspect` every 5 rows become 6, so the picture has the 4:3 shape a
// VGA screen gave it (320x240 at scale 1, 1600x1200 at scale 5).
#pragma once

#include <cstdint>
#include <vector>

#include "export/IndexedImage.h"

namespace newyear {

inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 8;

struct ScaleOptions {
  int scale = 1;
  bool aspect = false;
};

// The enlarged size of a picture sourceWidth x sourceHeight.
constexpr int ScaledWidth(int sourceWidth, ScaleOptions options) { return sourceWidth * options.scale; }
constexpr int ScaledHeight(int sourceHeight, ScaleOptions options) {
  return options.aspect ? sourceHeight * options.scale * 6 / 5 : sourceHeight * options.scale;
}
// The source row that row y of the enlarged picture repeats: the nearest
// below. With the aspect every source row covers 6*scale/5 rows on average,
// exactly that many when scale is a multiple of 5.
constexpr int ScaledSourceRow(int y, int sourceHeight, int height) {
  return static_cast<int>(static_cast<long long>(y) * sourceHeight / height);
}

class Scaler {
 public:
  // Throws std::invalid_argument when scale is outside kMinScale..kMaxScale.
  explicit Scaler(ScaleOptions options);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The frame row that output row y repeats.
  int SourceRow(int y) const { return sourceRow_[static_cast<std::size_t>(y)]; }

  // `frame` is 64,000 palette indices; `out` is resized to Width() x Height().
  void Scale(const std::uint8_t* frame, IndexedImage& out) const;

 private:
  int scale_;
  int width_;
  int height_;
  std::vector<int> sourceRow_;
};

}  // namespace newyear

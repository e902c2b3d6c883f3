// Paints the 320x200 palette-index frame into a 32-bit pixel buffer of any
// size: 4:3 letterbox, nearest pixel, black bars.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "backends/desktop/Letterbox.h"

namespace newyear {

// The 32-bit pixel value of each palette entry in the target's format.
using PixelColours = std::array<std::uint32_t, 256>;

struct PixelBuffer {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // 32-bit pixels from one row to the next
  PixelSize size;
};

class NearestScaler {
 public:
  // Sets up for a target of this size.
  void Resize(PixelSize target);
  PixelSize TargetSize() const { return target_; }
  PixelRect Picture() const { return picture_; }

  // Paints the frame into the picture rectangle; with withBars also paints
  // the bars around it (needed once after the buffer is new).
  void Paint(const std::uint8_t* frame, const PixelColours& colours, std::uint32_t black,
             const PixelBuffer& target, bool withBars) const;

 private:
  PixelSize target_;
  PixelRect picture_;
  std::vector<int> sourceX_;
  std::vector<int> sourceY_;
  // How many target columns each source column fills, when the columns run
  // in order (they do for every nearest table): a row is then painted one
  // colour lookup per source pixel. Empty when they do not.
  std::vector<int> runs_;
};

}  // namespace newyear

// Paints the 320x200 palette-index frame into a 32-bit pixel buffer of any
// size: 4:3 letterbox, nearest pixel, black bars.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/Letterbox.h"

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
  void Paint(const std::uint8_t* frame, const PixelColours& colours, std::uint32_t black, const PixelBuffer& target,
             bool withBars) const;

  // Paints only the frame pixels that differ from `before`, into a target
  // that holds `before` as Paint painted it with the same colours: the
  // picture then is what Paint would make of `frame`. A frame of the show
  // changes a few thousand of its 64,000 pixels, so this is most of the
  // painting saved.
  void PaintChanges(const std::uint8_t* frame, const std::uint8_t* before, const PixelColours& colours,
                    const PixelBuffer& target) const;

 private:
  PixelSize target_;
  PixelRect picture_;
  std::vector<int> sourceX_;
  std::vector<int> sourceY_;
  // How many target columns each source column fills, when the columns run
  // in order (they do for every nearest table): a row is then painted one
  // colour lookup per source pixel. Empty when they do not.
  std::vector<int> runs_;
  // Where each source column's run starts in a picture row, and each source
  // row's first picture row and how many there are. Empty with runs_, or
  // when the rows do not run in order.
  std::vector<int> columnStarts_;
  std::vector<int> rowStarts_;
  std::vector<int> rowCounts_;
};

}  // namespace newyear

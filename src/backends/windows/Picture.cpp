/*
 * Scales frames by nearest-neighbour lookup. Resize works out once which frame column and row each
 * picture pixel shows, and Paint only follows those tables, so Resize has to come first. Resize
 * also clears the rows to index 0 until the next Paint.
 */
#include "backends/windows/Picture.h"

#include <algorithm>

#include "machine/Letterbox.h"
#include "machine/Platform.h"

namespace newyear {

void ScaledPicture::Resize(int w, int h) {
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
  // Rounds up to a multiple of 4: 321 gives 324, 320 stays 320.
  stride_ = (width_ + 3) / 4 * 4;
  sourceX_ = NearestSourceTable(width_, kScreenWidth);
  sourceY_ = NearestSourceTable(height_, kScreenHeight);
  rows_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_), 0);
}

void ScaledPicture::Paint(const std::uint8_t* frame) {
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* row = rows_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
    // Rows showing the same frame row are copies of the first of them.
    if (y > 0 && sourceY_[static_cast<std::size_t>(y)] == sourceY_[static_cast<std::size_t>(y - 1)]) {
      std::copy_n(row - stride_, width_, row);
      continue;
    }
    const std::uint8_t* source =
        frame + static_cast<std::ptrdiff_t>(sourceY_[static_cast<std::size_t>(y)]) * kScreenWidth;
    for (int x = 0; x < width_; ++x) row[x] = source[sourceX_[static_cast<std::size_t>(x)]];
  }
}

}  // namespace newyear

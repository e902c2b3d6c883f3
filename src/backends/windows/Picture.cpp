#include "backends/windows/Picture.h"

#include <algorithm>

#include "machine/Platform.h"

namespace newyear {

namespace {

// For each of `length` destination pixels, the source pixel under its centre:
// (d + 1/2) * sourceLength / length, rounded down.
std::vector<int> SourceUnderCentres(int length, int sourceLength) {
  std::vector<int> table(static_cast<std::size_t>(std::max(length, 0)));
  for (int d = 0; d < length; ++d) {
    const std::int64_t source = (2 * static_cast<std::int64_t>(d) + 1) * sourceLength / (2 * std::int64_t{length});
    table[static_cast<std::size_t>(d)] = static_cast<int>(source);
  }
  return table;
}

}  // namespace

WinRect FourThreeRect(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  WinRect rect;
  if (3 * std::int64_t{w} >= 4 * std::int64_t{h}) {  // wider than 4:3: bars left and right
    rect.h = h;
    rect.w = static_cast<int>((8 * std::int64_t{h} + 3) / 6);
  } else {
    rect.w = w;
    rect.h = static_cast<int>((6 * std::int64_t{w} + 4) / 8);
  }
  rect.w = std::max(rect.w, 1);
  rect.h = std::max(rect.h, 1);
  rect.x = (w - rect.w) / 2;
  rect.y = (h - rect.h) / 2;
  return rect;
}

WinRect OpeningSize(int w, int h) {
  constexpr int kPreferredSteps = 240;  // 960x720
  constexpr int kSmallestSteps = 80;    // 320x240
  if (w <= 0 || h <= 0) return WinRect{0, 0, 4 * kPreferredSteps, 3 * kPreferredSteps};
  const int steps = std::min({w * 9 / 10 / 4, h * 9 / 10 / 3, kPreferredSteps});
  if (steps >= kSmallestSteps) return WinRect{0, 0, 4 * steps, 3 * steps};
  const int fitting = std::max(std::min({w / 4, h / 3, kSmallestSteps}), 1);
  return WinRect{0, 0, 4 * fitting, 3 * fitting};
}

void ScaledPicture::Resize(int w, int h) {
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
  stride_ = (width_ + 3) / 4 * 4;
  sourceX_ = SourceUnderCentres(width_, kScreenWidth);
  sourceY_ = SourceUnderCentres(height_, kScreenHeight);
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
    const std::uint8_t* source = frame + static_cast<std::ptrdiff_t>(sourceY_[static_cast<std::size_t>(y)]) * kScreenWidth;
    for (int x = 0; x < width_; ++x) row[x] = source[sourceX_[static_cast<std::size_t>(x)]];
  }
}

}  // namespace newyear
